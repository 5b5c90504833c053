// Readers of the text descriptors of a raw scan: the frame's ".nbx" (nine lines) and a pass
// description "vs.txt" / "ir.txt" (four numbers). Both files come from outside the program and
// are checked before anything is sized from them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// Largest sample file a scan may describe (a 4000 dpi visible pass is about 142 MB).
inline constexpr int64_t kMaxRawScanBytes = int64_t{1} << 30;
// Largest number of lines, and of pixels per line, a scan may describe.
inline constexpr int32_t kMaxRawScanSide = 65536;
// Largest resolution a pass description may give (the scanner's finest is 4000 dpi).
inline constexpr int32_t kMaxRawScanDpi = 100000;
// Characters kept of each ".nbx" line (the rest of a longer line is skipped).
inline constexpr size_t kNbxLineLimit = 254;
// Bytes of a pass description that are read.
inline constexpr size_t kPassDescriptionBytes = 4096;

struct NbxDescriptor {
    std::array<std::string, 8> lines;  // lines 1 to 8, each with its line end as "\n"
    int32_t isNegative = 0;            // line 9 as a decimal number; 0 when it is not one
};

// Reads the descriptor, each line cut to kNbxLineLimit characters as it is read (a file of one
// endless line costs no memory); CRLF and LF line ends both read as "\n". Throws "Error
// encountered while opening NBX file" when the file cannot be opened, and an invalid-description
// text naming the file when a line read holds a NUL byte.
NbxDescriptor readNbxDescriptor(const std::filesystem::path& path);

struct PassDescription {
    int32_t lineCount = 0;
    int32_t bytesPerLine = 0;
    int32_t dpi = 0;
    int32_t bitsPerSample = 0;
};

// Reads the four numbers of a pass description (within its first kPassDescriptionBytes), each a
// word of decimal digits with an optional sign and nothing else, and checks them: at least one
// line, bytes per line a positive multiple of 6 (visible: R, G, B words) or 2 (infrared: one word),
// at most kMaxRawScanSide lines and pixels per line, lines x bytes per line at most
// kMaxRawScanBytes, no more pixels than the kit's limit, a resolution of 1 to kMaxRawScanDpi and a
// bit depth of 1 to 16, and no NUL byte in the text read (it would end a number early). Throws the
// open error, or a text naming the file and the bad value.
PassDescription readPassDescription(const std::filesystem::path& path, bool infrared);
