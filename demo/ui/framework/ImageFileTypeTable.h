// The image file types that demo offers in its file dialogs, and the lookups over them.
// Row order is the order of the dialogs' filter lists; format ids are the kit's (16 raw scan,
// -1 for "Supported files", the row standing for every type at once).
#pragma once

#include <string>
#include <vector>

struct ImageFileType {
    int formatId;
    int canOpen;
    int canSave;
    const char* description;
    const char* extensions;  // patterns separated by ';'
};

extern const ImageFileType ImageFileTypeTable[17];

// The description of the first row with this format id, or "".
std::string TypeDescription(int id);
// The extension patterns of the first row with this format id, or "".
std::string TypeExtensions(int id);
// The save flag of the first row with this format id, or 0.
int CanWriteType(int id);
// Position of the first row with this id among the rows that open (or save), or -1.
int FilterIndexFromType(int id, bool open);
// Format id of the row at this position among the rows that open (or save), or -1.
int TypeFromFilterIndex(int index, bool open);
// The rows that open (or save) as (description, patterns) pairs, in table order.
std::vector<std::pair<std::string, std::string>> BuildFilterString(bool open);
// The three characters after "*." of the type's first pattern ("" for an unknown id).
std::string DefaultExtensionForType(int id);
