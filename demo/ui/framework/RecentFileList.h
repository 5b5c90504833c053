// The recent-file list of the File menu: nine paths, newest first, kept in the profile's
// "Recent File List" section as File1 to File9.
#pragma once

#include <string>
#include <vector>

class IniProfile;

class RecentFileList {
  public:
    static constexpr int kSize = 9;

    void read(const IniProfile& profile);
    void write(IniProfile& profile) const;
    // Puts `path` first, dropping an older entry of the same path and the tenth entry. An empty
    // path, or one holding a line break, is not kept.
    void add(const std::string& path);
    void remove(size_t index);
    const std::vector<std::string>& entries() const { return entries_; }

  private:
    std::vector<std::string> entries_;
};
