// Opening the next device and sending one command: sclFrom, sclOpenNext, sclSay,
// sclCompare, sclTo.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "scanner/scsicmd/Scsicmd.h"
#include "scanner/scsicmd/ScsicmdDump.h"
#include "scanner/fsLog.h"

namespace {

// "NUL" names the null device; an empty name the standard stream.
FILE* openNamed(const std::string& name, const char* mode, FILE* standard) {
    // An empty name means stdin or stdout, and "NUL" is mapped to /dev/null.
    if (name.empty())
        return standard;
    return std::fopen(name == "NUL" ? "/dev/null" : name.c_str(), mode);
}

// The standard stream is never closed.
void closeNamed(FILE* file, FILE* standard) {
    if (file && file != standard)
        std::fclose(file);
}

std::string residueText(long residue) {
    char text[64];
    // Small residues print in decimal, larger ones in hex with the decimal after it: 512 gives
    // "x200 (512)".
    if (residue < -9 || residue > 9)
        std::snprintf(text, sizeof text, "x%lX (%ld)", static_cast<unsigned long>(residue),
                      residue);
    else
        std::snprintf(text, sizeof text, "%ld", residue);
    return text;
}

void senseReport(SclContext& ctx, long expected) {
    // Nothing is built when the log does not want it.
    if (!logWanted())
        return;
    uint8_t sense[256];
    int n = ctx.device.copySense(sense, sizeof sense, 0);
    // A count of 0 or less means there is no sense to report.
    if (n <= 0)
        return;
    std::string line;
    if (ctx.verbose)
        line += sclDumpData(sense, static_cast<size_t>(n));
    line += "// " + sclSenseSummary(sense, static_cast<size_t>(n)) + " sense";
    long transferred = ctx.device.bytesTransferred(expected);
    // The residue is the expected count less what was transferred, and it is shown only when the
    // two differ.
    if (transferred != expected)
        line += " // " + residueText(expected - transferred) + " residue";
    logWrite(line + "\n");
}

std::string identification(const SclContext& ctx) {
    // Reads the standard INQUIRY layout: byte 2 and then bytes 8 to 15, 16 to 31 and 32 to 35. The
    // caller ensures at least 36 bytes were received. A byte 4 of 0 or above 250 adds " maybe".
    const uint8_t* r = ctx.dataIn;
    std::string line = "set SCSICMD=" + ctx.deviceName;
    size_t width = ctx.deviceName.size();
    // Pads the name until the width is 7 modulo 8. A 3-character name gets 4 blanks, and an
    // 8-character name gets 7.
    while (width % 8 != 7) {
        line += ' ';
        ++width;
    }
    char head[16];
    std::snprintf(head, sizeof head, " // %02X ", r[2]);
    line += head;
    auto field = [&](size_t from, size_t count) {
        for (size_t i = from; i < from + count; ++i)
            line += sclPrintable(r[i]);
    };
    field(8, 8);
    line += ' ';
    field(16, 16);
    line += ' ';
    field(32, 4);
    if (r[4] == 0 || r[4] > 250)
        line += " maybe";
    return line;
}

// The loopback answer: the CDB bytes, continued as the arithmetic sequence of its last two.
void loopback(SclContext& ctx) {
    // With CDB 12 00 00 00 24 00 and 8 bytes in, the answer is 12 00 00 00 24 00 DC B8, stepping
    // by 00h - 24h each time. With no CDB bytes, the buffer is left as it was.
    long n = ctx.inLength;
    long c = ctx.cdbLength;
    for (long i = 0; i < n; ++i) {
        if (i < c)
            ctx.dataIn[i] = ctx.cdb[static_cast<size_t>(i)];
        else if (c >= 2)
            ctx.dataIn[i] =
                static_cast<uint8_t>(ctx.dataIn[i - 1] + (ctx.cdb[c - 1] - ctx.cdb[c - 2]));
        else if (c == 1)
            ctx.dataIn[i] = ctx.cdb[0];
    }
}

void prepare(SclContext& ctx) {
    // The sense length defaults to 14 bytes, the minimum that sclSenseSummary accepts.
    ctx.device.setSenseLength(ctx.senseLength < 0 ? 14 : static_cast<int>(ctx.senseLength));
    // The time-out is set only when given, and unset nanoseconds become 0.
    if (ctx.timeoutSeconds >= 0)
        ctx.device.setTimeout(ctx.timeoutSeconds, std::max(ctx.timeoutNanoseconds, 0L));
}

int handOut(SclContext& ctx) {
    prepare(ctx);
    // lastOpened is the device that reopenLast returns to.
    ctx.lastOpened = ctx.deviceName;
    return 0;
}

// Opening a later name closes the device before it, and the enumeration moves the module
// past it: the device handed out last is opened again, so it stays the context's device.
void reopenLast(SclContext& ctx) {
    if (ctx.lastOpened.empty())
        return;
    LogMute mute;
    ctx.deviceName = ctx.lastOpened;
    if (ctx.device.open(ctx.lastOpened) == 0)
        prepare(ctx);
}

}  // namespace

int sclFrom(SclContext& ctx) {
    // The whole out buffer is first filled with AEh. File contents are then repeated to fill the
    // total, so "abc" with a total of 8 gives "abcabcab". An empty file leaves the AEh fill.
    if (ctx.totalLength > 0)
        std::memset(ctx.dataOut, 0xAE, static_cast<size_t>(ctx.totalLength));
    if (!ctx.haveFrom)
        return 0;
    FILE* file = openNamed(ctx.fromName, "rb", stdin);
    if (!file) {
        logPrintf("scl.sclFrom.fopen: %s\n", ctx.fromName.c_str());
        return -1;
    }
    size_t total = static_cast<size_t>(std::max(ctx.totalLength, 0L));
    size_t got = std::fread(ctx.dataOut, 1, total, file);
    closeNamed(file, stdin);
    for (size_t i = got; got > 0 && i < total; ++i)
        ctx.dataOut[i] = ctx.dataOut[i % got];
    return 0;
}

int sclOpenNext(SclContext& ctx) {
    // Loop mode hands out the pseudo-device "--loop" once and returns -1 after that.
    if (ctx.loop) {
        if (ctx.loopNamed)
            return -1;
        ctx.loopNamed = true;
        ctx.deviceName = "--loop";
        return 0;
    }
    // nextDevice persists across calls, so each name is tried only once. After a failed name, the
    // last good device is reopened.
    while (ctx.nextDevice < ctx.deviceNames.size()) {
        ctx.deviceName = ctx.deviceNames[ctx.nextDevice++];
        if (ctx.device.open(ctx.deviceName) == 0)
            return handOut(ctx);
        logPrintf("// scsicmd.sclOpenNext: \"%s\" not opened\n", ctx.deviceName.c_str());
        reopenLast(ctx);
    }
    // Enumeration happens only with -w.
    if (!ctx.whichever)
        return -1;
    char name[256];
    LogMute mute;  // enumeration errors go to the null device
    int n;
    // readName ends the enumeration with -1, and empty names are skipped. Each device that opens
    // is probed with a 36-byte INQUIRY, and the first one that answers becomes the context's
    // device.
    while ((n = ctx.device.readName(name, sizeof name)) != -1) {
        if (n == 0 || ctx.device.open(name) != 0)
            continue;
        prepare(ctx);
        static const uint8_t kInquiry[6] = {0x12, 0, 0, 0, 0x24, 0};
        uint8_t reply[36];
        if (ctx.device.say(kInquiry, 6, reply, sizeof reply, 1) == 0) {
            ctx.deviceName = name;
            return handOut(ctx);
        }
    }
    reopenLast(ctx);
    return -1;
}

int sclCompare(SclContext& ctx, int result) {
    // When both views are the same buffer there is nothing to compare against.
    if (ctx.dataIn == ctx.dataOut) {
        logWrite("// scsicmd.sclCompare: can't compare without the data out\n");
        return result;
    }
    // The count is the bytes received by a data-in command, otherwise the total length.
    long count = ctx.received >= 0 ? ctx.received : ctx.totalLength;
    // A mismatch makes any result negative with bit 2000h set, keeping its low bits.
    if (count > 0 && std::memcmp(ctx.dataIn, ctx.dataOut, static_cast<size_t>(count)) != 0)
        return result | ~0x1FFF;
    return result;
}

int sclTo(SclContext& ctx) {
    if (!ctx.haveTo)
        return 0;
    FILE* file = openNamed(ctx.toName, "wb", stdout);
    if (!file) {
        logPrintf("scl.sclTo.fopen: %s\n", ctx.toName.c_str());
        return -1;
    }
    size_t total = static_cast<size_t>(std::max(ctx.totalLength, 0L));
    // Writes the full total of dataIn, whatever was received. The flush is checked as well, so a
    // buffered write error also fails.
    bool ok = std::fwrite(ctx.dataIn, 1, total, file) == total;
    ok = std::fflush(file) == 0 && ok;
    closeNamed(file, stdout);
    return ok ? 0 : -1;
}

int sclSay(SclContext& ctx) {
    // dataIn starts as a copy of dataOut, so bytes that are not received keep the out pattern.
    if (ctx.totalLength > 0)
        std::memcpy(ctx.dataIn, ctx.dataOut, static_cast<size_t>(ctx.totalLength));
    ctx.received = -1;
    // A command with both data in and data out, or with no CDB, is refused after the copy.
    if (ctx.cdbLength < 0 || (ctx.inLength != 0 && ctx.outLength != 0))
        return -1;
    const uint8_t* cdb = ctx.cdb.data();
    size_t cdbLength = static_cast<size_t>(ctx.cdbLength);
    // The dumps are built only when the log takes them (a disabled log drops them anyway).
    const bool dumps = ctx.verbose && logWanted();
    if (dumps) {
        std::string text = "\nBefore (send data to scanner):\n" + sclDumpCdb(cdb, cdbLength);
        if (ctx.outLength > 0)
            text += sclDumpData(ctx.dataOut, static_cast<size_t>(ctx.outLength));
        logWrite(text);
    }
    int result;
    // The expected count is what senseReport measures the residue against.
    long expected = ctx.inLength > 0 ? ctx.inLength : ctx.outLength;
    if (ctx.loop) {
        loopback(ctx);
        // The loop result is outLength, which is 0 for a data-in loop.
        result = static_cast<int>(ctx.outLength);
        ctx.received = ctx.inLength;
    } else if (ctx.outLength > 0) {
        // Data out is sent from dataIn, which holds the copy of dataOut made above. The last
        // argument is 2 for out, 1 for in and 0 for none.
        result = ctx.device.say(cdb, static_cast<int>(cdbLength), ctx.dataIn, ctx.outLength, 2);
    } else if (ctx.inLength > 0) {
        result = ctx.device.say(cdb, static_cast<int>(cdbLength), ctx.dataIn, ctx.inLength, 1);
        ctx.received = ctx.device.bytesTransferred(result >= 0 ? ctx.inLength - result : 0);
    } else {
        // received stays -1 for data-out and no-data commands, so the After dump shows nothing and
        // sclCompare uses the total length.
        result = ctx.device.say(cdb, static_cast<int>(cdbLength), nullptr, 0, 0);
    }
    if (dumps) {
        long shown = ctx.received >= 0 ? ctx.received : 0;
        logWrite("\nAfter (received data from scanner):\n" +
                 sclDumpData(ctx.dataIn, static_cast<size_t>(shown)));
    }
    // The loop has no device, so there is no sense to report.
    if (!ctx.loop)
        senseReport(ctx, expected);
    if (ctx.compare)
        result = sclCompare(ctx, result);
    // The identification is written only for a successful default INQUIRY with at least 36 bytes
    // received. Otherwise an empty line is logged.
    if (result == 0 && ctx.defaultCommand && logWanted()) {
        std::string line = ctx.received >= 36 ? identification(ctx) : "";
        logWrite(line + "\n");
    }
    int to = sclTo(ctx);
    // A failed command takes precedence over a failed write of the received data.
    return result == 0 ? to : result;
}
