// The scsicmd command interpreter: parses a command line of options and device names, opens
// the device, sends one CDB with optional data and describes what happened in the log.
// The scanner start-up runs it once (scsicmdMain); later commands reuse its open device
// (scsicmdSend).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scanner/scsicmd/ScsiDevice.h"
#include "scanner/scsicmd/ScsicmdArgs.h"

// Capacity of the interpreter's transfer buffers: no data length, alignment or offset above
// it is accepted (sclAlloc refuses it with the interpreter's length message).
constexpr long kSclBufferCap = 100000;
// The length message of the interpreter.
inline constexpr const char* kSclLengthMessage = "\n\nERROR: data length in csl\n\n";

// Interpreter context; -1 in a length, sense length, time-out or alignment means not given.
struct SclContext {
    ArgWords args;
    bool help = false;
    int verbose = 0;
    bool loop = false;
    bool whichever = false;
    std::vector<std::string> deviceNames;
    size_t nextDevice = 0;
    std::string deviceName;
    ScsiDevice device;
    bool defaultCommand = false;
    std::vector<uint8_t> cdb;
    long cdbLength = -1;
    long inLength = -1;
    long outLength = -1;
    long totalLength = -1;
    long senseLength = -1;
    long timeoutSeconds = -1;
    long timeoutNanoseconds = -1;
    long alignOffset = -1;
    long alignment = -1;
    bool haveFrom = false;
    std::string fromName;
    uint8_t* dataOut = nullptr;  // aligned views into the storage below
    uint8_t* dataIn = nullptr;
    bool haveTo = false;
    std::string toName;
    bool compare = false, please = false, yes = false, no = false;

    std::vector<uint8_t> outStorage, inStorage;
    long received = -1;  // bytes received by the last data-in command
    bool loopNamed = false;
    std::string lastOpened;  // the device last handed out by sclOpenNext
};

// Option letter of a whole word equal to a long option, or 0.
int sclOptionLetter(const std::string& word);
// Parses options and device names. `restricted` (a device name field or SCSICMD) accepts
// only device names, -v, -q, -w and -X with ASPI, SPT, SPTD or SPTX. 0 or -1.
int sclParseArgs(SclContext& ctx, ArgWords& args, bool restricted = false);
void sclDefaults(SclContext& ctx);
int sclCheckLength(const SclContext& ctx);
int sclAlloc(SclContext& ctx);
int sclFrom(SclContext& ctx);
int sclOpenNext(SclContext& ctx);
int sclSay(SclContext& ctx);
int sclCompare(SclContext& ctx, int result);
int sclTo(SclContext& ctx);

// Runs the interpreter over argv[1..argc) with the device name (replaced by SCSICMD when
// set); returns the result of the last command sent, or -1 (memory exhaustion included).
// Replaces the previous context.
int scsicmdMain(int argc, const char* const* argv, const std::string& deviceName);
// Sends one command through the context scsicmdMain left open; direction 8 data in, 16 data
// out, 0 none. Returns sclSay's result; -1 without a context or for oversized requests.
int scsicmdSend(const uint8_t* cdb, int cdbLength, uint8_t* data, long length, int direction);
// The context of the last scsicmdMain (null before the first).
SclContext* scsicmdContext();
// Bytes received by the last data-in command of the context (empty when none, and after a
// scsicmdSend that received straight into its caller's buffer).
std::vector<uint8_t> scsicmdReceived();
// Closes and drops the context (tests).
void scsicmdReset();
