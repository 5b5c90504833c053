/*
 * Walks a list of command-line words one word, one option letter or one hex byte at a time.
 * ArgWords keeps the index of the current word and a character position inside it, and each reader
 * advances both. argsNext and argsNextInt always take a whole word and reset the position.
 * argsNextOptionLetter and argsNextHexByte step through one word and move to the next only when it
 * is used up, so a letter group such as -vx and a byte run such as 12:00:00 can share one word.
 */
#include "scanner/scsicmd/ScsicmdArgs.h"

#include <climits>
#include <cstring>

ArgWords argsNew(const std::vector<std::string>& words) {
    ArgWords args;
    args.words = words;
    return args;
}

// Runs of separators give no empty words: " -v  sda\n" splits into {"-v", "sda"}.
std::vector<std::string> argsSplit(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

bool argsAtEnd(const ArgWords& args) {
    return args.index >= args.words.size();
}

const std::string* argsNext(ArgWords& args) {
    if (argsAtEnd(args))
        return nullptr;
    // Resetting the position lets a later letter or byte reader start at the beginning of the
    // following word.
    args.position = 0;
    return &args.words[args.index++];
}

int argsNextOptionLetter(ArgWords& args) {
    if (argsAtEnd(args))
        return 0;
    const std::string& word = args.words[args.index];
    // A lone "-", a word without a dash and a "--..." word are not letter groups. Such a word is
    // returned as 0 and not consumed, so the caller can try it as a long option or a device name.
    if (word.size() < 2 || word[0] != '-' || word[1] == '-')
        return 0;
    // For "-vx", the first call skips the dash and returns 'v' at position 2. The second returns
    // 'x', reaches the end of the word and moves on.
    if (args.position == 0)
        args.position = 1;
    int letter = static_cast<unsigned char>(word[args.position++]);
    if (args.position >= word.size()) {
        ++args.index;
        args.position = 0;
    }
    return letter;
}

int argsEndOfOptions(ArgWords& args) {
    // The markers only count at the start of a word, never inside a letter group.
    if (argsAtEnd(args) || args.position != 0)
        return 0;
    const std::string& word = args.words[args.index];
    if (word == "--") {
        ++args.index;
        return 1;
    }
    if (word == "//") {
        args.index = args.words.size();
        return 2;
    }
    return 0;
}

long argsNextInt(ArgWords& args) {
    const std::string* word = argsNext(args);
    if (!word || word->empty())
        return -1;
    const char* s = word->c_str();
    int base = 10;
    // "0x1F" and "x1F" both give 31. "017" is refused, while "0" alone gives 0.
    if (std::strncmp(s, "0x", 2) == 0) {
        s += 2;
        base = 16;
    } else if (*s == 'x' || *s == 'X') {
        s += 1;
        base = 16;
    } else if (s[0] == '0' && s[1] != '\0') {
        return -1;  // a leading 0 only for the number 0 itself
    }
    if (*s == '\0')
        return -1;
    // The hex table lists the digits in upper and then lower case, so the index modulo 16 is the
    // digit value: 'a' sits at 26, and 26 % 16 is 10.
    const char* digits = base == 16 ? "0123456789ABCDEF0123456789abcdef" : "0123456789";
    long value = 0;
    for (; *s; ++s) {
        const char* at = std::strchr(digits, *s);
        if (!at)
            return -1;
        long digit = (at - digits) % 16;
        // Any value that would pass INT_MAX returns -1 instead of wrapping.
        if (value > (INT_MAX - digit) / base)
            return -1;
        value = value * base + digit;
    }
    return value;
}

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

int argsNextHexByte(ArgWords& args) {
    if (argsAtEnd(args))
        return -1;
    const std::string& word = args.words[args.index];
    size_t p = args.position;
    // In "12:00:24" the first call reads 12 and stops at ':'. The next call skips the ':' and
    // reads 00.
    if (p < word.size() && word[p] == ':')
        ++p;
    else
        while (p < word.size() && word[p] == ' ')
            ++p;
    if (p >= word.size() || hexValue(word[p]) < 0)
        return -1;
    int value = hexValue(word[p++]);
    // A second hex digit joins the first, and a third starts the next byte, so "123" reads 12h and
    // then 03h.
    if (p < word.size() && hexValue(word[p]) >= 0)
        value = value * 16 + hexValue(word[p++]);
    while (p < word.size() && word[p] == ' ')
        ++p;
    if (p >= word.size()) {
        ++args.index;
        args.position = 0;
    } else {
        args.position = p;
    }
    return value;
}
