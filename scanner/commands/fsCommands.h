// The film scanner's command set: one routine per SCSI command. Each builds its command
// block and data, traces them into the command log, sends them through fsExecute, decodes
// the reply and writes the command's result line.
//
// Every routine returns 0 when the command completed and otherwise what the route returned
// (a short transfer counts as failure). Output parameters are written only on success and
// each may be null. Not for two threads at once.
#pragma once

#include <cstdint>

// Sizes of the blocks the routines exchange with their callers.
constexpr int kFsInquiryLength = 36;
constexpr int kFsExtendedInquiryLength = 130;
constexpr int kFsScanModeLength = 38;

// Byte offsets in the DEFINE SCAN MODE block (host order; the three shutter times are
// 16-bit values in the host's own byte order).
constexpr int kFsScanModeSpeed = 15;
constexpr int kFsScanModeGain = 22;     // red, green, blue
constexpr int kFsScanModeOffset = 25;   // sign and magnitude for red, green, blue
constexpr int kFsScanModeShutter = 31;  // red, green, blue; 2 bytes each
constexpr int kFsScanModeMode = 37;

int fsTestUnitReady();
// Standard inquiry data, 36 bytes, into `reply`.
int fsInquiry(uint8_t* reply);
// Vendor page F0h, 130 bytes, into `reply` with its multi-byte fields in host order.
int fsExtendedInquiry(uint8_t* reply);
// Window positions and sizes in 1/4000 inch from now on.
int fsModeSelect();
int fsReserveUnit();
int fsScan();
// Image composition: 0 black and white, 2 grey, 5 colour.
int fsSetWindow(int xResolution, int yResolution, int upperLeftX, int upperLeftY, int width,
                int length, int bitsPerPixel, int composition);
// Reads `length` bytes (at most 24 bits) of image data into `buffer`.
int fsRead(int length, uint8_t* buffer);
int fsGetDataStatus(int* lines, int* bytesPerLine);
// Sends the 38-byte block; the caller's block is never changed.
int fsDefineScanMode(const uint8_t* block);
int fsExecuteAfAe(int byte0, int byte1, int byte2, int focus, int value1, int value2);
// Holder: 0 none or empty APS holder, 1 negative holder, anything else positive holder.
int fsGetFilmStatus(int shortForm, int* holder, int* frames, int* position, int* focus);
int fsCancel();
int fsMovePosition(int a, int b, int position);
// Ejects the holder; sent only when the start-up identified the route's device as the
// scanner (otherwise -1 and nothing is sent).
int fsEject();
// 1 = on, 0 = off.
int fsSetLamp(int visible, int infrared);
int fsGetLamp(int* visibleOn, int* visibleSeconds, int* infraredOn, int* infraredSeconds);
int fsSetFrame(int n);
int fsControlLed(int rate);
