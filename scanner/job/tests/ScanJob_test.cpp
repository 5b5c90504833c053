/*
 * Runs whole scan jobs against the emulated scanner of EmulatedScanFixture and checks three things
 * it records: the commands sent (told apart by their first CDB byte), the progress messages posted
 * to a RecordingTarget, and the files left on disk. Tests that take an infrared pass call
 * calibrate first so a calibration scan exists to copy. Where progress is checked, a NotifyOnlyJob
 * is started and joined before fsRunScanJob gets it as the job to notify. Pass contents are
 * compared with bytes rebuilt by a separate ScanStream of the same frame, and READs are grouped
 * per SCAN to check block sizes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "scanner/job/tests/support/EmulatedScanFixture.h"
#include "scanner/job/tests/support/PythonCheck.h"
#include "scanner/RawScanFiles.h"
#include "platform/scsi/emulator/ScanStream.h"

namespace fs = std::filesystem;

namespace {

// Opcodes compared with cdb[0] of the recorded commands; kLamp and kLed commands also carry their
// setting in cdb or in their first data byte.
constexpr uint8_t kRead = 0x28, kScan = 0x1B, kMove = 0xE6, kLamp = 0xE7, kLed = 0xF3;

// What the emulator delivers for a whole pass of holder frame `frame` at 500 dpi.
std::string expectedPass(int frame, scsi::Lighting lighting) {
    // The 4000 x 5904 extent taken at 500 dpi, with scanGeometry's base of 4000, gives 738 lines
    // (5904 * 500 / 4000) of 500 pixels, the sizes the job's vs.txt and ir.txt record.
    scsi::ScanWindow window{500,
                            500,
                            0,
                            0,
                            4000,
                            5904,
                            static_cast<uint8_t>(lighting == scsi::Lighting::Visible ? 5 : 2),
                            14};
    scsi::ScanStream stream(scsi::FilmScene(scsi::SceneContent::Film, frame), lighting,
                            scsi::scanGeometry(window, 4000));
    // The buffer is sized to the whole pass, so a single read fills it.
    std::string bytes(stream.totalBytes(), '\0');
    stream.read(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    return bytes;
}

// READ commands between each SCAN and the next.
std::vector<int> readsPerScan(const std::vector<scsi::RecordedCommand>& commands) {
    // A READ before the first SCAN opens no counter and is not counted; each SCAN starts a new one
    // at zero.
    std::vector<int> counts;
    for (const auto& c : commands) {
        if (c.cdb[0] == kScan)
            counts.push_back(0);
        if (c.cdb[0] == kRead && !counts.empty())
            ++counts.back();
    }
    return counts;
}

using ScanJobTest = EmulatedScanFixture;

TEST_F(ScanJobTest, FramesTwoAndFiveWithInfrared) {
    calibrate(500);
    // An old descriptor 4 and an old frame folder 7 without its descriptor: numbering goes on at 8.
    const fs::path prefixFolder = out_ / "Img" / "Roll7_";
    fs::create_directories(prefixFolder / "Roll7_7");
    std::ofstream(prefixFolder / "Roll7_4.nbx") << "2\n";
    RecordingTarget target;
    NotifyOnlyJob job;
    ASSERT_TRUE(job.Start(&target, WM_SCAN_PROGRESS));
    job.Join();

    ScanJobReport report;
    EXPECT_EQ(fsRunScanJob(parameters({0, 1, 0, 0, 1, 0}, true), &job, &report), 0);
    EXPECT_TRUE(report.failures().empty()) << report.failures().front();
    const std::vector<ScanJobFrame> kept = report.keptFrames();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].holderFrame, 2);
    EXPECT_EQ(kept[1].holderFrame, 5);
    EXPECT_TRUE(kept[0].whole && kept[1].whole);

    std::vector<int> positions;
    for (const auto& c : commandsWith(kMove))
        if (c.cdb[1] == 1 && c.cdb[2] == 4)
            positions.push_back(c.cdb[3] << 8 | c.cdb[4]);
    // Only the moves with cdb[1] == 1 and cdb[2] == 4 are kept: per frame 292, then two positions
    // of that frame, the last sent again before the infrared pass.
    EXPECT_EQ(positions, (std::vector<int>{292, 836, 1084, 1084, 292, 2272, 2520, 2520}));
    // Blocks hold whole lines of at most 64 KB: 65536 / 3000 gives 21 visible lines, so 738 lines
    // take 36 READs; 65536 / 1000 gives 65 infrared lines, so 12 READs. These block sizes are the
    // second values of SP_VISIBLE_LINES and SP_IR_LINES below.
    EXPECT_EQ(readsPerScan(scanner_->commands()), (std::vector<int>{36, 12, 36, 12}));
    // Holder frame n posts pass 2(n-1) for visible and 2(n-1)+1 for infrared: frame 2 gives 2 and
    // 3, frame 5 gives 8 and 9.
    EXPECT_EQ(target.values(SP_PASS), (std::vector<long>{2, 3, 8, 9}));
    EXPECT_EQ(target.values(SP_VISIBLE_START), (std::vector<long>{738, 738}));
    EXPECT_EQ(target.values(SP_IR_START), (std::vector<long>{738, 738}));
    // One lines message per READ: 36 and 12 READs over two frames.
    EXPECT_EQ(target.values(SP_VISIBLE_LINES).size(), 72u);
    EXPECT_EQ(target.values(SP_IR_LINES).size(), 24u);
    EXPECT_EQ(target.values(SP_VISIBLE_LINES)[1], 21);
    EXPECT_EQ(target.values(SP_IR_LINES)[1], 65);
    EXPECT_EQ(target.posted().back(), (PostedMessage{WM_SCAN_PROGRESS, SP_DONE, 1}));

    const std::string calibration = readFile(out_ / "Cal" / "Cal500" / "ir.raw");
    // Holder frames 2 and 5 take the numbers 8 and 9, after the old folder 7.
    for (auto [holder, number] : {std::pair{2, 8}, std::pair{5, 9}}) {
        const fs::path frame = prefixFolder / ("Roll7_" + std::to_string(number));
        SCOPED_TRACE(frame.string());
        EXPECT_EQ(readFile(frame / "vs.txt"), "738\n3000\n500\n14\n");
        EXPECT_EQ(readFile(frame / "ir.txt"), "738\n1000\n500\n14\n");
        EXPECT_TRUE(readFile(frame / "vs.raw") == expectedPass(holder, scsi::Lighting::Visible));
        EXPECT_TRUE(readFile(frame / "ir.raw") == expectedPass(holder, scsi::Lighting::Infrared));
        EXPECT_TRUE(readFile(frame / "Cal.raw") == calibration);
        EXPECT_TRUE(fs::is_regular_file(frame / "vs.tif"));
        EXPECT_FALSE(fs::exists(frame / "ir.tif"));
        const std::string nbx =
            readFile(prefixFolder / ("Roll7_" + std::to_string(number) + ".nbx"));
        // The descriptor always has nine lines; the search below checks four of them and the line
        // after them, in order.
        EXPECT_EQ(std::count(nbx.begin(), nbx.end(), '\n'), 9);
        EXPECT_NE(nbx.find("\nRoll7_" + std::to_string(number) +
                           "\nVelvia 40\nCANON    IX-40015G\n?\n0\n"),
                  std::string::npos);
    }
    // The emulated scene depends on the frame, so equal files here would mean one frame's data was
    // written under both numbers.
    EXPECT_FALSE(readFile(prefixFolder / "Roll7_8" / "vs.raw") ==
                 readFile(prefixFolder / "Roll7_9" / "vs.raw"));
}

// One frame with infrared, READs left out: the opening commands, the frame's preparation,
// its visible and infrared passes in their fixed order, and the closing commands.
TEST_F(ScanJobTest, CommandSequenceOfOneFrame) {
    calibrate(500);
    // A null job and a null report are accepted: the run posts nothing and records no report.
    ASSERT_EQ(fsRunScanJob(parameters({0, 0, 1, 0, 0, 0}, true), nullptr, nullptr), 0);
    std::string sent;
    for (const auto& c : scanner_->commands()) {
        if (c.cdb[0] == kRead)
            continue;
        char text[16];
        std::snprintf(text, sizeof text, "%02X", c.cdb[0]);
        sent += sent.empty() ? text : std::string(" ") + text;
        // INQUIRY page F0h is marked apart from the plain INQUIRY that the infrared pass also
        // sends.
        if (c.cdb[0] == 0x12 && c.cdb[2] == 0xF0)
            sent += "/F0";
        if (c.cdb[0] == kLamp)  // visible, infrared
            sent += "/" + std::to_string(c.cdb[2]) + std::to_string(c.cdb[3]);
        if (c.cdb[0] == kMove)  // a, b @ position
            sent += "/" + std::to_string(c.cdb[1]) + "," + std::to_string(c.cdb[2]) + "@" +
                    std::to_string(c.cdb[3] << 8 | c.cdb[4]);
        if (c.cdb[0] == 0xE0 || c.cdb[0] == kLed)
            sent += "/" + std::to_string(c.dataOut.at(0));
    }
    EXPECT_EQ(sent,
              "E1 F3/2 "                                   // opening
              "15 12/F0 E1 EA E7/10 15 "                   // holder frame 3: visible lamp on
              "E6/1,0@0 E6/1,4@292 E6/0,0@0 "              //   the moves after it
              "E6/1,4@1316 24 D6 E8 E0/1 E1 E6/1,4@1564 "  // visible pass: focus, position
              "1B 34 "                                     //   scan, data status
              "12 00 12/F0 E7/01 E1 E0/2 E1 E6/1,4@1564 "  // infrared pass: lamp, focus
              "D6 E8 24 1B 34 "                            //   mode, window, scan
              "12/F0 F3/0");                               // closing
}

TEST_F(ScanJobTest, CancelDuringTheVisiblePassFinishesThatPassOnly) {
    calibrate(500);
    RecordingTarget target;
    CScanJob job;
    job.SetParameters(parameters({1, 1, 0, 0, 0, 0}, true));
    // Cancel Scan arrives while the 10th READ of frame 1's visible pass is under way.
    int reads = 0;
    // The observer is called for each command the emulator receives; Stop(true) lands while the
    // visible pass still has 26 READs to go.
    scanner_->setObserver([&job, &reads](const scsi::CommandEvent& event) {
        if (event.cdb[0] == kRead && ++reads == 10)
            job.Stop(true);
    });
    ASSERT_TRUE(job.Start(&target, WM_SCAN_PROGRESS));
    job.Join();
    // Cleared before `job` and `reads` go out of scope, since the lambda holds them by reference.
    scanner_->setObserver({});

    EXPECT_EQ(job.Result(), 0);
    // Only one SCAN, and it still got all 36 READs: the pass under way is finished, then no
    // infrared pass and no frame 2.
    EXPECT_EQ(readsPerScan(scanner_->commands()), (std::vector<int>{36}));
    EXPECT_EQ(target.values(SP_PASS), (std::vector<long>{0, 1}));
    EXPECT_EQ(target.values(SP_DONE), (std::vector<long>{1, 1}));
    EXPECT_EQ(target.posted()[0], (PostedMessage{WM_SCAN_PROGRESS, SP_VISIBLE_LINES, 1}));
    EXPECT_EQ(target.posted()[1], (PostedMessage{WM_SCAN_PROGRESS, SP_VISIBLE_LINES, 8}));
    // The lamp was switched once, with cdb[2] == 1, for the visible pass only.
    EXPECT_TRUE(commandsWith(kLamp).size() == 1u && commandsWith(kLamp)[0].cdb[2] == 1);
    const auto all = scanner_->commands();
    ASSERT_GE(all.size(), 2u);
    // Even after a cancel the job ends with the closing commands, INQUIRY page F0h and then the
    // LED set to 0.
    EXPECT_EQ(all[all.size() - 2].cdb[0], 0x12);  // INQUIRY page F0h
    EXPECT_EQ(all[all.size() - 2].cdb[2], 0xF0);
    EXPECT_EQ(all.back().cdb[0], kLed);
    EXPECT_EQ(all.back().dataOut.at(0), 0);
    const fs::path frame = out_ / "Img" / "Roll7_" / "Roll7_1";
    // The finished visible pass is kept whole: 738 lines of 3000 bytes.
    EXPECT_EQ(readFile(frame / "vs.raw").size(), 738u * 3000u);
    EXPECT_TRUE(fs::is_regular_file(frame / "vs.tif"));
    EXPECT_FALSE(fs::exists(frame / "ir.raw"));
    EXPECT_FALSE(fs::exists(out_ / "Img" / "Roll7_" / "Roll7_2"));
    // The report says what was kept: frame 1 with its visible pass only.
    EXPECT_EQ(job.Report().keptFrames(),
              (std::vector<ScanJobFrame>{{1, "Roll7_1", true, false, false}}));
}

TEST_F(ScanJobTest, NoFrameTickedSendsOnlyTheOpeningAndClosingCommands) {
    RecordingTarget target;
    NotifyOnlyJob job;
    ASSERT_TRUE(job.Start(&target, WM_SCAN_PROGRESS));
    job.Join();
    TempLog log;  // logging on, as if the job ran during the start-up
    EXPECT_EQ(fsRunScanJob(parameters({0, 0, 0, 0, 0, 0}, true), &job, nullptr), 0);
    // Each command's own result line is followed by a second one under "scsicmd.main".
    const std::string text = log.text();
    const std::string twice =
        "  \"Control LED\" returned 0\n\n\n  \"scsicmd.main\" returned 0\n\n\n\n\n";
    EXPECT_NE(text.find(twice), std::string::npos) << text;
    size_t seconds = 0;
    for (size_t at = text.find("scsicmd.main"); at != std::string::npos;
         at = text.find("scsicmd.main", at + 1))
        ++seconds;
    // Four commands are sent (E1, LED, INQUIRY, LED), so there are four "scsicmd.main" lines.
    EXPECT_EQ(seconds, 4u);
    std::vector<uint8_t> opcodes;
    for (const auto& c : scanner_->commands())
        opcodes.push_back(c.cdb[0]);
    EXPECT_EQ(opcodes, (std::vector<uint8_t>{0xE1, kLed, 0x12, kLed}));
    EXPECT_EQ(target.posted(), (std::vector<PostedMessage>{{WM_SCAN_PROGRESS, SP_DONE, 1}}));
}

TEST_F(ScanJobTest, InfraredOffStillPostsTheOddPassIndices) {
    RecordingTarget target;
    NotifyOnlyJob job;
    ASSERT_TRUE(job.Start(&target, WM_SCAN_PROGRESS));
    job.Join();
    EXPECT_EQ(fsRunScanJob(parameters({1, 0, 1, 0, 0, 0}, false), &job, nullptr), 0);
    // Frames 1 and 3 still take indices 0,1 and 4,5: the infrared slots are posted even though no
    // infrared SCAN is sent.
    EXPECT_EQ(target.values(SP_PASS), (std::vector<long>{0, 1, 4, 5}));
    EXPECT_TRUE(target.values(SP_IR_START).empty());
    // Two SCANs only, both visible.
    EXPECT_EQ(readsPerScan(scanner_->commands()), (std::vector<int>{36, 36}));
    const fs::path frame = out_ / "Img" / "Roll7_" / "Roll7_2";
    EXPECT_TRUE(fs::is_regular_file(frame / "vs.raw"));
    for (const char* name : {"ir.raw", "ir.txt", "Cal.raw"})
        EXPECT_FALSE(fs::exists(frame / name));
}

TEST_F(ScanJobTest, CalibrateIrMakesFourCalibrationScans) {
    scanner_->setHolder(scsi::HolderType::Positive, 0);
    ScanParameters dialog = parameters({1, 1, 1, 1, 1, 1}, true);
    ScanJobReport report;
    EXPECT_EQ(fsRunCalibration(dialog, nullptr, &report), 0);
    EXPECT_TRUE(report.failures().empty());
    for (int dpi : {500, 1000, 2000, 4000}) {
        const fs::path folder = out_ / "Cal" / ("Cal" + std::to_string(dpi));
        SCOPED_TRACE(folder.string());
        // For 500, 1000, 2000 and 4000 dpi this gives 738, 1476, 2952 and 5904 lines of 2 * dpi
        // bytes. At 65, 32, 16 and 8 lines per block, that makes 12, 47, 185 and 738 READs,
        // rounding up.
        const int pixels = dpi, lines = 5904 * dpi / 4000;
        EXPECT_EQ(readFile(folder / "ir.txt"), std::to_string(lines) + "\n" +
                                                   std::to_string(2 * pixels) + "\n" +
                                                   std::to_string(dpi) + "\n14\n");
        EXPECT_EQ(fs::file_size(folder / "ir.raw"), uint64_t(lines) * 2 * pixels);
        EXPECT_TRUE(fs::is_regular_file(folder / "ir.tif"));
        const std::string nbx = readFile(out_ / "Cal" / ("Cal" + std::to_string(dpi) + ".nbx"));
        // The descriptor's name line joins the prefix and the run with a backslash.
        EXPECT_NE(nbx.find("\nCal\\Cal" + std::to_string(dpi) + "\n"), std::string::npos);
    }
    // Only holder frame 1, infrared only: one SCAN per run, read in blocks of whole lines of at
    // most 64 KB (65, 32, 16 and 8 lines of 1000, 2000, 4000 and 8000 bytes).
    EXPECT_EQ(readsPerScan(scanner_->commands()), (std::vector<int>{12, 47, 185, 738}));
    // The first READ is the 500 dpi run's first block (65 lines of 1000 bytes); the last is the
    // 4000 dpi run's last block (8 lines of 8000 bytes).
    const auto reads = commandsWith(kRead);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.front().length, 65u * 1000u);
    EXPECT_EQ(reads.back().length, 8u * 8000u);
    // A calibration writes only under Cal.
    EXPECT_FALSE(fs::exists(out_ / "Img"));
}

TEST_F(ScanJobTest, OutsideToolsAgreeWithWhatWasWritten) {
    calibrate(500);
    ScanParameters p = parameters({1, 0, 1, 0, 0, 0}, true);
    p.author = "two\nlines";  // the descriptor keeps its nine lines
    p.description = "Velvia\r\n40\n";
    ASSERT_EQ(fsRunScanJob(p, nullptr, nullptr), 0);
    std::ostringstream gamma;
    // 17 significant digits are enough for a double to round-trip, so the script reads back
    // exactly the gamma the job used.
    gamma.precision(17);
    gamma << static_cast<double>(p.gamma);
    const PythonCheckResult check =
        runPythonCheck(fs::path(SUITE_TEST_SOURCE_DIR) / "check_scan_files.py",
                       {out_.string(), "Roll7_", gamma.str(), "1", "2"});
    // The script's output is shown only when it fails.
    EXPECT_EQ(check.status, 0) << check.output;
}

}  // namespace
