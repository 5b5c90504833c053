// The word list of the scsicmd interpreter: words of a command line, the current word and
// the position inside it (for letter groups such as -vx and byte runs inside one word).
#pragma once

#include <string>
#include <vector>

struct ArgWords {
    std::vector<std::string> words;
    size_t index = 0;     // current word
    size_t position = 0;  // character position inside the current word
};

// A word list over the given words.
ArgWords argsNew(const std::vector<std::string>& words);
// Splits a text on blanks, tabs, carriage returns and line feeds.
std::vector<std::string> argsSplit(const std::string& text);
// The current word, advancing past it; null at the end.
const std::string* argsNext(ArgWords& args);
// The next letter of a "-abc" group, 0 when the current word is no letter group.
int argsNextOptionLetter(ArgWords& args);
// Skips "--" (ends this pass's options: returns 1); "//" ends the whole list (returns 2);
// otherwise 0.
int argsEndOfOptions(ArgWords& args);
// The current whole word as a non-negative int (decimal, or hexadecimal after "0x", "x" or
// "X"); -1 when it is not one. Advances past the word either way.
long argsNextInt(ArgWords& args);
// One byte from one or two hexadecimal digits inside the current word (after an optional ":"
// or blanks); -1 when none is there. Leaves the word when it is used up.
int argsNextHexByte(ArgWords& args);
// True when no word is left.
bool argsAtEnd(const ArgWords& args);
