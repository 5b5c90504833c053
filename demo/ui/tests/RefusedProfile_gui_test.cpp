// A settings file that demo cannot read (here, one over 1 MiB) is kept aside byte for byte,
// the user is told once, the defaults are used, and the settings written at exit go to a fresh
// demo.ini; an earlier kept file is never replaced.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "demo/ui/tests/support/DemoTestApp.h"
#include "platform/ui/IniProfile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "demo/tests/support/SyntheticScan.h"

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A profile a user might have grown past the limit: real settings, then a long tail.
std::string oversizeProfile(char filler) {
    std::string text = "[Options]\nJpegQuality=55\n[Recent File List]\n";
    for (int i = 0; text.size() <= (size_t(1) << 20); ++i)
        text += "File" + std::to_string(i) + "=/home/user/" + std::string(60, filler) + ".tif\n";
    return text;
}

TEST(RefusedProfile, AnOversizeProfileIsKeptAsideAndTheDefaultsAreUsed) {
    synthetic::TempFolder temp("demo_refused_profile");
    const fs::path ini = temp.path() / "demo.ini";
    const fs::path kept = temp.path() / "demo.ini.refused";
    const fs::path keptAgain = temp.path() / "demo.ini.refused-2";
    const std::string first = oversizeProfile('a');
    std::ofstream(ini, std::ios::binary) << first;

    ScriptedDialogs dialogs;
    {
        ::testing::internal::CaptureStderr();
        DemoTestApp app(temp.path());
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(app.app().jpegQuality, 90) << "the defaults, not the refused file's 55";
        ASSERT_EQ(dialogs.messageTexts().size(), 1) << "the user is told once";
        const std::string shown = dialogs.messageTexts().front().toStdString();
        EXPECT_THAT(shown, ::testing::HasSubstr(kept.string()));
        EXPECT_THAT(shown, ::testing::HasSubstr("larger than 1 MiB"));
        EXPECT_THAT(said, ::testing::HasSubstr(kept.string()));
        EXPECT_FALSE(fs::exists(ini));
        app.shutDown();
    }
    EXPECT_EQ(contents(kept), first) << "kept byte for byte";
    IniProfile fresh(ini);
    ASSERT_TRUE(fresh.load()) << "exit wrote a fresh profile";
    EXPECT_EQ(fresh.getInt("Options", "JpegQuality", -1), 90);
    EXPECT_LT(fs::file_size(ini), 4096u);

    // A second refused profile takes the next name; the first one kept stays as it was.
    const std::string second = oversizeProfile('b');
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << second;
    dialogs.clear();
    {
        ::testing::internal::CaptureStderr();
        DemoTestApp app(temp.path());
        ::testing::internal::GetCapturedStderr();
        ASSERT_EQ(dialogs.messageTexts().size(), 1);
        EXPECT_THAT(dialogs.messageTexts().front().toStdString(),
                    ::testing::HasSubstr(keptAgain.string()));
        app.shutDown();
    }
    EXPECT_EQ(contents(kept), first);
    EXPECT_EQ(contents(keptAgain), second);
    EXPECT_TRUE(IniProfile(ini).load());
}

TEST(RefusedProfile, AReadableProfileSaysNothing) {
    synthetic::TempFolder temp("demo_read_profile");
    std::ofstream(temp.path() / "demo.ini") << "[Options]\nJpegQuality=55\n";
    ScriptedDialogs dialogs;
    DemoTestApp app(temp.path());
    EXPECT_EQ(app.app().jpegQuality, 55);
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
    EXPECT_FALSE(fs::exists(temp.path() / "demo.ini.refused"));
}

}  // namespace
