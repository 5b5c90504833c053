// The signatures that the formats' files begin with, to tell a file whose content is the format
// its name says from one whose name lies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Whether `head` (the first bytes of a file, at least 64 when the file has them) begins as a
// file of `format` does. Formats without a signature (TGA, WBMP, the raw scan) never match.
bool kitStartsAsFormat(const uint8_t* head, std::size_t size, uint32_t format);

// The same for the file at `path`; false when it cannot be read.
bool kitFileStartsAsFormat(const std::string& path, uint32_t format);

// The format that `head` names by its signature: the first of the probe order that it begins
// as, KIT_FORMAT_UNKNOWN when it begins as none.
uint32_t kitSignatureFormat(const uint8_t* head, std::size_t size);

// The same for the file at `path`; KIT_FORMAT_UNKNOWN when it cannot be read.
uint32_t kitFileSignatureFormat(const std::string& path);
