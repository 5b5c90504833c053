// Everything the emulated scanner remembers between commands.
#pragma once

#include <array>
#include <cstdint>

#include "platform/scsi/emulator/EmulatorTypes.h"

namespace scsi {

struct LampState {
    bool on = false;
    int64_t onSince = 0;  // clock seconds when the lamp was last switched on
};

struct ScannerState {
    bool reserved = false;
    uint16_t divisor = 4000;  // window units per inch (MODE SELECT page 03h)
    bool hasWindow = false;
    ScanWindow window;
    bool hasScanMode = false;
    std::array<uint8_t, 38> scanMode{};  // DEFINE SCAN MODE block as received
    LampState visibleLamp;
    LampState infraredLamp;
    HolderType holder = HolderType::Positive;
    int frameCount = 6;
    // The user's holder: Eject takes it out, the next holder load (MOVE POSITION 1, 0) puts it
    // back in, as the user slides it in again. None: there is no holder to load.
    HolderType holderAtHand = HolderType::Positive;
    int framesAtHand = 6;
    // The window whose film the visible lamp scanned since the head was last off the windows
    // (0: none; -1: not since power-on). The film stays in an infrared scan only of that
    // window: an infrared scan without its visible scan is Calibrate IR's, which the user
    // makes with the film taken out, so it sees the empty window.
    int visibleSeenFrame = -1;
    int position = 0;  // position of the last MOVE POSITION
    int focus = 0;
    int frame = 0;  // SET FRAME
    int ledRate = 0;
    bool scanActive = false;
    uint64_t bytesDelivered = 0;
    uint64_t streamBytes = 0;
};

// Holder frame (1..6) whose window is under the head at a MOVE POSITION position, 0 when
// the head is over the holder's solid part.
int frameAtPosition(int position);

}  // namespace scsi
