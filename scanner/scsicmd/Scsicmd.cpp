// scsicmdMain and scsicmdSend: the interpreter context of the scanner start-up and the
// scsicmd route that reuses it.
#include "scanner/scsicmd/Scsicmd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "scanner/fsLog.h"

namespace {

// Transfer buffers of the scsicmd route.
constexpr long kTransferBufferSize = kSclBufferCap;
constexpr long kMaxTransfer = 90000;

struct Route {
    std::unique_ptr<SclContext> context;
    std::vector<uint8_t> cdb = std::vector<uint8_t>(kTransferBufferSize);
    std::vector<uint8_t> dataOut = std::vector<uint8_t>(kTransferBufferSize);
    std::vector<uint8_t> dataIn = std::vector<uint8_t>(kTransferBufferSize);
};

Route& route() {
    static Route r;
    return r;
}

int runCommands(SclContext& ctx) {
    int result = -1;
    bool opened = false;
    while (sclOpenNext(ctx) == 0) {
        opened = true;
        result = sclFrom(ctx);
        if (result == 0)
            result = sclSay(ctx);
        fsLogResult("scsicmd.main", result);
    }
    return opened ? result : -1;
}

int runMain(int argc, const char* const* argv, const std::string& deviceName) {
    const char* env = std::getenv("SCSICMD");
    // A new start-up replaces the old context and closes its device.
    route().context.reset();
    auto ctx = std::make_unique<SclContext>();
    SclContext& c = *ctx;
    route().context = std::move(ctx);
    if (argc <= 1)
        return -1;
    // The device name field and SCSICMD come from outside: names and a few safe options only.
    ArgWords outside = argsNew(argsSplit(env ? env : deviceName));
    if (sclParseArgs(c, outside, true) != 0)
        return -1;
    std::vector<std::string> fixed(argv + 1, argv + argc);
    c.args = argsNew(fixed);
    if (sclParseArgs(c, c.args) != 0 || c.help)
        return -1;
    sclDefaults(c);
    if (sclCheckLength(c) != 0 || sclAlloc(c) != 0)
        return -1;
    return runCommands(c);
}

int sendThroughContext(const uint8_t* cdb, int cdbLength, uint8_t* data, long length,
                       int direction) {
    Route& r = route();
    if (!r.context || !cdb || cdbLength < 1 || cdbLength > 16 || length < 0 ||
        (length > 0 && !data))
        return -1;
    if (length > kMaxTransfer) {
        logWrite(kSclLengthMessage);
        return -1;
    }
    SclContext& ctx = *r.context;
    if (ctx.totalLength > kTransferBufferSize)
        return -1;
    std::memcpy(r.cdb.data(), cdb, static_cast<size_t>(cdbLength));
    ctx.cdb.assign(r.cdb.begin(), r.cdb.begin() + cdbLength);
    ctx.cdbLength = cdbLength;
    if (length > 0 && direction == 8) {
        // Data in: the device fills the data-in buffer and only the received bytes go back,
        // so of the caller's bytes only those that sclSay first copies from data out into
        // data in are needed.
        const long copied = std::min(length, std::max(ctx.totalLength, 0L));
        std::memcpy(r.dataOut.data(), data, static_cast<size_t>(copied));
    } else if (length > 0) {
        std::memcpy(r.dataOut.data(), data, static_cast<size_t>(length));
        std::memcpy(r.dataIn.data(), data, static_cast<size_t>(length));
    }
    ctx.dataOut = r.dataOut.data();
    // A data-in command that holds the whole total length is received straight into the
    // caller's buffer (what the data-in buffer would hold and hand back is the same), so a
    // long READ is copied once, not three times.
    const bool intoCaller = direction == 8 && length > 0 && ctx.totalLength <= length;
    ctx.dataIn = intoCaller ? data : r.dataIn.data();
    ctx.inLength = direction == 8 ? length : 0;
    ctx.outLength = direction == 8 ? 0 : length;
    ctx.defaultCommand = false;
    int result = sclSay(ctx);
    if (intoCaller) {
        ctx.dataIn = r.dataIn.data();
        ctx.received = -1;  // the context's buffer holds none of it
        return result;
    }
    // Only the bytes received go back: the rest of the caller's buffer keeps its own bytes.
    if (direction == 8 && length > 0 && ctx.received > 0) {
        const long received = std::min(ctx.received, length);
        std::memcpy(data, r.dataIn.data(), static_cast<size_t>(received));
    }
    return result;
}

}  // namespace

int scsicmdMain(int argc, const char* const* argv, const std::string& deviceName) {
    try {
        return runMain(argc, argv, deviceName);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int scsicmdSend(const uint8_t* cdb, int cdbLength, uint8_t* data, long length, int direction) {
    try {
        return sendThroughContext(cdb, cdbLength, data, length, direction);
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

SclContext* scsicmdContext() {
    return route().context.get();
}

std::vector<uint8_t> scsicmdReceived() {
    SclContext* ctx = scsicmdContext();
    if (!ctx || !ctx->dataIn || ctx->received <= 0)
        return {};
    return std::vector<uint8_t>(ctx->dataIn, ctx->dataIn + ctx->received);
}

void scsicmdReset() {
    route().context.reset();
}
