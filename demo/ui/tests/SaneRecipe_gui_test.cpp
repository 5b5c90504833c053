// The README's recipe for SANE's test backend, followed as written: its shell lines are run
// in a fresh home folder, demo is started with the SANE_CONFIG_DIR they give, and Acquire with
// the backend's start values gives the picture scanimage gives for the same configuration.
#include <gtest/gtest.h>

#include <QMdiSubWindow>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "demo/tests/support/SyntheticScan.h"
#include "demo/ui/acquire/ImageAcquisition.h"
#include "demo/ui/app/CMainFrame.h"
#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/document/CDemoView.h"
#include "demo/ui/framework/CommandIds.h"
#include "demo/ui/tests/support/DemoTestApp.h"
#include "platform/acquire/testing/KeepSaneTestBackend.h"
#include "platform/acquire/testing/ScanimageOutput.h"
#include "platform/ui/ScriptedDialogs.h"

namespace fs = std::filesystem;

namespace {

// The lines of the README's one "```sh" block that sets SANE_CONFIG_DIR.
std::vector<std::string> readmeSaneRecipe() {
    std::ifstream readme(fs::path(SUITE_TEST_SOURCE_DIR) / ".." / ".." / ".." / "README.md");
    std::vector<std::vector<std::string>> blocks;
    std::string line;
    bool inBlock = false;
    while (std::getline(readme, line)) {
        if (!inBlock && line == "```sh") {
            inBlock = true;
            blocks.emplace_back();
        } else if (inBlock && line == "```") {
            inBlock = false;
        } else if (inBlock) {
            blocks.back().push_back(line);
        }
    }
    std::vector<std::string> recipe;
    for (const auto& block : blocks)
        for (const std::string& l : block)
            if (l.rfind("SANE_CONFIG_DIR=", 0) == 0 && recipe.empty())
                recipe = block;
    return recipe;
}

// Follows the recipe before any test runs: SANE reads its configuration folder once per
// process, so the whole program runs with the folder the recipe gives.
class SaneRecipe : public ::testing::Environment {
  public:
    void SetUp() override {
        keepSaneTestBackend();
        recipe = readmeSaneRecipe();
        if (recipe.empty())
            return;
        // The last line starts demo with the folder; the lines before it make the folder.
        start = recipe.back();
        const size_t blank = start.find(' ');
        std::ostringstream script;
        for (size_t i = 0; i + 1 < recipe.size(); ++i)
            script << recipe[i] << "\n";
        script << start.substr(0, blank) << "\nprintf '%s' \"$SANE_CONFIG_DIR\"\n";
        const fs::path home = temp.path() / "home";
        fs::create_directories(home);
        const fs::path scriptFile = temp.path() / "recipe.sh";
        std::ofstream(scriptFile) << script.str();
        folder =
            commandOutput({"env", "HOME=" + home.string(), "/bin/sh", "-e", scriptFile.string()},
                          runprogram::Errors::Kept);
        ::setenv("SANE_CONFIG_DIR", folder.c_str(), 1);
    }

    synthetic::TempFolder temp{"demo_sane_recipe"};
    std::vector<std::string> recipe;
    std::string start;   // the line that starts demo
    std::string folder;  // SANE_CONFIG_DIR as that line sets it
};
auto* const kRecipe = static_cast<SaneRecipe*>(::testing::AddGlobalTestEnvironment(new SaneRecipe));

class SaneRecipeTest : public ::testing::Test {
  protected:
    synthetic::TempFolder temp_{"demo_sane_recipe_test"};
    ScriptedDialogs dialogs_;
};

}  // namespace

TEST_F(SaneRecipeTest, TheReadmeRecipeGivesTheTestBackendsPicture) {
    ASSERT_FALSE(kRecipe->recipe.empty()) << "no sh block setting SANE_CONFIG_DIR in README.md";
    ASSERT_EQ(kRecipe->start.rfind("SANE_CONFIG_DIR=", 0), 0u) << kRecipe->start;
    ASSERT_NE(kRecipe->start.find(" scripts/run demo"), std::string::npos) << kRecipe->start;
    ASSERT_FALSE(kRecipe->folder.empty());
    const std::string folder = kRecipe->folder.substr(0, kRecipe->folder.find(':'));
    ASSERT_TRUE(fs::is_directory(folder)) << kRecipe->folder;
    EXPECT_EQ(std::getenv("SANE_CONFIG_DIR"), kRecipe->folder);

    DemoTestApp app(temp_.path());
    ASSERT_TRUE(app.frame().acquisition()->available());
    ASSERT_TRUE(app.frame().acquisition()->extraOptions.empty()) << "the backend's start values";
    app.frame().runCommand(nullptr, ID_IMAGE_ACQUIRE);
    ASSERT_TRUE(waitUntil([&] { return !app.frame().acquisition()->running(); }, 30000));
    pumpEvents();
    CDemoDoc* doc = app.findByTitle("Acquired Image 1");
    ASSERT_NE(doc, nullptr) << dialogs_.messageTexts().join("|").toStdString();
    ASSERT_TRUE(doc->HasImage());
    EXPECT_TRUE(dialogs_.messageTexts().isEmpty());

    // What scanimage writes with the same configuration, at the colour mode and depth demo
    // asks for: 80 x 100 mm at the backend's 50 dpi (not the 1 x 1 picture of a backend
    // without its test.conf, which starts at 0.00076 dpi).
    const Pnm expected = readPnm(runScanimage("--mode Color --depth 8"));
    EXPECT_EQ(expected.width, 157);
    EXPECT_EQ(expected.height, 196);
    EXPECT_EQ(int(doc->image->GetWidth()), expected.width);
    EXPECT_EQ(int(doc->image->GetHeight()), expected.height);
    EXPECT_EQ(doc->image->GetBpp(), 24u);
    bool same = expected.channels == 3;
    for (int y = 0; same && y < expected.height; ++y)
        for (int x = 0; same && x < expected.width; ++x) {
            const KitRGBQuad c = doc->image->GetPixelColor(x, doc->image->GetHeight() - 1 - y);
            const uint8_t* want = &expected.pixels[size_t((y * expected.width + x) * 3)];
            same = c.red == want[0] && c.green == want[1] && c.blue == want[2];
        }
    EXPECT_TRUE(same) << "the pixels scanimage writes";

    pumpEvents(50);
    EXPECT_TRUE(app.frame().grab().save(
        QString::fromStdString((artefactsFolder() / "sane_recipe_acquired.png").string())));
}
