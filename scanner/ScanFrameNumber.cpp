#include "ScanFrameNumber.h"

#include <algorithm>
#include <charconv>

#include "RawScanFiles.h"

namespace fs = std::filesystem;

namespace {

// n of a folder name "<prefix>n", -1 when the name is not of that form.
int folderNumber(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return -1;
    }
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    if (!std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; })) {
        return -1;
    }
    int number = 0;
    const auto [end, ec] = std::from_chars(first, last, number);
    return ec == std::errc() && end == last ? number : -1;
}

}  // namespace

int scanHighestFrameNumber(const fs::path& outputFolder, const std::string& prefix) {
    int highest = rawScanHighestFrameNumber(outputFolder, prefix);
    std::error_code ec;
    fs::directory_iterator it(rawScanPrefixFolder(outputFolder, prefix), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            highest = std::max(highest, folderNumber(it->path().filename().string(), prefix));
        }
    }
    return highest;
}
