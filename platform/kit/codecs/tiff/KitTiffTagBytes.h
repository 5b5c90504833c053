// A TIFF directory whose tags name far more bytes than the file holds (one text named by many
// tags): libtiff would copy each tag's value when it reads the directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Why the directory of page `page` (from 0) of the TIFF `bytes` is refused before libtiff reads
// it: its tags' values, each lying in the file, add up to well beyond the file's size. "" when
// they do not, or the directory cannot be found (libtiff refuses that in its own words).
std::string kitTiffTagBytesRefusal(const std::vector<uint8_t>& bytes, uint32_t page);
