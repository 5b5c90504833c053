#include "scanner/commands/fsStartup.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/scsi/ScsiDeviceOpen.h"
#include "scanner/scsicmd/Scsicmd.h"
#include "scanner/commands/fsCommands.h"
#include "scanner/commands/fsExecute.h"

namespace {

std::atomic<int> identified{0};
std::string problem;  // the start-up runs on one thread at a time

// The device the scsicmd layer tried last (the dialog's name, or SCSICMD's).
std::string triedDevice(const std::string& deviceName) {
    const SclContext* context = scsicmdContext();
    return context && !context->deviceName.empty() ? context->deviceName : deviceName;
}

// Why the scsicmd INQUIRY of the start-up failed: the device did not open, or did not answer.
std::string inquiryProblem(const std::string& device, int result) {
    int error = 0;
    if (!scsi::openScsiDevice(device, &error))
        return "cannot open the device \"" + device + "\": " + std::strerror(error);
    FsSense sense;
    if (const SclContext* context = scsicmdContext()) {
        uint8_t bytes[32] = {};
        if (context->device.copySense(bytes, sizeof bytes, 0) >= 14)
            sense = FsSense{true, bytes[2] & 0x0F, bytes[12], bytes[13]};
    }
    return "the device \"" + device + "\" did not answer INQUIRY: " + fsSenseWords(sense, result);
}

int failWith(int result, const std::string& text) {
    problem = text;
    return result;
}

// The scsicmd INQUIRY of the start-up: verbose, CDB 12 00 00 00 24 00, 36 bytes in. The
// first element stands for a program name.
const char* const kInquiryArgs[] = {"-v", "-v", "-x", "12 0 0 0 24 0", "-i", "x24"};

// Over the direct route: the device at the fixed address must be the scanner as well.
int confirmDirectDevice() {
    uint8_t reply[kFsInquiryLength] = {};
    int r = fsInquiry(reply);
    if (r != 0)
        return r;
    return fsIsScannerIdentity(reply, sizeof reply) ? 0 : -1;
}

}  // namespace

bool fsIsScannerIdentity(const uint8_t* inquiry, size_t length) {
    if (!inquiry || length <= 8)
        return false;
    size_t count = std::min<size_t>(length - 8, 28);
    std::string text(reinterpret_cast<const char*>(inquiry) + 8, count);
    text.resize(std::min(text.size(), text.find('\0')));
    return text.find("CANON") != std::string::npos && text.find("IX-40015G") != std::string::npos;
}

int fsScannerIdentified() {
    return identified;
}

std::string fsInitScannerProblem() {
    return problem;
}

int fsInitScanner(const std::string& deviceName) {
    identified = 0;
    problem.clear();
    int r = fsLoadAspi();
    if (r != 0)
        return failWith(r, "the ASPI layer cannot be loaded");
    fsListDevices();
    r = scsicmdMain(6, kInquiryArgs, deviceName);
    if (r != 0)
        return failWith(r, inquiryProblem(triedDevice(deviceName), r));
    std::vector<uint8_t> received = scsicmdReceived();
    const bool named = fsIsScannerIdentity(received.data(), received.size());
    fsUseScsicmd(named ? 1 : 0);
    if (named) {
        identified = 1;
        fsInquiry(nullptr);
    } else {
        // The device at the fixed address gets nothing more unless it is the scanner too.
        r = confirmDirectDevice();
        if (r != 0)
            return failWith(r, "the device \"" + triedDevice(deviceName) +
                                   "\" is not the film scanner, and no film scanner answers "
                                   "at ASPI address 3:4:0");
        identified = 1;
    }
    // Each of these is sent whatever the one before returned: a scanner just switched on
    // answers its first TEST UNIT READY with UNIT ATTENTION, which that very answer clears.
    fsTestUnitReady();
    fsCancel();
    r = fsReserveUnit();
    if (r != 0)
        return failWith(r, "the scanner refused RESERVE UNIT: " + fsSenseWords(fsLastSense(), r));
    return 0;
}
