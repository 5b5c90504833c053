// The ".tmp" reload copies of a raw scan: written whole into the scan folder whatever stands at
// their names, read back only when whole, and never left behind by a decode that stops after
// writing one. Run under the sanitizer build as well.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "demo/rawscan/KitImageNBX.h"
#include "demo/rawscan/RawAlignment.h"
#include "demo/rawscan/RawScanLoad.h"
#include "demo/rawscan/ReloadCopyHolds.h"
#include "demo/tests/support/SyntheticScan.h"
#include "platform/files/ReplacingFile.h"

namespace fs = std::filesystem;
using synthetic::Picture;

namespace {

class RawScanReloadCopyTest : public ::testing::Test {
  protected:
    // A 6 x 4 scan with infrared and calibration; its halves differ in every sample.
    void SetUp() override {
        vis_ = Picture(6, 4, 3);
        ir_ = Picture(6, 4, 1, 9000);
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 6; ++x) {
                for (int32_t c = 0; c < 3; ++c) {
                    vis_.at(x, y, c) = static_cast<uint16_t>(1000 + 100 * x + 10 * y + c);
                }
                ir_.at(x, y) = static_cast<uint16_t>(9000 + 50 * x + 5 * y);
            }
        }
        cal_ = Picture(6, 4, 1, 9000);
        scans_ = temp_.path() / "scans";
        files_ = synthetic::writeScan({scans_, "Roll7_", 1, 500, false, &vis_, &ir_, &cal_});
    }
    void TearDown() override { setReplacingFileNames({}); }

    static RawScanState decode(const fs::path& txt) {
        RawScanState s;
        s.fileName = txt.string();
        decodeRawScan(s, {});
        return s;
    }
    static std::string bytesOf(const RawScanState& s) {
        return std::string(reinterpret_cast<const char*>(s.samples.get()), size_t(s.bufferBytes));
    }
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(files_.folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The scanner's files and the two reload copies: nothing else, no temporary left over.
    static std::vector<std::string> scanFolderWithCopies() {
        return {"Cal.raw", "ir.raw", "ir.tmp", "ir.txt", "vs.raw", "vs.tmp", "vs.txt"};
    }

    synthetic::TempFolder temp_{"reloadcopy"};
    fs::path scans_;
    Picture vis_, ir_, cal_;
    synthetic::ScanFiles files_;
};

TEST_F(RawScanReloadCopyTest, LinksPlantedAtTheCopyNamesAreReplacedNotWrittenThrough) {
    // Both names lead to one file outside the scan folder.
    const fs::path outside = temp_.path() / "outside.bin";
    synthetic::writeFile(outside, "not the scan's to overwrite");
    fs::create_symlink(outside, files_.folder / "vs.tmp");
    fs::create_symlink(fs::relative(outside, files_.folder), files_.folder / "ir.tmp");
    RawScanState ir = decode(files_.infraredTxt);
    RawScanState vis = decode(files_.visibleTxt);

    EXPECT_EQ(synthetic::readFile(outside), "not the scan's to overwrite");
    for (const char* name : {"vs.tmp", "ir.tmp"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(files_.folder / name))) << name;
    }
    EXPECT_EQ(synthetic::readFile(files_.folder / "vs.tmp"), bytesOf(vis));
    EXPECT_EQ(synthetic::readFile(files_.folder / "ir.tmp"), bytesOf(ir));
    EXPECT_EQ(folderEntries(), scanFolderWithCopies());

    // "Defaults" with no shift starts again from the copies: each half gets its own samples.
    const std::string irLoaded = bytesOf(ir), visLoaded = bytesOf(vis);
    ir.shifts = {};
    vis.shifts = {};
    restartAndAlign(ir, vis, {});
    restartAndAlign(vis, ir, {});
    EXPECT_EQ(bytesOf(vis), visLoaded);
    // Infrared is scaled by 115/116: its first row is the loaded first row.
    EXPECT_EQ(bytesOf(ir).substr(0, 12), irLoaded.substr(0, 12));
}

TEST_F(RawScanReloadCopyTest, AFifoAtTheCopyNameIsReplacedWithoutWaiting) {
    ASSERT_EQ(mkfifo((files_.folder / "vs.tmp").c_str(), 0644), 0);
    alarm(20);  // a writer that opens the FIFO would wait for a reader for ever
    const RawScanState vis = decode(files_.visibleTxt);
    alarm(0);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(files_.folder / "vs.tmp")));
    EXPECT_EQ(synthetic::readFile(files_.folder / "vs.tmp"), bytesOf(vis));
}

TEST_F(RawScanReloadCopyTest, AFolderAtTheCopyNameIsRefusedWithAMessage) {
    fs::create_directory(files_.folder / "vs.tmp");
    RawScanState s;
    s.fileName = files_.visibleTxt.string();
    try {
        decodeRawScan(s, {});
        FAIL() << "a folder at the copy's name was taken";
    } catch (const RawScanError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "cannot write " + (files_.folder / "vs.tmp").string() + ": it is a folder");
    }
    EXPECT_TRUE(fs::is_directory(files_.folder / "vs.tmp"));
    EXPECT_EQ(folderEntries(),
              (std::vector<std::string>{"Cal.raw", "ir.raw", "ir.txt", "vs.raw", "vs.tmp",
                                        "vs.txt"}));
}

// A copy cut short between loading and "Defaults" makes the scan damaged: the restart refuses
// it and leaves the picture as it was, never filled up with zeros.
TEST_F(RawScanReloadCopyTest, ACopyCutShortBeforeDefaultsIsADamagedScan) {
    // The scan has 6 scanner lines: 24 bytes each for the visible pass, 8 for the infrared.
    struct Case {
        const char* name;
        bool infrared;
        size_t keep;  // bytes left in the copy
        int held;     // whole scanner lines those bytes hold
    };
    const Case cases[] = {
        {"visible, half", false, 24 * 3, 3},
        {"visible, one byte short", false, 24 * 6 - 1, 5},
        {"visible, empty", false, 0, 0},
        {"infrared, two lines and a half", true, 8 * 2 + 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        RawScanState ir = decode(files_.infraredTxt);
        RawScanState vis = decode(files_.visibleTxt);
        RawScanState& cut = c.infrared ? ir : vis;
        const fs::path copy = cut.stemPath + ".tmp";
        fs::resize_file(copy, c.keep);
        const std::string before = bytesOf(cut);
        try {
            restartAndAlign(cut, c.infrared ? vis : ir, {});
            FAIL() << "a short copy was taken";
        } catch (const RawScanError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Damaged scan: " + copy.string() + " holds " + std::to_string(c.held) +
                          " of the 6 lines its description gives");
            EXPECT_TRUE(isDamagedRawScanText(error.what()));
        }
        EXPECT_EQ(bytesOf(cut), before);
        EXPECT_EQ(cut.width, 6);
        EXPECT_EQ(cut.height, 4);
    }
}

// A decode stopped after its copy was written (the escape is set while the copy is written, so
// the 8-bit view stops) leaves no copy; a copy that stood there before stays for its holder, and
// so does a new one that another open of the same scan holds while both run.
TEST_F(RawScanReloadCopyTest, ADecodeStoppedAfterWritingItsCopyRemovesIt) {
    KitImageNBX::Register();
    const struct {
        const char* name;
        bool copyBefore;
        bool heldElsewhere;
    } cases[] = {
        {"no copy was there", false, false},
        {"a copy was there", true, false},
        {"another open holds the copy", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path copy = files_.folder / "vs.tmp";
        if (c.copyBefore) {
            synthetic::writeFile(copy, "an earlier open's copy");
        }
        if (c.heldElsewhere) {
            holdRawScanReloadCopy(copy.string());
        }
        KitImage image{uint32_t(KIT_FORMAT_NBX)};
        image.GetRawScan().fileName = files_.visibleTxt.string();
        std::atomic<int> written{0};
        setReplacingFileNames([&](const std::string& target, int attempt) {
            image.SetEscape(1);
            ++written;
            return target + ".part-test" + std::to_string(attempt);
        });
        EXPECT_FALSE(nbxDecode(image));
        setReplacingFileNames({});
        EXPECT_EQ(std::string(image.GetLastError()), "Cancelled");
        EXPECT_GT(written.load(), 0) << "the copy was written before the stop";
        EXPECT_EQ(fs::exists(copy), c.copyBefore || c.heldElsewhere);
        if (c.heldElsewhere) {
            releaseRawScanReloadCopy(copy.string());  // the last holder removes it
        }
        fs::remove(copy);
    }
}

}  // namespace
