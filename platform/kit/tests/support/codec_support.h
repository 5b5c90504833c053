// Helpers of the codec tests: pattern images, memory round trips, pixel comparison, temporary
// folders and outside checks through /usr/bin/python3.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kit/KitFile.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/tests/support/KitTestFiles.h"

namespace codec_test {

using DecodeFn = bool (*)(KitImage&, KitFile&);
using EncodeFn = bool (*)(KitImage&, KitFile&);

// A fresh folder under the system's temporary folder, removed with everything in it.
using TempDir = kittest::TempDir;

// Fills `image` with a pattern: below 24 bits a palette of 2^bpp distinct colours (greys when
// `grey`) and indexes that vary in x and y; at 24 bits a smooth colour gradient.
void fillPattern(KitImage& image, uint32_t width, uint32_t height, uint32_t bpp, bool grey);

std::vector<uint8_t> encode(EncodeFn fn, KitImage& image);
bool decode(DecodeFn fn, const std::vector<uint8_t>& bytes, KitImage& image);

// The pixels top row first as R, G, B bytes.
std::vector<uint8_t> topDownRgb(const KitImage& image);
// Largest difference of any channel of any pixel; 255 + 1 when the sizes differ.
int maxDifference(const KitImage& a, const KitImage& b);
int maxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// Decodes `rounds` copies of `good`, each with `flips` bytes past the first `keep` changed at
// random (then `repair`ed, e.g. checksums fixed), selecting frame round % frames: every
// decode either succeeds or fails with an error text.
void expectDamagedCopiesFailCleanly(DecodeFn fn, const std::vector<uint8_t>& good, unsigned seed,
                                    int rounds, int flips, int frames = 1, size_t keep = 0,
                                    void (*repair)(std::vector<uint8_t>&) = nullptr);

void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readBytes(const std::filesystem::path& path);

// Runs `script` with /usr/bin/python3 and the given arguments; returns the exit status and
// puts standard output (and error) into `output`.
int runPython(const std::string& script, const std::vector<std::string>& args, std::string& output);
// Runs a program (command[0], looked up on PATH) with the other elements as its arguments, no
// shell between; same results as runPython.
int runCommand(const std::vector<std::string>& command, std::string& output);

}  // namespace codec_test
