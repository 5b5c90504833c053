/*
 * Tests the table of image file types against the filter lists of the open and save dialogs. It
 * checks the mapping between format ids and filter positions, the lookups by id and by extension,
 * and how PromptForFileName uses both. File requests go to ScriptedDialogs, which records each
 * request and answers it with a queued path and filter.
 */
#include <gtest/gtest.h>

#include "demo/ui/document/CDemoDoc.h"
#include "demo/ui/framework/FileDialogs.h"
#include "demo/ui/framework/ImageFileTypeTable.h"
#include "platform/ui/ScriptedDialogs.h"

namespace {

TEST(ImageFileTypes, ListsAndPositions) {
    auto open = BuildFilterString(true);
    auto save = BuildFilterString(false);
    // The open list has 17 entries, with "Supported files" first. The save list has 16, lacking
    // the WMF EMF row that type 10, which cannot be written, would take.
    ASSERT_EQ(open.size(), 17u);
    ASSERT_EQ(save.size(), 16u);
    EXPECT_EQ(open[0].first, "Supported files");
    for (const auto& row : save)
        EXPECT_NE(row.first, "WMF EMF files");
    for (bool list : {true, false}) {
        EXPECT_EQ(FilterIndexFromType(16, list), 7) << "NBX files right after TIF";
        EXPECT_EQ((list ? open : save)[7].first, "NBX files");
        // Index 0, "Supported files", maps to no type, and so does any index past the end.
        EXPECT_EQ(TypeFromFilterIndex(0, list), -1);
        EXPECT_EQ(TypeFromFilterIndex(7, list), 16);
        EXPECT_EQ(TypeFromFilterIndex(99, list), -1);
    }
    EXPECT_EQ(FilterIndexFromType(10, false), -1);
    // Index 16 is the last of the 17 open entries.
    EXPECT_EQ(TypeFromFilterIndex(16, true), 14) << "RAS before PNM";
}

TEST(ImageFileTypes, LookupsByFormatId) {
    EXPECT_EQ(TypeDescription(6), "TIF files");
    EXPECT_EQ(TypeDescription(0), "");
    EXPECT_EQ(TypeExtensions(3), "*.jpg;*.jpeg");
    EXPECT_EQ(CanWriteType(10), 0);
    EXPECT_EQ(CanWriteType(16), 1);
    EXPECT_EQ(CanWriteType(42), 0);
    const std::pair<int, const char*> defaults[] = {{-1, "nbx"}, {3, "jpg"}, {9, "wbm"},
                                                    {11, "j2k"}, {0, ""},    {42, ""}};
    for (auto [id, extension] : defaults)
        EXPECT_EQ(DefaultExtensionForType(id), extension) << id;
}

TEST(ImageFileTypes, ExtensionsToTypes) {
    const std::pair<const char*, int> cases[] = {
        {"bmp", 1},  {"GIF", 2},  {"Jpeg", 3}, {"png", 4},  {"ico", 5},  {"tiff", 6}, {"tga", 7},
        {"pcx", 8},  {"wbmp", 9}, {"emf", 10}, {"j2k", 11}, {"j2c", 12}, {"pgx", 13}, {"ppm", 14},
        {"ras", 15}, {"NBX", 16}, {"cur", 0},  {"wbm", 0},  {"", 0}};
    for (auto [extension, type] : cases)
        EXPECT_EQ(CDemoDoc::TypeFromExtension(extension), type) << extension;
    // Only the text after the last dot of the file name counts; dots in folder names are ignored.
    EXPECT_EQ(CDemoDoc::GetFileExtension("/a.b/c.tar.gz"), "gz");
    EXPECT_EQ(CDemoDoc::GetFileExtension("/a/noext"), "");
}

TEST(ImageFileTypes, PromptStartsAtTheTypeAndReturnsTheChosenOne) {
    ScriptedDialogs scripted;
    struct Case {
        bool open;
        int startType;
        int expectedFilter;
        const char* suffix;
        int chosenFilter;
        int returnedType;
    };
    const Case cases[] = {
        {true, -1, 0, "nbx", 7, 16},   // Open starts at "Supported files"; NBX chosen
        {false, 0, 0, "", 0, -1},      // unknown type: first entry, no extension; Supported → -1
        {false, 9, 10, "wbm", 10, 9},  // WBMP
        {false, 3, 3, "jpg", 6, 6},    // JPEG start, TIF chosen
    };
    for (const Case& c : cases) {
        // Each case starts from an empty record and queues exactly one answer, so
        // fileRequests()[0] is this case's request.
        scripted.clear();
        scripted.queueFile("/tmp/x", c.chosenFilter);
        QString path;
        int type = c.startType;
        ASSERT_TRUE(PromptForFileName(nullptr, path, c.open, &type, true));
        ASSERT_EQ(scripted.fileRequests().size(), 1u);
        const FileDialogRequest& request = scripted.fileRequests()[0];
        EXPECT_EQ(request.caption, c.open ? "Open image file" : "Save image file");
        EXPECT_EQ(request.selectedFilter, c.expectedFilter);
        EXPECT_EQ(request.defaultSuffix, c.suffix);
        EXPECT_EQ(request.filters.size(), c.open ? 17 : 16);
        EXPECT_EQ(type, c.returnedType);
        EXPECT_EQ(path, "/tmp/x");
    }
    // Each filter is its description followed by its extensions in parentheses.
    EXPECT_EQ(scripted.fileRequests()[0].filters[7], "NBX files (*.nbx)");
}

// With no queued file the request counts as cancelled, and type keeps its value 4.
TEST(ImageFileTypes, CancelKeepsTheType) {
    ScriptedDialogs scripted;
    QString path;
    int type = 4;
    EXPECT_FALSE(PromptForFileName(nullptr, path, false, &type, true));
    EXPECT_EQ(type, 4);
}

}  // namespace
