// What Open Config changes: the fields of the dialog whose values differ between the dialog and
// an opened settings file, named as the dialog labels them, and the question that lists them
// before the file is taken. No window code.
#pragma once

#include <string>
#include <vector>

#include "scanner/settings/ScanSettings.h"

// One field whose shown value differs: the field's name and the two values as the question
// shows them (texts quoted, long or unprintable ones shortened).
struct ConfigFieldChange {
    std::string field;
    std::string before;
    std::string after;
};

// Every field of the dialog whose value differs between `before` and `after`, in the order of
// the settings file (Scanner ID, Logviewer, Logfile first). Texts are compared whole; the ticks
// and radio groups as the dialog shows them (a frame tick of 1 or 2, two medium numbers that
// check no button, are no change).
std::vector<ConfigFieldChange> configFieldChanges(const ScanSettings& before,
                                                  const ScanSettings& after);

// True when the fields that decide which device is opened, which file the start-up writes and
// which program View Log starts (Scanner ID, Logfile, Logviewer) differ.
bool startupFieldsDiffer(const ScanSettings& before, const ScanSettings& after);

// The question Open Config asks before it takes the file `path`: that the whole file is taken,
// then one "<field>: <before> -> <after>" line for each change, then "Take these values?".
std::string openConfigQuestion(const std::string& path,
                               const std::vector<ConfigFieldChange>& changes);
