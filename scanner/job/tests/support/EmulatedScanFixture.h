// An emulated film scanner at the direct route's address (3, 4, 0), a fresh output folder
// and a message target that records what a scan job posts.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/scsi/emulator/EmulatedScanner.h"
#include "platform/parallel/MessageTarget.h"
#include "scanner/job/ScanJob.h"
#include "scanner/commands/tests/support/CommandTestFixture.h"

struct PostedMessage {
    unsigned message;
    long code;
    long value;
    bool operator==(const PostedMessage&) const = default;
};

class RecordingTarget : public MessageTarget {
  public:
    void post(unsigned message, MessageWParam w, MessageLParam l) override {
        std::lock_guard lock(mutex_);
        posted_.push_back({message, static_cast<long>(w), static_cast<long>(l)});
    }
    std::vector<PostedMessage> posted() const {
        std::lock_guard lock(mutex_);
        return posted_;
    }
    // The values posted with one code, in order.
    std::vector<long> values(long code) const {
        std::vector<long> out;
        for (const PostedMessage& m : posted())
            if (m.code == code)
                out.push_back(m.value);
        return out;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<PostedMessage> posted_;
};

// A job whose Run is never used: it carries a target and a stop flag for fsRunScanJob.
class NotifyOnlyJob : public CThreadJob {
  public:
    int Run() override { return 0; }
};

class EmulatedScanFixture : public CommandTestFixture {
  protected:
    void SetUp() override {
        CommandTestFixture::SetUp();
        scanner_ = std::make_shared<scsi::EmulatedScanner>();
        scsi::registerAspiTarget({3, 4, 0}, scanner_, 6);
        ASSERT_EQ(fsLoadAspi(), 0);
        logDisable();  // as after the start-up: the job's traces are dropped
        out_ = root_ / "out";
        std::filesystem::create_directories(out_);
    }

    // Parameters of a 500-dpi colour scan into out_ with prefix "Roll7_".
    ScanParameters parameters(std::array<int, 6> frames, bool infrared) const {
        ScanParameters p;
        fsSetScanOptions(p, frames, 500, kCompositionColour, 14, 1, infrared ? 1 : 0, 0);
        fsSetScanModeValues(p, 44, -49, 600, 37, -49, 260, 33, -49, 150, 0, 6);
        p.directory = out_.string() + "/";
        p.prefix = "Roll7_";
        p.copyright = "(c) Test";
        p.author = "Tester";
        p.description = "Velvia 40";
        return p;
    }
    // The calibration scan of one resolution, as one run of Calibrate IR makes it.
    void calibrate(int dpi) {
        ScanParameters p = parameters({1, 0, 0, 0, 0, 0}, true);
        fsSetScanOptions(p, {1, 0, 0, 0, 0, 0}, dpi, kCompositionCalibration, 14, 0, 1, 0);
        p.prefix = "Cal";
        scanner_->setHolder(scsi::HolderType::Positive, 0);
        ASSERT_EQ(fsRunScanJob(p, nullptr, nullptr), 0);
        scanner_->setHolder(scsi::HolderType::Positive, 6);
        scanner_->clearCommands();
    }
    std::vector<scsi::RecordedCommand> commandsWith(uint8_t opcode) const {
        std::vector<scsi::RecordedCommand> out;
        for (const auto& c : scanner_->commands())
            if (c.cdb[0] == opcode)
                out.push_back(c);
        return out;
    }
    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::shared_ptr<scsi::EmulatedScanner> scanner_;
    std::filesystem::path out_;
};
