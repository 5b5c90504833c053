// The relay of a helper's words: safe for a terminal that reads UTF-8, every line marked as the
// helper's so that none passes for the caller's own, lines passed whole however the helper
// cuts its writes, and a flood bounded and counted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <clocale>
#include <cwchar>
#include <locale.h>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/HelperOutputRelay.h"
#include "platform/files/OwnedFd.h"

namespace {

// What the relay named "tool" writes when the helper writes each of `writes` in turn (the relay
// reading after each), and ends.
std::string relayed(const std::vector<std::string>& writes) {
    int ends[2];
    EXPECT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
    const OwnedFd readEnd(ends[0]);
    OwnedFd writeEnd(ends[1]);
    // A file takes every write at once, as a terminal that keeps up does.
    const OwnedFd out(::memfd_create("relayed", MFD_CLOEXEC));
    {
        HelperOutputRelay relay(readEnd.get(), out.get(), "tool");
        for (const std::string& bytes : writes) {
            std::size_t written = 0;
            while (written < bytes.size()) {
                const ssize_t done =
                    ::write(writeEnd.get(), bytes.data() + written, bytes.size() - written);
                if (done > 0) {
                    written += std::size_t(done);
                }
                relay.pass();
            }
        }
        writeEnd.reset();
        relay.passTheRest();
    }
    std::string text(std::size_t(::lseek(out.get(), 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(out.get(), text.data(), text.size(), 0), ssize_t(text.size()));
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Where `text` holds what a terminal would take for a control, or is not well-formed UTF-8, as
// the C library's UTF-8 decoder reads it: C0 but the line feed and the tab, DEL, and the C1
// controls U+0080-U+009F (a raw byte 0x80-0x9F is no well-formed UTF-8).
std::size_t firstControl(const std::string& text) {
    const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    EXPECT_NE(utf8, locale_t(0));
    const locale_t before = ::uselocale(utf8);
    std::mbstate_t state{};
    std::size_t at = 0;
    while (at < text.size()) {
        wchar_t c = 0;
        const std::size_t took = std::mbrtowc(&c, text.data() + at, text.size() - at, &state);
        if (took == std::size_t(-1) || took == std::size_t(-2) ||
            (c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7F && c <= 0x9F)) {
            break;
        }
        at += took == 0 ? 1 : took;
    }
    ::uselocale(before);
    ::freelocale(utf8);
    return at < text.size() ? at : std::string::npos;
}

TEST(HelperOutputRelay, ControlsOfBothFormsAndMalformedBytesBecomeQuestionMarks) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"plain text and a tab", "a tab:\there", "a tab:\there"},
        {"escape, bell, carriage return, DEL", "\x1b]52;c;eA==\x07\r\x7f", "?]52;c;eA==???"},
        {"raw C1: CSI, OSC, DCS, ST",
         "\x9b"
         "6n \x9d"
         "0;t \x90 \x9c",
         "?6n ?0;t ? ?"},
        {"the UTF-8 form of C1: CSI, OSC, NEL",
         "\xc2\x9b"
         "6n \xc2\x9d \xc2\x85",
         "?6n ? ?"},
        {"characters past C1 pass whole, whatever bytes continue them",
         "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xc4\x9b \xd0\x90 \xf0\x9f\x98\x80",
         "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xc4\x9b \xd0\x90 \xf0\x9f\x98\x80"},
        {"the last C1 control and the first character past it", "\xc2\x9f\xc2\xa0",
         "?\xc2\xa0"},
        {"a lone continuation, an overlong form, a surrogate", "\xbf \xc0\xaf \xed\xa0\x80",
         "? ?? ???"},
        {"a lead byte cut short by an ASCII byte",
         "\xe2\x82"
         "x",
         "?x"},
        {"a lead byte at the end", "ok \xe2", "ok ?"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HelperOutputRelay::harmless(c.bytes.data(), c.bytes.size()), c.shown) << c.what;
        EXPECT_EQ(relayed({c.bytes + "\n"}), "tool[helper]: " + c.shown + "\n") << c.what;
    }
    // No byte of any value comes through as a control.
    std::string every;
    for (int byte = 0; byte < 256; ++byte) {
        every += char(byte);
        every += char(0xC2);
        every += char(byte);
        every += char(0xC4);
        every += char(byte);
        every += "\xe2\x82";
        every += char(byte);
    }
    EXPECT_EQ(firstControl(relayed({every})), std::string::npos);
}

// The helper's lines come out whole and marked however its writes cut them (mid-line, mid
// character); a line it writes as the relay's own, or as another mark, is marked as well, so
// that only the relay's own lines begin with the name alone.
TEST(HelperOutputRelay, EveryLineIsMarkedAndWholeSoThatNoneIsForged) {
    const std::string out =
        relayed({"first ha", "lf\nsecond \xc3", "\xa9t\xc3\xa9\n", "tool: 12 more bytes dropped\n",
                 "tool[helper]: a mark of its own\nno end"});
    EXPECT_EQ(out,
              "tool[helper]: first half\n"
              "tool[helper]: second \xc3\xa9t\xc3\xa9\n"
              "tool[helper]: tool: 12 more bytes dropped\n"
              "tool[helper]: tool[helper]: a mark of its own\n"
              "tool[helper]: no end\n");
}

// A line longer than the longest passed is cut, and every piece is marked.
TEST(HelperOutputRelay, ALongLineIsCutIntoMarkedPieces) {
    const std::size_t longest = HelperOutputRelay::kLongestLine;
    const std::string line(2 * longest + 10, 'x');
    const std::vector<std::string> lines = linesOf(relayed({line + "\nafter\n"}));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "tool[helper]: " + std::string(longest, 'x'));
    EXPECT_EQ(lines[1], "tool[helper]: " + std::string(longest, 'x'));
    EXPECT_EQ(lines[2], "tool[helper]: " + std::string(10, 'x'));
    EXPECT_EQ(lines[3], "tool[helper]: after");
}

// A flood is passed up to the most bytes, marks included, in whole lines; then one line of the
// relay's own says how many of the helper's bytes were dropped.
TEST(HelperOutputRelay, AFloodIsCutAtTheMostBytesAndCounted) {
    const std::string line = std::string(99, '.') + "\n";
    const std::size_t lines = 3 * HelperOutputRelay::kMostBytes / line.size();
    std::vector<std::string> writes(lines / 100, std::string());
    for (std::string& write : writes) {
        for (int i = 0; i < 100; ++i) {
            write += line;
        }
    }
    const std::string out = relayed(writes);
    const std::string marked = "tool[helper]: " + line;
    const std::size_t passed = HelperOutputRelay::kMostBytes / marked.size();
    const std::string dropped =
        "tool: " + std::to_string((writes.size() * 100 - passed) * line.size()) +
        " more bytes dropped\n";
    EXPECT_EQ(out.size(), passed * marked.size() + dropped.size());
    EXPECT_EQ(out.substr(out.size() - dropped.size()), dropped);
    EXPECT_EQ(out.substr(0, marked.size()), marked);
}

}  // namespace
