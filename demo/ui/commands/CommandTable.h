// The text and keys of every command demo shows in a menu or on the toolbar.
#pragma once

#include <QKeySequence>
#include <QList>
#include <vector>

struct CommandInfo {
    int id;
    const char* text;  // menu text; "&" marks the mnemonic, "\t" starts the key text
    QList<QKeySequence> keys;
};

// Every command of the menus, in no particular order.
const std::vector<CommandInfo>& commandTable();
// Toolbar 128, buttons in order; 0 is a separator.
const std::vector<int>& toolbarButtons();
