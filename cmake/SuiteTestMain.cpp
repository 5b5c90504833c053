// The main of every test program. A program holds the tests of several files of one folder;
// CTest runs it once per file with --suite-file=<file name without .cpp>, and then only the
// tests written in that file run, in a process of their own, as if the file were a program of
// its own. Without --suite-file every test of the program runs. A --gtest_filter narrows the
// file's tests further.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kSuiteFileFlag = "--suite-file=";

// One pattern of a GoogleTest filter: '*' stands for any run of characters, '?' for one.
bool patternMatches(std::string_view pattern, std::string_view name) {
    if (pattern.empty())
        return name.empty();
    if (pattern.front() == '*')
        return patternMatches(pattern.substr(1), name) ||
               (!name.empty() && patternMatches(pattern, name.substr(1)));
    if (name.empty() || (pattern.front() != '?' && pattern.front() != name.front()))
        return false;
    return patternMatches(pattern.substr(1), name.substr(1));
}

// Whether a ':'-separated list of patterns has one that matches `name`.
bool anyPatternMatches(std::string_view patterns, std::string_view name) {
    for (;;) {
        const size_t colon = patterns.find(':');
        if (patternMatches(patterns.substr(0, colon), name))
            return true;
        if (colon == std::string_view::npos)
            return false;
        patterns.remove_prefix(colon + 1);
    }
}

// Whether a test passes a --gtest_filter value: positive patterns, then after a '-' the
// negative ones. No positive pattern means every test.
bool filterPasses(std::string_view filter, std::string_view name) {
    const size_t dash = filter.find('-');
    const std::string_view positive = filter.substr(0, dash);
    const std::string_view negative =
        dash == std::string_view::npos ? std::string_view() : filter.substr(dash + 1);
    return (positive.empty() || anyPatternMatches(positive, name)) &&
           (negative.empty() || !anyPatternMatches(negative, name));
}

// Whether a test's source path names the file: the path may be absolute or, under a compiler
// cache's base folder, relative.
bool writtenIn(std::string_view path, std::string_view fileName) {
    if (path.size() < fileName.size() || path.substr(path.size() - fileName.size()) != fileName)
        return false;
    return path.size() == fileName.size() || path[path.size() - fileName.size() - 1] == '/';
}

// Narrows the filter to the tests written in `fileName`; false when the program has none.
bool selectFile(const std::string& fileName) {
    const std::string userFilter = GTEST_FLAG_GET(filter);
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    std::string filter;
    int written = 0;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& info = *suite.GetTestInfo(t);
            if (!writtenIn(info.file(), fileName))
                continue;
            ++written;
            const std::string name = std::string(info.test_suite_name()) + "." + info.name();
            if (!filterPasses(userFilter, name))
                continue;
            if (!filter.empty())
                filter += ':';
            filter += name;
        }
    }
    // A filter that no test passes when the user's filter leaves none of the file's tests.
    GTEST_FLAG_SET(filter, filter.empty() ? std::string("-*") : filter);
    return written > 0;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::string suiteFile;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, kSuiteFileFlag.size()) == kSuiteFileFlag) {
            suiteFile = std::string(arg.substr(kSuiteFileFlag.size()));
        } else {
            std::fprintf(stderr, "%s: unknown argument %s\n", argv[0], argv[i]);
            return 2;
        }
    }
    if (!suiteFile.empty() && !selectFile(suiteFile + ".cpp")) {
        std::fprintf(stderr, "%s: no test of this program is written in %s.cpp\n", argv[0],
                     suiteFile.c_str());
        return 1;
    }
    return RUN_ALL_TESTS();
}
