/*
 * Checks the profile through setText and lines() without files, then through real files under the
 * temporary folder: a round trip, a save that cannot create its folder, and keepAside with a
 * refused file, a FIFO and a link at the profile's name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ui/IniProfile.h"

namespace {

// Joins the lines as save writes them, each ending with LF.
std::string text(const IniProfile& profile) {
    std::string all;
    for (const auto& line : profile.lines())
        all += line + "\n";
    return all;
}

TEST(IniProfile, NamesIgnoreCaseValuesStayRaw) {
    IniProfile profile;
    profile.setText(
        "; settings\r\n[TextTool]\r\nLFFACENAME = Deja Vu\\Sans \r\n[screen]\nleft=-40x\n");
    // The CRLF ends are gone and the trailing blank is trimmed, while the backslash and the inner
    // space stay.
    EXPECT_EQ(profile.getString("texttool", "lfFaceName", "Arial"), "Deja Vu\\Sans");
    EXPECT_EQ(profile.getInt("Screen", "Left", 0), -40);
    // top is absent from [screen], so the fallback 7 comes back.
    EXPECT_EQ(profile.getInt("Screen", "top", 7), 7);
    EXPECT_EQ(profile.getString("Other", "lfFaceName", "none"), "none");
}

TEST(IniProfile, IntegersTakeTheLeadingNumber) {
    IniProfile profile;
    profile.setText("[a]\nx=abc\ny=+12\nz=99999999999\n");
    // x exists but has no digits, so the result is 0 rather than 5.
    EXPECT_EQ(profile.getInt("a", "x", 5), 0);
    EXPECT_EQ(profile.getInt("a", "y", 5), 12);
    // The value is over the int range and is clamped to the largest int.
    EXPECT_EQ(profile.getInt("a", "z", 5), 2147483647);
}

TEST(IniProfile, WritesKeepCommentsAndPlaceKeysInTheirSection) {
    IniProfile profile;
    profile.setText("# mine\n[Screen]\nLeft=1\n\n[Options]\n; quality\nJpegQuality=80\n");
    profile.writeInt("screen", "left", 5);
    profile.writeInt("Screen", "top", 6);
    profile.writeInt("Options", "JpegQuality", 75);
    profile.writeString("TextTool", "lfFaceName", "C:\\Fonts\\a");
    // left finds Left and keeps its spelling; top goes after Left and before the blank line;
    // TextTool is a new section and goes at the end.
    EXPECT_EQ(text(profile),
              "# mine\n[Screen]\nLeft=5\ntop=6\n\n[Options]\n; quality\nJpegQuality=75\n"
              "[TextTool]\nlfFaceName=C:\\Fonts\\a\n");
}

TEST(IniProfile, AValueWithALineBreakIsNotWritten) {
    IniProfile profile;
    profile.setText("[Recent File List]\nFile1=/a.png\n");
    EXPECT_FALSE(profile.writeString("Recent File List", "File1", "/b\n[Screen]\nmaximized=1.png"));
    EXPECT_FALSE(profile.writeString("Recent File List", "File2", "/c\r.png"));
    // Neither the replacement nor the new key is written, and no [Screen] section appears.
    EXPECT_EQ(text(profile), "[Recent File List]\nFile1=/a.png\n");
    EXPECT_FALSE(profile.hasKey("Screen", "maximized"));
}

TEST(IniProfile, SaveAndLoadRoundTrip) {
    auto dir = std::filesystem::temp_directory_path() / "iniprofile_test";
    std::filesystem::remove_all(dir);
    IniProfile profile(dir / "sub" / "demo.ini");
    // The folder does not exist yet, so the missing file loads as an empty profile and load
    // returns true.
    ASSERT_TRUE(profile.load());
    EXPECT_TRUE(profile.lines().empty());
    profile.writeInt("Screen", "maximized", 1);
    std::string error;
    // save creates the missing sub folder.
    ASSERT_TRUE(profile.save(&error)) << error;
    IniProfile again(dir / "sub" / "demo.ini");
    ASSERT_TRUE(again.load());
    EXPECT_EQ(again.getInt("SCREEN", "MAXIMIZED", 0), 1);
    // No demo.ini.part is left beside the profile after the save.
    EXPECT_FALSE(std::filesystem::exists(dir / "sub" / "demo.ini.part"));
    std::filesystem::remove_all(dir);
}

TEST(IniProfile, SaveIntoAFileInPlaceOfAFolderFailsAndSaysWhy) {
    auto dir = std::filesystem::temp_directory_path() / "iniprofile_block";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // A regular file named "file" stands where the profile's folder would be, so neither the
    // folder nor the profile can be made.
    std::ofstream(dir / "file") << "x";
    IniProfile profile(dir / "file" / "demo.ini");
    std::string error;
    EXPECT_FALSE(profile.save(&error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// An empty folder of its own for this process under the temporary folder.
std::filesystem::path emptyFolder(const std::string& prefix) {
    // The process id in the name keeps test programs that run at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / (prefix + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(IniProfile, ARefusedProfileIsKeptAsideUnderAFreeName) {
    namespace fs = std::filesystem;
    const fs::path dir = emptyFolder("iniprofile_aside_");
    const fs::path path = dir / "demo.ini";
    auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // What was kept before under the first names is never replaced.
    std::ofstream(dir / "demo.ini.refused") << "kept first";
    std::ofstream(dir / "demo.ini.refused-2") << "kept second";
    // The file holds more than 1 << 20 bytes, so load refuses it.
    const std::string big = "[Options]\r\nJpegQuality=55\r\n" + std::string(1 << 20, ';');
    std::ofstream(path, std::ios::binary) << big;

    IniProfile profile(path);
    std::string why;
    EXPECT_FALSE(profile.load(&why));
    EXPECT_EQ(why, "larger than 1 MiB");
    std::string error;
    // refused and refused-2 are taken, so the third name is used.
    EXPECT_EQ(profile.keepAside(&error), dir / "demo.ini.refused-3") << error;
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(read(dir / "demo.ini.refused-3"), big) << "byte for byte";
    EXPECT_EQ(read(dir / "demo.ini.refused"), "kept first");
    EXPECT_EQ(read(dir / "demo.ini.refused-2"), "kept second");

    // Nothing to move: an empty path and the reason.
    EXPECT_EQ(profile.keepAside(&error), fs::path());
    EXPECT_FALSE(error.empty());
    fs::remove_all(dir);
}

TEST(IniProfile, AFifoOrALinkAtTheNameIsMovedAsItStands) {
    namespace fs = std::filesystem;
    const fs::path dir = emptyFolder("iniprofile_odd_");
    const fs::path path = dir / "demo.ini";
    const fs::path target = dir / "elsewhere.ini";
    // The link target further on is one byte over 1 << 20.
    std::ofstream(target, std::ios::binary) << std::string((1 << 20) + 1, ';');

    // A FIFO is neither opened for reading (which would wait) nor written through.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    IniProfile fifo(path);
    std::string why;
    EXPECT_FALSE(fifo.load(&why));
    EXPECT_EQ(why, "not a regular file");
    // The rename moves the FIFO itself, as symlink_status confirms.
    EXPECT_EQ(fifo.keepAside(), dir / "demo.ini.refused");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir / "demo.ini.refused")));

    // A link to an oversize file: the link is moved, the file it names stays as it was.
    fs::create_symlink(target, path);
    IniProfile linked(path);
    EXPECT_FALSE(linked.load(&why));
    EXPECT_EQ(why, "larger than 1 MiB");
    // refused now holds the FIFO, so the next free name is -2.
    EXPECT_EQ(linked.keepAside(), dir / "demo.ini.refused-2");
    EXPECT_TRUE(fs::is_symlink(dir / "demo.ini.refused-2"));
    EXPECT_EQ(fs::read_symlink(dir / "demo.ini.refused-2"), target);
    // load followed the link to read the target, but keepAside moved only the link.
    EXPECT_EQ(fs::file_size(target), (1u << 20) + 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    fs::remove_all(dir);
}

TEST(IniProfile, DefaultPathFollowsXdgConfigHome) {
    setenv("XDG_CONFIG_HOME", "/tmp/xdgtest", 1);
    EXPECT_EQ(IniProfile::defaultPath("demo.ini"), std::filesystem::path("/tmp/xdgtest/demo.ini"));
    unsetenv("XDG_CONFIG_HOME");
    // HOME counts only once XDG_CONFIG_HOME is unset.
    setenv("HOME", "/home/u", 1);
    EXPECT_EQ(IniProfile::defaultPath("demo.ini"),
              std::filesystem::path("/home/u/.config/demo.ini"));
}

}  // namespace
