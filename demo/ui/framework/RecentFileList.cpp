/*
 * Keeps the recent paths in memory and loads and saves them as File1 to File9. read skips blank
 * values, so gaps close up: with only File1 and File3 set, the list holds two entries. add moves a
 * path to the front and trims the list to kSize.
 */
#include "demo/ui/framework/RecentFileList.h"

#include <algorithm>

#include "platform/ui/IniProfile.h"

namespace {
const char* const kSection = "Recent File List";
}

void RecentFileList::read(const IniProfile& profile) {
    entries_.clear();
    for (int i = 1; i <= kSize; ++i) {
        std::string path = profile.getString(kSection, "File" + std::to_string(i), "");
        if (!path.empty())
            entries_.push_back(path);
    }
}

void RecentFileList::write(IniProfile& profile) const {
    for (int i = 1; i <= kSize; ++i) {
        const size_t index = size_t(i - 1);
        const std::string key = "File" + std::to_string(i);
        if (index < entries_.size())
            profile.writeString(kSection, key, entries_[index]);
        else if (profile.hasKey(kSection, key))
            profile.writeString(kSection, key, "");
    }
}

void RecentFileList::add(const std::string& path) {
    // A document that came from no file (File > New) names none; the profile keeps one path a
    // line.
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos)
        return;
    // Removes every exact-string copy, so a path appears at most once after it moves to the front.
    entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
    entries_.insert(entries_.begin(), path);
    if (entries_.size() > size_t(kSize))
        entries_.resize(size_t(kSize));
}

void RecentFileList::remove(size_t index) {
    // An index past the end is ignored.
    if (index < entries_.size())
        entries_.erase(entries_.begin() + long(index));
}
