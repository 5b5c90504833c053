// Removing a scan's raw files, finding the scan that follows it, and why a scan cannot be opened.
#pragma once

#include <filesystem>
#include <string>

// Deletes the files of `path` (names beginning with '.' are skipped; links are removed, never
// followed). A sub-folder is deleted the same way with `recurse`, and kept, together with the
// folder itself, without it. Removes the folder when nothing stayed. Returns 0, or the errno
// value of the first failure. A folder that cannot be listed gives 0; a link gives ENOTDIR.
int DeleteScanFolder(const char* path, bool recurse);

struct ScanDeletion {
    int code = 0;        // 0 when the scan folder and its descriptor are gone
    std::string report;  // what was done, or why nothing was
};

// Deletes a scan: only an absolute real folder holding "vs.txt" with its "<folder>.nbx" beside
// it. Removes the folder without recursion, then the descriptor.
ScanDeletion deleteRawScan(const std::filesystem::path& scanFolder);

// The descriptor of the next scan: the decimal digits that end the folder's name, plus one
// ("Roll12" gives "Roll13.nbx" in the same parent; a name without final digits gives the
// folder path followed by "1.nbx").
std::filesystem::path nextRawScanDescriptor(const std::filesystem::path& scanFolder);

// "No scan folder: <folder> does not exist" when `scanFolder` (a descriptor's path without
// ".nbx") is not a folder; "" when it is.
std::string scanFolderProblem(const std::filesystem::path& scanFolder);

// Why the descriptor "<folder>.nbx" cannot start a scan, or "" when it can: "the descriptor is
// empty (0 bytes)" (the loader would take the scan as positive film, its negative flag lost) or
// "the descriptor cannot be read: <cause>".
std::string descriptorProblem(const std::filesystem::path& descriptor);

// Why the scan of `descriptor` cannot be opened, or an empty reason when it can: the
// descriptor's own problem first, then its scan folder's. Opening a scan and the batch give one
// reason, in the same words, for the same file.
struct RawScanProblem {
    std::string reason;
    bool inDescriptor = false;  // the reason is the descriptor's (else its scan folder's)
};
// How an empty descriptor beside its scan folder is taken: the batch refuses it (a conversion
// would lose the negative flag unseen); an open reads it as any descriptor it can open (no
// lines, positive film) and shows the scan.
enum class EmptyDescriptor { Refused, Opens };
RawScanProblem rawScanProblem(const std::filesystem::path& descriptor, EmptyDescriptor empty);

// The file lies in a scan folder: the descriptor "<folder>.nbx" stands beside the folder that
// holds it, as the raw-scan decoder looks for it. Such a file is one of the scan's own (a half's
// description or samples), which demo reads itself.
bool inScanFolder(const std::filesystem::path& file);

// "No next scan: <name>.nbx does not exist" when the next scan's descriptor is not there (the end
// of a roll); "" when it is.
std::string nextScanProblem(const std::filesystem::path& nextDescriptor);
