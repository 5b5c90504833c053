// Whole files written in one go through a ReplacingFile.
#pragma once

#include <cstddef>
#include <string>

// Replaces `path` with the `size` bytes at `bytes`. 0, or the errno value of the failure with
// `message` (when given) set to "cannot write <path>: <reason>".
int replaceFileContents(const std::string& path, const void* bytes, std::size_t size,
                        std::string* message = nullptr);
// As replaceFileContents without fsync: for a scratch copy that only this program reads back
// (still written under a temporary name and renamed, so a reader never sees half a file).
// The name is the program's own: a link or a FIFO standing there is replaced, never followed
// or written through, and a folder there is refused (ReplacingFile::Names::Own).
int replaceScratchFileContents(const std::string& path, const void* bytes, std::size_t size,
                               std::string* message = nullptr);
// Replaces `target` with a copy of the regular file `source`; the same results.
int replaceFileWithCopy(const std::string& source, const std::string& target,
                        std::string* message = nullptr);
