// Reading the lines of small text files that come from outside the program (scan settings,
// raw-scan descriptors) with bounded memory, whatever the file holds.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

// Reads the next line into `line` without its LF or CRLF, keeping at most `limit` characters:
// the rest of a longer line is skipped as it is read, never stored. `ended` (when given) tells
// whether the line had a line end. False at the end of the stream, when there is no line left.
bool readCutLine(std::istream& in, std::string& line, std::size_t limit, bool* ended = nullptr);
