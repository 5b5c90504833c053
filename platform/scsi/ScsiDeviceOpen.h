// Opens a device by the name the user gives: "emu:NAME" or a kernel sg device path.
#pragma once

#include <memory>
#include <string>

#include "platform/scsi/ScsiTarget.h"

namespace scsi {

// Prefix of names that reach an emulated target registered under NAME.
constexpr const char* kEmulatedPrefix = "emu:";

// "emu:NAME" makes the registered emulated target NAME (ENODEV when unknown); any other
// name is opened as an sg device path (e.g. "/dev/sg0"). Null on failure, errno in *error.
std::shared_ptr<ScsiTarget> openScsiDevice(const std::string& name, int* error);

}  // namespace scsi
