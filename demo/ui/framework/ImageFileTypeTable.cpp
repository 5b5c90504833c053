/*
 * A fixed table of seventeen rows (format id, open and save flags, description, ';'-separated
 * patterns) with lookups over it. Lookups by id take the first row with that id. Lookups by filter
 * position count only the rows whose flag for the direction is 1, so positions differ between the
 * lists: WMF EMF has save flag 0, so JP2 is at position 12 when opening but 11 when saving.
 */
#include "demo/ui/framework/ImageFileTypeTable.h"

// Row order is the order of the filter lists, not of the ids: NBX (16) sits between TIF and TGA.
const ImageFileType ImageFileTypeTable[17] = {
    {-1, 1, 1, "Supported files",
     "*.nbx;*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;"
     "*.j2k;*.jp2;*.jbg;*.j2c;*.jpc;*.pgx;*.pnm;*.pgm;*.ppm;*.ras"},
    {1, 1, 1, "BMP files", "*.bmp"},
    {2, 1, 1, "GIF files", "*.gif"},
    {3, 1, 1, "JPG files", "*.jpg;*.jpeg"},
    {4, 1, 1, "PNG files", "*.png"},
    {5, 1, 1, "ICO CUR files", "*.ico;*.cur"},
    {6, 1, 1, "TIF files", "*.tif;*.tiff"},
    {16, 1, 1, "NBX files", "*.nbx"},
    {7, 1, 1, "TGA files", "*.tga"},
    {8, 1, 1, "PCX files", "*.pcx"},
    {9, 1, 1, "WBMP files", "*.wbmp"},
    {10, 1, 0, "WMF EMF files", "*.wmf;*.emf"},
    {11, 1, 1, "JP2 files", "*.j2k;*.jp2"},
    {12, 1, 1, "JPC files", "*.j2c;*.jpc"},
    {13, 1, 1, "PGX files", "*.pgx"},
    {15, 1, 1, "RAS files", "*.ras"},
    {14, 1, 1, "PNM files", "*.pnm;*.pgm;*.ppm"},
};

namespace {

const ImageFileType* rowOf(int id) {
    for (const ImageFileType& row : ImageFileTypeTable)
        if (row.formatId == id)
            return &row;
    return nullptr;
}

bool listed(const ImageFileType& row, bool open) {
    // The flag must be exactly 1; any other value leaves the row out of that direction's list.
    return (open ? row.canOpen : row.canSave) == 1;
}

}  // namespace

std::string TypeDescription(int id) {
    const ImageFileType* row = rowOf(id);
    return row ? row->description : "";
}

std::string TypeExtensions(int id) {
    const ImageFileType* row = rowOf(id);
    return row ? row->extensions : "";
}

int CanWriteType(int id) {
    const ImageFileType* row = rowOf(id);
    return row ? row->canSave : 0;
}

// The inverse of TypeFromFilterIndex for the same `open`, because both skip the same rows and
// count the same way.
int FilterIndexFromType(int id, bool open) {
    int position = 0;
    for (const ImageFileType& row : ImageFileTypeTable) {
        if (!listed(row, open))
            continue;
        if (row.formatId == id)
            return position;
        ++position;
    }
    return -1;
}

int TypeFromFilterIndex(int index, bool open) {
    int position = 0;
    for (const ImageFileType& row : ImageFileTypeTable) {
        if (!listed(row, open))
            continue;
        if (position == index)
            return row.formatId;
        ++position;
    }
    return -1;
}

std::vector<std::pair<std::string, std::string>> BuildFilterString(bool open) {
    std::vector<std::pair<std::string, std::string>> filters;
    for (const ImageFileType& row : ImageFileTypeTable)
        if (listed(row, open))
            filters.emplace_back(row.description, row.extensions);
    return filters;
}

std::string DefaultExtensionForType(int id) {
    std::string patterns = TypeExtensions(id);
    // Skips "*." and takes at most three characters of the first pattern, so "*.jpg;*.jpeg" gives
    // "jpg"; the size check returns "" for an unknown id's empty patterns.
    return patterns.size() > 2 ? patterns.substr(2, 3) : "";
}
