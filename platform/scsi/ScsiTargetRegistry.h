// Process-wide registry of in-process SCSI targets: factories reached by the device
// name "emu:NAME" and targets placed at an ASPI address (host adapter, target, LUN).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scsi/ScsiTarget.h"

namespace scsi {

// Gives the target for "emu:NAME" each time that name is opened. Returning one shared instance
// makes the device keep its state across opens, as hardware does; a test can register a
// factory that hands out the instance it configured.
using ScsiTargetFactory = std::function<std::shared_ptr<ScsiTarget>()>;

// An ASPI address: host adapter number, target id, logical unit.
struct AspiAddress {
    int host = 0;
    int target = 0;
    int lun = 0;
    bool operator==(const AspiAddress&) const = default;
};

// Registers (or replaces) the factory for "emu:NAME"; NAME is given without the prefix.
void registerEmulatedFactory(const std::string& name, ScsiTargetFactory factory);
// Removes the factory for NAME; no effect when none is registered.
void unregisterEmulatedFactory(const std::string& name);
// Makes a target through the factory for NAME, or null when NAME is unknown.
std::shared_ptr<ScsiTarget> makeEmulatedTarget(const std::string& name);
// Names of all registered factories, sorted.
std::vector<std::string> emulatedFactoryNames();

// Places (or replaces) a target at an ASPI address; it takes precedence over kernel devices.
// deviceType is the peripheral type the ASPI layer reports (-1: ask the target by INQUIRY).
void registerAspiTarget(const AspiAddress& address, std::shared_ptr<ScsiTarget> target,
                        int deviceType = -1);
// Removes the target at the address; no effect when none is there.
void unregisterAspiTarget(const AspiAddress& address);
// Removes every registered ASPI target (tests call this between cases).
void clearAspiTargets();
// Target registered at the address, or null.
std::shared_ptr<ScsiTarget> findAspiTarget(const AspiAddress& address);
// Device type given at registration (-1 when none was given or nothing is registered there).
int registeredAspiDeviceType(const AspiAddress& address);
// Addresses of all registered targets, ordered by host, target, LUN.
std::vector<AspiAddress> registeredAspiAddresses();

// Registers a factory at static-initialisation time: `static ScsiTargetRegistration r("x", f);`
// The linker drops an object of a static library that nothing references, so a file holding
// only such a registration also needs a function that programs call (or call the register
// functions directly).
struct ScsiTargetRegistration {
    ScsiTargetRegistration(const std::string& name, ScsiTargetFactory factory) {
        registerEmulatedFactory(name, std::move(factory));
    }
};

}  // namespace scsi
