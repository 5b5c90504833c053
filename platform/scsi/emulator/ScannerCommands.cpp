// The emulated scanner's command set: one handler per opcode over the model.
#include "platform/scsi/emulator/ScannerCommands.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace scsi {
namespace {

// Big-endian field readers for CDB and parameter bytes; for example be24 of {0x00, 0x01, 0x02}
// gives 0x0102 = 258.
uint32_t be16(const uint8_t* p) {
    return uint32_t{p[0]} << 8 | p[1];
}
uint32_t be24(const uint8_t* p) {
    return uint32_t{p[0]} << 16 | be16(p + 1);
}
uint32_t be32(const uint8_t* p) {
    return be16(p) << 16 | be16(p + 2);
}

// The check-condition outcome carries sense key, ASC and ASCQ; `transferred` keeps its default of
// 0, so a failing command never reports data.
CommandOutcome fail(uint8_t key, uint8_t asc, uint8_t ascq = 0) {
    CommandOutcome out;
    out.status = kStatusCheckCondition;
    out.sense = {key, asc, ascq};
    return out;
}

CommandOutcome good() {
    return {};
}

CommandOutcome illegalField() {
    return fail(kSenseIllegalRequest, 0x24);
}  // CDB
CommandOutcome illegalParameter() {
    return fail(kSenseIllegalRequest, 0x26);
}  // data
CommandOutcome parameterLengthError() {
    return fail(kSenseIllegalRequest, 0x1A);
}
CommandOutcome sequenceError() {
    return fail(kSenseIllegalRequest, 0x2C);
}

// Sends up to `allocation` bytes of a reply block.
template <size_t N>
CommandOutcome reply(const CommandRequest& req, const std::array<uint8_t, N>& block,
                     size_t allocation) {
    CommandOutcome out;
    // The byte count is the smallest of the block size, the CDB allocation length and the host
    // buffer. A 36-byte INQUIRY block with allocation 5 sends 5 bytes, and with allocation 96 and
    // capacity 64 it sends 36. When the count is zero the copy is skipped, so a null `dataIn` is
    // never touched.
    out.transferred = std::min({N, allocation, req.inCapacity});
    if (out.transferred > 0)
        std::memcpy(req.dataIn, block.data(), out.transferred);
    return out;
}

// The parameter data of a data-out command, when the CDB announces and the host sent `need`.
const uint8_t* parameters(const CommandRequest& req, uint32_t announced, size_t need) {
    // Null means the CDB announced too little, the host sent too little, or there is no buffer.
    // Callers turn null into a parameter length error and may then read `need` bytes unchecked.
    if (announced < need || req.outLength < need || req.dataOut == nullptr)
        return nullptr;
    return req.dataOut;
}

void endScan(EmulatorModel& m) {
    // Dropping the stream is what ends a scan; runScannerCommand then reports `scanActive` false.
    m.stream.reset();
}

void switchLamp(LampState& lamp, bool on, int64_t now) {
    // `onSince` is set only on an off-to-on switch, so a repeated "on" keeps counting from the
    // first switch-on. An off lamp's stale `onSince` is ignored by lampReply.
    if (on && !lamp.on)
        lamp.onSince = now;
    lamp.on = on;
}

CommandOutcome inquiry(EmulatorModel& m, const CommandRequest& req) {
    // Only two forms are answered: EVPD clear with page 0 gives the standard block, and EVPD set
    // with page F0h gives the override if one is set, else the normal page. Every other
    // combination is an illegal CDB field.
    const bool vital = req.cdb[1] & 0x01;
    const uint8_t page = req.cdb[2];
    const size_t allocation = be16(req.cdb + 3);
    if (!vital && page == 0)
        return reply(req, inquiryReply(m.identity), allocation);
    if (vital && page == 0xF0)
        return reply(req, m.pageF0Override.value_or(normalPageF0()), allocation);
    return illegalField();
}

CommandOutcome modeSelect(EmulatorModel& m, const CommandRequest& req) {
    const uint8_t* data = parameters(req, req.cdb[4], 12);
    if (data == nullptr)
        return parameterLengthError();
    // Byte 3 of the header is the descriptor length, so the page starts after it: with no
    // descriptors the page is at 4 and needs 10 bytes, and with data[3] = 8 it is at 12 and needs
    // 18. Both the announced length and the bytes sent must cover this.
    const size_t page = 4 + data[3];  // after the header and any block descriptors
    if (page + 6 > std::min<size_t>(req.cdb[4], req.outLength))
        return parameterLengthError();
    const uint32_t divisor = be16(data + page + 4);
    // The top two bits of the page code are masked off. The page must be 03h with length 6 and a
    // zero byte 2, and a zero divisor is refused because it would make every window size zero.
    if ((data[page] & 0x3F) != 0x03 || data[page + 1] != 6 || data[page + 2] != 0 || divisor == 0)
        return illegalParameter();
    // A window given in other units no longer says what to scan: it must be set again.
    if (divisor != m.state.divisor)
        m.state.hasWindow = false;
    m.state.divisor = static_cast<uint16_t>(divisor);
    return good();
}

CommandOutcome scan(EmulatorModel& m, const CommandRequest& req) {
    // The checks run in this order: the one-byte parameter list must be zero, then a holder must
    // be present, then a window must be set.
    const uint8_t* data = parameters(req, req.cdb[4], 1);
    if (data == nullptr)
        return parameterLengthError();
    if (data[0] != 0)
        return illegalParameter();
    if (m.state.holder == HolderType::None)
        return fail(kSenseNotReady, 0x3A);  // medium not present
    if (!m.state.hasWindow)
        return fail(kSenseNotReady, 0x04, 0x02);  // SET WINDOW required first
    const int frame = frameAtPosition(m.state.position);
    // The visible lamp takes precedence, so a scan with both lamps on counts as visible and
    // records its frame.
    const Lighting lighting = m.state.visibleLamp.on    ? Lighting::Visible
                              : m.state.infraredLamp.on ? Lighting::Infrared
                                                        : Lighting::Dark;
    if (lighting == Lighting::Visible)
        m.state.visibleSeenFrame = frame;
    // An infrared scan sees film only if the last visible scan was of this same window, or if no
    // visible scan has happened since power-on (-1). After the head passes a solid part (0), every
    // infrared-only scan sees an empty window.
    const bool filmTakenOut = lighting == Lighting::Infrared && m.state.visibleSeenFrame != -1 &&
                              m.state.visibleSeenFrame != frame;
    // Frame 0 is the holder bar. A frame past `frameCount` is empty: with 4 frames loaded, frame 5
    // shows an empty window. `std::max(frame, 1)` still gives the scene a frame number of at least
    // 1.
    const SceneContent content = frame == 0 ? SceneContent::HolderBar
                                 : frame > m.state.frameCount || filmTakenOut
                                     ? SceneContent::EmptyWindow
                                     : SceneContent::Film;
    // The new stream replaces any previous one, and that stream's undelivered bytes are lost.
    m.stream = std::make_unique<ScanStream>(FilmScene(content, std::max(frame, 1)), lighting,
                                            scanGeometry(m.state.window, m.state.divisor));
    return good();
}

bool windowValid(const ScanWindow& w, uint16_t divisor) {
    auto resolutionOk = [](int r) { return r >= 60 && r <= 4000; };
    // Limits are in divisor units. X spans 1 inch and Y spans 5904/4000 inch, so divisor 1200
    // gives maxX 1200 and maxY 5904 × 1200 / 4000 = 1771. The sums are taken in 64 bits so that a
    // huge x plus width cannot wrap past the limit.
    const uint64_t maxX = divisor;                          // 1 inch
    const uint64_t maxY = uint64_t{5904} * divisor / 4000;  // 1.476 inch
    const bool bitsOk =
        w.bitsPerPixel == 1 || w.bitsPerPixel == 8 || w.bitsPerPixel == 14 || w.bitsPerPixel == 16;
    const bool compositionOk = w.composition == 0 || w.composition == 2 || w.composition == 5;
    return resolutionOk(w.xResolution) && resolutionOk(w.yResolution) && bitsOk && compositionOk &&
           w.width > 0 && w.length > 0 && uint64_t{w.x} + w.width <= maxX &&
           uint64_t{w.y} + w.length <= maxY && scanGeometry(w, divisor).bytesPerLine > 0;
}

CommandOutcome setWindow(EmulatorModel& m, const CommandRequest& req) {
    // The parameter list length comes from CDB bytes 6-8, and 72 bytes are needed: an 8-byte
    // header followed by the descriptor. Header bytes 6-7 must give a descriptor length of at
    // least 64.
    const uint8_t* data = parameters(req, be24(req.cdb + 6), 72);
    if (data == nullptr)
        return parameterLengthError();
    const uint8_t* d = data + 8;
    if (be16(data + 6) < 64 || d[0] != 0)
        return illegalParameter();
    ScanWindow w;
    w.xResolution = static_cast<int>(be16(d + 2));
    w.yResolution = static_cast<int>(be16(d + 4));
    w.x = be32(d + 6);
    w.y = be32(d + 10);
    w.width = be32(d + 14);
    w.length = be32(d + 18);
    w.composition = d[25];
    w.bitsPerPixel = d[26];
    // Validation uses the current divisor, so MODE SELECT belongs before SET WINDOW; a later
    // divisor change clears `hasWindow` again.
    if (!windowValid(w, m.state.divisor))
        return illegalParameter();
    m.state.window = w;
    m.state.hasWindow = true;
    return good();
}

CommandOutcome read(EmulatorModel& m, const CommandRequest& req) {
    if (req.cdb[2] != 0)
        return illegalField();  // only image data
    // A READ with no stream, or one issued after the last byte was delivered, drops the stream and
    // fails. This is how a finished scan ends.
    if (!m.stream || m.stream->delivered() >= m.stream->totalBytes()) {
        endScan(m);
        return sequenceError();
    }
    CommandOutcome out;
    // The transfer length in bytes 6-8 is capped by the host buffer. A length of zero succeeds
    // without touching the stream.
    const size_t length = std::min<size_t>(be24(req.cdb + 6), req.inCapacity);
    out.transferred = length > 0 ? m.stream->read(req.dataIn, length) : 0;
    return out;
}

CommandOutcome getDataStatus(EmulatorModel& m, const CommandRequest& req) {
    DataStatusReply status;
    // Without a window, the reply keeps the DataStatusReply defaults. The override replaces the
    // whole computed status.
    if (m.state.hasWindow) {
        const ScanGeometry g = scanGeometry(m.state.window, m.state.divisor);
        status.bytesPerLine = g.bytesPerLine;
        status.lines = static_cast<uint32_t>(g.lines);
        // The total is clamped so that windows over 4 GiB report UINT32_MAX rather than wrapped
        // bits.
        status.totalBytes = static_cast<uint32_t>(std::min<uint64_t>(g.totalBytes(), UINT32_MAX));
        status.totalBytes2 = status.totalBytes;
    }
    return reply(req, dataStatusReply(m.dataStatusOverride.value_or(status)), be24(req.cdb + 6));
}

CommandOutcome defineScanMode(EmulatorModel& m, const CommandRequest& req) {
    const uint8_t* data = parameters(req, req.cdb[4], 38);
    if (data == nullptr)
        return parameterLengthError();
    // The block is kept verbatim and only marks `hasScanMode`; nothing here interprets it.
    std::copy_n(data, 38, m.state.scanMode.begin());
    m.state.hasScanMode = true;
    return good();
}

CommandOutcome executeAfAe(EmulatorModel& m, const CommandRequest& req) {
    const uint8_t* data = parameters(req, be24(req.cdb + 6), 8);
    if (data == nullptr)
        return parameterLengthError();
    m.state.focus = data[3];
    return good();
}

CommandOutcome movePosition(EmulatorModel& m, const CommandRequest& req) {
    // The position is stored before any eject or load. Landing on a solid part (frame 0) resets
    // `visibleSeenFrame` to 0, so the next infrared-only scan sees an empty window.
    m.state.position = static_cast<int>(be16(req.cdb + 3));
    if (frameAtPosition(m.state.position) == 0)
        m.state.visibleSeenFrame = 0;
    if (req.cdb[1] == 1 && req.cdb[2] == 1) {  // eject
        m.state.holder = HolderType::None;
        m.state.frameCount = 0;
        endScan(m);
    } else if (req.cdb[1] == 1 && req.cdb[2] == 0 && m.state.holder == HolderType::None) {
        // Holder load: the ejected holder goes back in.
        m.state.holder = m.state.holderAtHand;
        m.state.frameCount = m.state.framesAtHand;
    }
    return good();
}

CommandOutcome setLamp(EmulatorModel& m, const CommandRequest& req) {
    // One clock reading serves both lamps, so lamps switched on by the same command share
    // `onSince`.
    const int64_t now = m.clock();
    switchLamp(m.state.visibleLamp, req.cdb[2] != 0, now);
    switchLamp(m.state.infraredLamp, req.cdb[3] != 0, now);
    return good();
}

CommandOutcome controlLed(EmulatorModel& m, const CommandRequest& req) {
    const uint8_t* data = parameters(req, be24(req.cdb + 6), 4);
    if (data == nullptr)
        return parameterLengthError();
    m.state.ledRate = data[0];
    return good();
}

// Opcodes of 6-byte CDBs: group 0 and DEFINE SCAN MODE.
size_t cdbSize(uint8_t opcode) {
    // For example, 12h gives 6, D6h gives 6, and 28h and E1h give 10.
    return opcode < 0x20 || opcode == 0xD6 ? 6 : 10;
}

bool knownOpcode(uint8_t opcode) {
    // This list must match the dispatch cases; an opcode listed here without a case would fall to
    // the default failure.
    static constexpr uint8_t kOpcodes[] = {0x00, 0x12, 0x15, 0x16, 0x1B, 0x24, 0x28, 0x34, 0xD6,
                                           0xE0, 0xE1, 0xE4, 0xE6, 0xE7, 0xE8, 0xEA, 0xF3};
    return std::find(std::begin(kOpcodes), std::end(kOpcodes), opcode) != std::end(kOpcodes);
}

CommandOutcome dispatch(EmulatorModel& m, const CommandRequest& req) {
    switch (req.cdb[0]) {
        case 0x00:
            return good();  // TEST UNIT READY
        case 0x12:
            return inquiry(m, req);
        case 0x15:
            return modeSelect(m, req);
        case 0x16:
            m.state.reserved = true;
            return good();  // RESERVE UNIT
        case 0x1B:
            return scan(m, req);
        case 0x24:
            return setWindow(m, req);
        case 0x28:
            return read(m, req);
        case 0x34:
            return getDataStatus(m, req);
        case 0xD6:
            return defineScanMode(m, req);
        case 0xE0:
            return executeAfAe(m, req);
        case 0xE1:
            // FILM STATUS and the lamp query (EAh) take their allocation length from bytes 6-8, as
            // the 10-byte commands do.
            return reply(req, filmStatusReply(m.state), be24(req.cdb + 6));
        case 0xE4:
            endScan(m);
            return good();  // CANCEL
        case 0xE6:
            return movePosition(m, req);
        case 0xE7:
            return setLamp(m, req);
        case 0xE8:
            m.state.frame = req.cdb[1];
            return good();  // SET FRAME
        case 0xEA:
            return reply(req, lampReply(m.state, m.clock()), be24(req.cdb + 6));
        case 0xF3:
            return controlLed(m, req);
        default:
            return fail(kSenseIllegalRequest, 0x20);
    }
}

}  // namespace

CommandOutcome runScannerCommand(EmulatorModel& m, const CommandRequest& req) {
    // The opcode is checked before the CDB length, so an unknown opcode in a short CDB reports an
    // invalid operation code rather than a field error.
    if (req.cdb == nullptr || req.cdbLength == 0 || !knownOpcode(req.cdb[0]))
        return fail(kSenseIllegalRequest, 0x20);  // invalid operation code
    if (req.cdbLength < cdbSize(req.cdb[0]))
        return illegalField();
    CommandOutcome out = dispatch(m, req);
    // The stream's progress is mirrored into the state after every command, failed ones included,
    // so readers of `state` never need the stream itself.
    m.state.scanActive = m.stream != nullptr;
    m.state.bytesDelivered = m.stream ? m.stream->delivered() : 0;
    m.state.streamBytes = m.stream ? m.stream->totalBytes() : 0;
    return out;
}

}  // namespace scsi
