// Bounded line reading of outside text files: line ends, cut lines, and a line without end.
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/files/TextLines.h"

namespace {

// One read result: the text kept and whether a line end closed it; the defaulted == lets EXPECT_EQ
// compare whole vectors of results.
struct Line {
    std::string text;
    bool ended;
    bool operator==(const Line&) const = default;
};

// Calls readCutLine until it returns false and records each text with the ended flag it set, so
// one case can state the whole sequence.
std::vector<Line> readAll(const std::string& text, size_t limit) {
    std::istringstream in(text);
    std::vector<Line> lines;
    std::string line;
    bool ended = false;
    while (readCutLine(in, line, limit, &ended)) {
        lines.push_back({line, ended});
    }
    return lines;
}

TEST(TextLines, CutsLongLinesAndSkipsTheirRest) {
    const struct {
        const char* name;
        std::string text;
        std::vector<Line> lines;
    } cases[] = {
        {"empty", "", {}},
        {"lf", "ab\ncd\n", {{"ab", true}, {"cd", true}}},
        {"crlf", "ab\r\ncd\r\n", {{"ab", true}, {"cd", true}}},
        {"no_final_end", "ab\ncd", {{"ab", true}, {"cd", false}}},
        {"empty_lines", "\n\r\n\n", {{"", true}, {"", true}, {"", true}}},
        {"at_limit", "abcd\r\nx\n", {{"abcd", true}, {"x", true}}},
        {"cut", "abcdefgh\nx\n", {{"abcd", true}, {"x", true}}},
        {"cut_before_cr", "abcd\rfgh\r\nx", {{"abcd", true}, {"x", false}}},
        {"cut_without_end", "abcdefgh", {{"abcd", false}}},
    };
    for (const auto& c : cases) {
        // With a limit of 4, "abcdefgh\n" keeps "abcd", and the rest of the line up to its end is
        // skipped. In "cut_before_cr" a lone CR is skipped too, since only the following CRLF ends
        // that line.
        EXPECT_EQ(readAll(c.text, 4), c.lines) << c.name;
    }
}

// A stream of `count` 'x' characters without a line end, made as it is read.
class EndlessLine : public std::streambuf {
  public:
    explicit EndlessLine(size_t count) : left_(count) {}

  protected:
    // The 4096-byte block is refilled with up to left_ 'x' bytes each time it runs dry, so the 64
    // MiB line is never held at once; after count bytes it gives eof.
    int_type underflow() override {
        if (left_ == 0) {
            return traits_type::eof();
        }
        const size_t n = std::min(left_, sizeof block_);
        std::fill(block_, block_ + n, 'x');
        left_ -= n;
        setg(block_, block_, block_ + n);
        return traits_type::to_int_type(block_[0]);
    }

  private:
    size_t left_;
    char block_[4096];
};

TEST(TextLines, EndlessLineKeepsOnlyTheLimit) {
    EndlessLine source(size_t{64} << 20);
    std::istream in(&source);
    std::string line;
    bool ended = true;
    ASSERT_TRUE(readCutLine(in, line, 999, &ended));
    EXPECT_EQ(line, std::string(999, 'x'));
    EXPECT_FALSE(ended);
    // A capacity below one block shows that the kept text stayed near the limit instead of growing
    // with the line.
    EXPECT_LT(line.capacity(), size_t{4096});
    // The first call read on past the kept 999 bytes to the end of the stream, so nothing is left
    // to read.
    EXPECT_FALSE(readCutLine(in, line, 999));
}

}  // namespace
