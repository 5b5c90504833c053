// The scanner tests' machine: the emulated film scanner reachable by name ("emu:fs4000") and,
// for the direct route, at ASPI address 3.4.0, with a clock the test sets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/scsi/emulator/EmulatedScanner.h"
#include "scanner/commands/tests/support/CommandTestFixture.h"
#include "scanner/commands/fsStartup.h"

class Fs4000Fixture : public CommandTestFixture {
  protected:
    void SetUp() override {
        CommandTestFixture::SetUp();
        freshScanner();
    }
    // A scanner just switched on, in place of the one before (by name and at 3.4.0).
    void freshScanner() {
        scsi::EmulatorConfig config;
        config.clock = [this] { return now_; };
        scanner_ = std::make_shared<scsi::EmulatedScanner>(config);
        scsi::registerEmulatedFactory("fs4000", [s = scanner_] { return s; });
        if (scsi::findAspiTarget({3, 4, 0}))
            scsi::registerAspiTarget({3, 4, 0}, scanner_, 6);
    }
    void TearDown() override {
        scsi::unregisterEmulatedFactory("fs4000");
        scsi::unregisterEmulatedFactory("other");
        CommandTestFixture::TearDown();
    }

    // Starts the scanner by its name: the scsicmd route.
    void startNamed() {
        ASSERT_EQ(fsInitScanner("emu:fs4000"), 0) << log();
        ASSERT_EQ(fsRouteIsScsicmd(), 1);
        freshRecord();
    }
    // Names another device and finds the scanner at 3.4.0: the direct route.
    void startDirect() {
        auto other = emulated("other");
        other->vendor = "ACME";
        other->product = "DISK";
        scsi::registerAspiTarget({3, 4, 0}, scanner_, 6);
        ASSERT_EQ(fsInitScanner("emu:other"), 0) << log();
        ASSERT_EQ(fsRouteIsScsicmd(), 0);
        freshRecord();
    }
    // Forgets the commands and log lines so far.
    void freshRecord() {
        scanner_->clearCommands();
        log_.reset();  // its end disables logging, so it goes before the new log opens
        log_ = std::make_unique<TempLog>();
    }

    int64_t now_ = 1000;
    std::shared_ptr<scsi::EmulatedScanner> scanner_;
};

// "12 00 0f" as bytes.
inline std::vector<uint8_t> hexBytes(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t at = 0; at + 1 < text.size(); at += 3)
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(at, 2), nullptr, 16)));
    return bytes;
}
