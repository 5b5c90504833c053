// The programs' settings file: a small INI reader and writer of our own.
//
// Section and key names compare without regard to case; values are kept raw (backslashes,
// quotes and case as written); comments, blank lines and unknown entries survive a rewrite.
// Files are read with LF or CRLF line ends and written with LF.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

class IniProfile {
  public:
    IniProfile() = default;
    explicit IniProfile(std::filesystem::path path) : path_(std::move(path)) {}

    // `fileName` in $XDG_CONFIG_HOME, or in $HOME/.config when that is not set.
    static std::filesystem::path defaultPath(const std::string& fileName);

    const std::filesystem::path& path() const { return path_; }
    // Reads the file; a missing file gives an empty profile. False, with an empty profile, on a
    // read error, for what is not a regular file and for a file over kSettingsFileLimit bytes;
    // `error` (when given) then says why.
    bool load(std::string* error = nullptr);
    // Moves the file that load() refused out of the way of the next save, so that the user's
    // settings are not written over: renamed, beside itself, to "<name>.refused", or
    // "<name>.refused-2", "-3"... when that name is taken (a file kept before is never replaced).
    // The name it now has, or an empty path (with `error` when given) when it could not be moved.
    std::filesystem::path keepAside(std::string* error = nullptr) const;
    // Writes the whole profile through a temporary beside the file renamed over it (see
    // ReplacingFile: a linked profile stays linked, a read-only one is refused, the mode stays).
    // On failure `error` (when given) says why.
    bool save(std::string* error = nullptr) const;

    // The value, trimmed of blanks around it, or `fallback` when the key is absent.
    std::string getString(const std::string& section, const std::string& key,
                          const std::string& fallback) const;
    // The leading integer of the value (optional sign, decimal digits), 0 when it has none,
    // or `fallback` when the key is absent.
    int getInt(const std::string& section, const std::string& key, int fallback) const;
    bool hasKey(const std::string& section, const std::string& key) const;

    // Replaces the value of an existing key in place, or adds the key at the end of its
    // section, or adds the section at the end of the file. A value holding a line break cannot
    // be kept on its line: it is not written (false) and the profile stays as it was.
    bool writeString(const std::string& section, const std::string& key, const std::string& value);
    void writeInt(const std::string& section, const std::string& key, int value);

    const std::vector<std::string>& lines() const { return lines_; }
    void setText(const std::string& text);

  private:
    // Index of the key's line, or -1.
    long findKey(const std::string& section, const std::string& key) const;

    std::filesystem::path path_;
    std::vector<std::string> lines_;
};
