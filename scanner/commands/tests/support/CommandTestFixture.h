// The scsicmd layer's fake machine plus the command set's route state: no ASPI manager
// loaded and the direct route chosen, before and after each test.
#pragma once

#include "scanner/scsicmd/tests/support/ScsiTestFixture.h"
#include "scanner/commands/fsExecute.h"

class CommandTestFixture : public ScsiTestFixture {
  protected:
    void SetUp() override {
        ScsiTestFixture::SetUp();
        fsUnloadAspi();
        fsUseScsicmd(0);
    }
    void TearDown() override {
        fsUnloadAspi();
        ScsiTestFixture::TearDown();
    }
};
