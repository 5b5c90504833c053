/*
 * Keeps the settings file as its raw lines, so comments, blank lines and unknown entries come back
 * unchanged when it is saved. load and setText fill the lines. The getters and writers scan them
 * again on each call through findKey and the small parsers sectionOf and entryOf, and save joins
 * them with LF. When load refuses a file, keepAside moves it off the profile's name before the
 * next save would replace it.
 */
#include "platform/ui/IniProfile.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <system_error>

#include "platform/files/RegularFile.h"
#include "platform/files/TextLines.h"
#include "platform/files/WholeFile.h"

namespace {

// Strips spaces and tabs only: "  a b\t" gives "a b", and an all-blank line gives an empty string.
std::string trim(const std::string& text) {
    const char* blanks = " \t";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Compares lengths first, then bytes without regard to case, so "Screen" matches "SCREEN" but not
// "Screens".
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool isComment(const std::string& trimmed) {
    return trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#';
}

// The section name of a "[name]" line, or false.
bool sectionOf(const std::string& line, std::string& name) {
    std::string t = trim(line);
    if (t.size() < 2 || t.front() != '[')
        return false;
    // Text after the closing bracket is ignored ("[Screen] ; note" gives "Screen"), and a line
    // with no ']' is not a section.
    size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    name = trim(t.substr(1, close - 1));
    return true;
}

// Splits a "key=value" line; false for comments and lines without '='.
bool entryOf(const std::string& line, std::string& key, std::string& value) {
    std::string t = trim(line);
    if (isComment(t))
        return false;
    // The first '=' splits the line, so "key = a=b" gives key "key" and value "a=b".
    size_t eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return true;
}

}  // namespace

std::filesystem::path IniProfile::defaultPath(const std::string& fileName) {
    // An empty variable counts as unset: XDG_CONFIG_HOME=/x gives /x/demo.ini, otherwise
    // $HOME/.config/demo.ini, and /tmp/.config/demo.ini when there is no home either.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config)
        return std::filesystem::path(config) / fileName;
    const char* home = std::getenv("HOME");
    std::filesystem::path base = (home && *home) ? std::filesystem::path(home) : "/tmp";
    return base / ".config" / fileName;
}

void IniProfile::setText(const std::string& text) {
    lines_.clear();
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Drops the CR of a CRLF end, since getline has already dropped the LF; a last line
        // without an LF is still kept.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines_.push_back(line);
    }
}

bool IniProfile::load(std::string* error) {
    lines_.clear();
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec))
        return true;
    // A regular file only, and no more of it than a profile can hold: a FIFO, a device or a
    // huge file under the profile's name is not read (the profile starts empty).
    RegularFileIn in(path_.string(), kSettingsFileLimit);
    if (!in) {
        // errno is saved at once, before any later call can change it.
        const int cause = errno;
        if (error)
            *error = regularFileErrorText(cause);
        return false;
    }
    std::string line;
    while (readCutLine(in, line, kSettingsFileLimit))
        lines_.push_back(line);
    if (in.bad() || in.beyondLimit()) {
        if (error)
            *error = in.beyondLimit() ? "larger than 1 MiB" : "read error";
        // A partly read file is dropped whole, so a refused profile is always empty.
        lines_.clear();
        return false;
    }
    return true;
}

std::filesystem::path IniProfile::keepAside(std::string* error) const {
    const std::string base = path_.string() + ".refused";
    // Tries "<name>.refused", then "-2" up to "-999". Only a name that is already taken moves on
    // to the next; any other failure stops at once.
    for (int n = 1; n < 1000; ++n) {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        // The kernel refuses to replace an existing name, so two programs at once cannot
        // both take the same one.
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno != EEXIST) {
            if (error)
                *error = std::strerror(errno);
            return {};
        }
    }
    if (error)
        *error = std::strerror(EEXIST);
    return {};
}

bool IniProfile::save(std::string* error) const {
    std::error_code ec;
    // A failure here is not reported by itself; it shows up as the write below failing.
    if (path_.has_parent_path())
        std::filesystem::create_directories(path_.parent_path(), ec);
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += '\n';
    }
    return replaceFileContents(path_.string(), text.data(), text.size(), error) == 0;
}

long IniProfile::findKey(const std::string& section, const std::string& key) const {
    bool inSection = false;
    std::string name, k, v;
    // Lines before the first section header belong to no section and are never found. When a key
    // repeats, the first matching line wins.
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (sectionOf(lines_[i], name)) {
            // Section lines are tested first, so "[a=b]" is never read as an entry.
            inSection = sameName(name, section);
        } else if (inSection && entryOf(lines_[i], k, v) && sameName(k, key)) {
            return static_cast<long>(i);
        }
    }
    return -1;
}

bool IniProfile::hasKey(const std::string& section, const std::string& key) const {
    return findKey(section, key) >= 0;
}

std::string IniProfile::getString(const std::string& section, const std::string& key,
                                  const std::string& fallback) const {
    long i = findKey(section, key);
    if (i < 0)
        return fallback;
    std::string k, v;
    entryOf(lines_[static_cast<size_t>(i)], k, v);
    return v;
}

int IniProfile::getInt(const std::string& section, const std::string& key, int fallback) const {
    // hasKey comes first, so a present key whose value has no digits gives 0 rather than the
    // fallback: "x=abc" gives 0.
    if (!hasKey(section, key))
        return fallback;
    std::string v = getString(section, key, "");
    size_t pos = 0;
    bool negative = false;
    if (pos < v.size() && (v[pos] == '-' || v[pos] == '+'))
        negative = v[pos++] == '-';
    long long value = 0;
    for (; pos < v.size() && v[pos] >= '0' && v[pos] <= '9'; ++pos) {
        value = value * 10 + (v[pos] - '0');
        // Stopping here also keeps value inside long long for any number of digits. "99999999999"
        // stops after ten digits and is clamped to 2147483647 below.
        if (value > 0x7fffffffLL)
            break;  // out of range: keep the largest int
    }
    if (value > 0x7fffffffLL)
        value = 0x7fffffffLL;
    // Example: "-40x" reads the sign '-', then the digits 40, stops at 'x' and gives -40.
    return static_cast<int>(negative ? -value : value);
}

bool IniProfile::writeString(const std::string& section, const std::string& key,
                             const std::string& value) {
    // Refusing CR and LF keeps a value from adding lines, such as a new "[Screen]" section, to the
    // file.
    if (value.find_first_of("\r\n") != std::string::npos)
        return false;
    long found = findKey(section, key);
    if (found >= 0) {
        std::string k, v;
        entryOf(lines_[static_cast<size_t>(found)], k, v);
        // The key keeps its spelling from the file, and the blanks around '=' are dropped: "Left =
        // 1", written with left and 5, becomes "Left=5".
        lines_[static_cast<size_t>(found)] = k + "=" + value;
        return true;
    }
    // The line after the last entry of the section, or the end of the file.
    bool inSection = false;
    long insertAt = -1;
    std::string name, k, v;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (sectionOf(lines_[i], name)) {
            inSection = sameName(name, section);
            if (inSection)
                insertAt = static_cast<long>(i) + 1;
        } else if (inSection && !trim(lines_[i]).empty()) {
            insertAt = static_cast<long>(i) + 1;
        }
    }
    if (insertAt < 0) {
        lines_.push_back("[" + section + "]");
        lines_.push_back(key + "=" + value);
        return true;
    }
    lines_.insert(lines_.begin() + insertAt, key + "=" + value);
    return true;
}

void IniProfile::writeInt(const std::string& section, const std::string& key, int value) {
    // std::to_string never yields a line break, so writeString cannot refuse here.
    writeString(section, key, std::to_string(value));
}
