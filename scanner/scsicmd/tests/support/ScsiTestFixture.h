// Puts the ASPI layer on an empty fake machine, with a fresh log, for each test.
#pragma once

#include <gtest/gtest.h>

#include "platform/scsi/Aspi.h"
#include "scanner/scsicmd/AspiDevice.h"
#include "scanner/scsicmd/tests/support/ScriptedTarget.h"
#include "platform/scsi/ScsiTargetRegistry.h"
#include "scanner/scsicmd/Scsicmd.h"

// Gives each test an empty fake machine for the ASPI layer and a fresh log. It also clears the
// registered targets and module state before and after each test, so no device or name set up by
// one test reaches the next.
class ScsiTestFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ =
            std::filesystem::temp_directory_path() / ("scsi-machine-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(TempLog::counter()++));
        // A folder unique to this process and counter value. The ASPI layer's system and device
        // roots both point into it, so it sees none of the real machine.
        std::filesystem::create_directories(root_);
        scsi::AspiConfig config;
        config.sysRoot = root_;
        config.devRoot = root_;
        scsi::aspiConfigure(config);
        // Targets and module state left by another test are cleared before the log opens.
        scsi::clearAspiTargets();
        AspiDevice::resetModule();
        scsicmdReset();
        log_ = std::make_unique<TempLog>();
    }
    void TearDown() override {
        // The log closes first, then the state is reset in reverse of SetUp. SCSICMD is unset
        // because some tests set it, and the folder is removed with its fake nodes.
        log_.reset();
        scsicmdReset();
        scsi::clearAspiTargets();
        scsi::aspiResetConfig();
        AspiDevice::resetModule();
        ::unsetenv("SCSICMD");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // Registers a scripted device under "emu:<name>" and returns it.
    std::shared_ptr<ScriptedTarget> emulated(const std::string& name) {
        auto target = std::make_shared<ScriptedTarget>();
        // The factory returns the same shared target on every open, so a test can read the
        // commands it recorded across several opens.
        scsi::registerEmulatedFactory(name, [target] { return target; });
        return target;
    }
    std::shared_ptr<ScriptedTarget> atAspi(int h, int t, int l, int type = 6) {
        // Registered at host, target and LUN h.t.l, which is also the three-number name that opens
        // it.
        auto target = std::make_shared<ScriptedTarget>();
        scsi::registerAspiTarget({h, t, l}, target, type);
        return target;
    }
    std::string log() const { return log_->text(); }

    std::filesystem::path root_;
    std::unique_ptr<TempLog> log_;
};
