// How a replacing write finds and judges its target (private to ReplacingFile).
#pragma once

#include <sys/stat.h>

#include <string>

// `path` with its trailing symbolic links followed (relative links against their own folder),
// so that the link stays and the file it names is replaced; a dangling link leads to the file
// it would name. ELOOP after 40 links.
int followTargetLinks(const std::string& path, std::string& target);

// 0 when `target` may be replaced: it does not exist, or it is a regular file with a write bit
// that this process may write. Otherwise an errno value, with `reason` set when errno's own
// text would mislead ("the file is read-only", "not a regular file").
int targetRefusal(const std::string& target, std::string& reason);
// The same for a name the program owns: the entry itself is judged, not what a link names;
// only a folder and a read-only regular file are refused, anything else is replaced.
int ownEntryRefusal(const std::string& name, std::string& reason);

// A fresh name beside `target` for the attempt-th try.
std::string temporaryNameFor(const std::string& target, int attempt);
