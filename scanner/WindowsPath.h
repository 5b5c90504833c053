// Paths typed for another operating system.
#pragma once

#include <string>

// A message when a Directory or Logfile value looks like a Windows path (a drive letter or a
// backslash), which on this system would make a strangely named relative folder; else empty.
std::string scanWindowsPathProblem(const std::string& field, const std::string& value);
