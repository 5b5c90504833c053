// Every scanner command ends here: over the scsicmd route (the device that answered the
// start-up INQUIRY) or straight through ASPI to host adapter 3, target 4, LUN 0.
#pragma once

#include <cstdint>
#include <string>

// Data directions of a command.
constexpr int kFsDirNone = 0;
constexpr int kFsDirIn = 8;
constexpr int kFsDirOut = 16;

// 1: the scsicmd route; 0: the direct ASPI route (the initial value).
void fsUseScsicmd(int flag);
int fsRouteIsScsicmd();

// Sends one command over the chosen route. Scsicmd route: scsicmdSend's result. Direct
// route: 0 completed, 1 failed (one sense line logged). Safe to call from several threads.
int fsExecute(const uint8_t* cdb, int cdbLength, int direction, uint8_t* data, long length);
// The direct route to a given address; logs "OK: h t l" on completion. A short data-in
// transfer fails unless allowShort (the bus listing's oversized INQUIRY).
int fsExecuteAt(const uint8_t* cdb, int cdbLength, int direction, uint8_t* data, long length,
                int hostAdapter, int target, int lun, bool allowShort = false);

// Loads the ASPI manager and checks that it runs; 0 or -1 with its message logged.
int fsLoadAspi();
// Forgets the loaded manager (tests).
void fsUnloadAspi();
// Writes the SCSI bus listing into the log.
void fsListDevices();

// What the scanner reported for the last command that failed on either route: the sense key
// and additional sense code when it sent sense data.
struct FsSense {
    bool present = false;
    int key = 0;
    int asc = 0;
    int ascq = 0;
};
FsSense fsLastSense();
// The sense in words for the user: "NOT READY - MEDIUM NOT PRESENT (no film holder is
// loaded)"; for a failure without sense data "no sense data (result R)".
std::string fsSenseWords(const FsSense& sense, int result);

// The sense line of a failed direct command.
void fsReportSense(int senseKey, int asc, int ascq);
// Additional-sense text of an ASC/ASCQ pair, or null when the table has none.
const char* fsAscText(int asc, int ascq);
// Name of a sense key 0-15.
const char* fsSenseKeyName(int key);
