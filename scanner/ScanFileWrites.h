// Every block the scanner program writes into a scan file (samples, descriptions, descriptors,
// TIFFs, the calibration copy) goes through scanFileWrite, so that one place decides what a
// failed write looks like and a test can make the disk fill up without a real full disk.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class ReplacingFile;

// Consulted before each block: `target` is the file the block is for, `bytes` its size. A
// non-zero errno value fails that block as write() would (ENOSPC for a full disk); 0 lets it
// through. Tests only; empty (the default) lets everything through.
using ScanWriteFault = std::function<int(const std::string& target, std::size_t bytes)>;
void setScanWriteFault(ScanWriteFault fault);
// 0, or the errno value the fault in force gives for this block.
int scanWriteFault(const std::string& target, std::size_t bytes);

// Writes the block through `file`, unless the fault fails it: `file` then carries that errno
// as its failure. True when the block was written.
bool scanFileWrite(ReplacingFile& file, const void* bytes, std::size_t n);
