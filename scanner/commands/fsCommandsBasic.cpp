// TEST UNIT READY, INQUIRY (standard and page F0h), MODE SELECT, RESERVE UNIT and CANCEL.
#include <algorithm>
#include <cstring>
#include <string>

#include "scanner/commands/fsCommands.h"
#include "scanner/commands/fsExecute.h"
#include "scanner/fsLog.h"
#include "scanner/commands/fsTrace.h"
#include "scanner/commands/fsWire.h"

namespace {

// Vendor, product and revision of standard inquiry data, up to the first zero byte.
std::string identity(const uint8_t* reply) {
    // Joins vendor (bytes 8-15), product (16-31) and revision (32-35) with single spaces, 30
    // characters in all. find returns npos when there is no zero byte, and substr then keeps all
    // 30. A reply of all zeros gives an empty text.
    std::string text(reinterpret_cast<const char*>(reply) + 8, 8);
    text += ' ';
    text.append(reinterpret_cast<const char*>(reply) + 16, 16);
    text += ' ';
    text.append(reinterpret_cast<const char*>(reply) + 32, 4);
    return text.substr(0, text.find('\0'));
}

// Page F0h arrives in wire order; the caller's copy gets its multi-byte fields in host order.
void pageToHostOrder(uint8_t* page) {
    // Each of these offsets holds a 16-bit field. fsGet16 reads it in wire order and memcpy puts
    // it back in host order at the same place, without an unaligned store.
    for (int at : {5, 7, 10, 12, 14, 16, 18}) {
        uint16_t v = static_cast<uint16_t>(fsGet16(page + at));
        std::memcpy(page + at, &v, sizeof v);
    }
    // The 32-bit fields of the page, converted the same way.
    for (int at : {20, 24}) {
        uint32_t v = fsGet32(page + at);
        std::memcpy(page + at, &v, sizeof v);
    }
}

}  // namespace

int fsTestUnitReady() {
    // kCdb is the CDB as it is expected to be. command compares it with the real one and dumps the
    // bytes only when they differ.
    static const uint8_t kCdb[6] = {0x00, 0, 0, 0, 0, 0};
    uint8_t cdb[6] = {0x00, 0, 0, 0, 0, 0};
    FsTrace trace;
    // Flushed before the send, so this line comes before anything the route logs, such as a sense
    // line.
    trace.command("TEST UNIT READY ", cdb, kCdb, 6, "- UNEXPECTED VALUES: ").add("\n").flush();
    int r = fsExecute(cdb, 6, kFsDirNone, nullptr, 0);
    trace.add("stat ready = %d\n", r).flush();
    fsLogResult("Test Unit Ready", r);
    return r;
}

int fsInquiry(uint8_t* reply) {
    static const uint8_t kCdb[6] = {0x12, 0, 0, 0, 0x24, 0};
    // The allocation length of 36 is 0x24, as in kCdb.
    uint8_t cdb[6] = {0x12, 0, 0, 0, kFsInquiryLength, 0};
    uint8_t data[kFsInquiryLength] = {};
    FsTrace trace;
    trace.command("INQUIRY ", cdb, kCdb, 6, "- UNEXPECTED VALUES: ").add("\n").flush();
    int r = fsExecute(cdb, 6, kFsDirIn, data, sizeof data);
    // Also after a failure, from whatever the buffer holds (zero when nothing arrived).
    trace.add("\t%s\n", identity(data).c_str()).flush();
    // The caller's buffer is written only when the command completed.
    if (r == 0 && reply)
        std::memcpy(reply, data, sizeof data);
    fsLogResult("Inquiry", r);
    return r;
}

int fsExtendedInquiry(uint8_t* reply) {
    static const uint8_t kCdb[6] = {0x12, 0x01, 0xF0, 0, 0x82, 0};
    // The EVPD bit selects vendor page F0h, and the allocation length is 130 (0x82).
    uint8_t cdb[6] = {0x12, 0x01, 0xF0, 0, kFsExtendedInquiryLength, 0};
    uint8_t data[kFsExtendedInquiryLength] = {};
    FsTrace trace;
    trace.command("INQUIRY (extended)", cdb, kCdb, 6, "- UNEXPECTED VALUES: ").add("\n").flush();
    int r = fsExecute(cdb, 6, kFsDirIn, data, sizeof data);
    // After a failure neither the page trace nor the caller's copy is produced.
    if (r == 0) {
        fsTracePageF0(trace, data);
        trace.flush();
        if (reply) {
            // Runs after fsTracePageF0, which needs the page still in wire order. The conversion
            // changes the local buffer, so it is done only when there is a caller's buffer to
            // fill.
            pageToHostOrder(data);
            std::memcpy(reply, data, sizeof data);
        }
    }
    fsLogResult("Extended Inquiry", r);
    return r;
}

int fsModeSelect() {
    static const uint8_t kCdb[6] = {0x15, 0x10, 0, 0, 0x0C, 0};
    // 0x0FA0 in bytes 8-9 is 4000 in wire order.
    static const uint8_t kList[12] = {0, 0, 0, 0, 0x03, 0x06, 0, 0, 0x0F, 0xA0, 0, 0};
    uint8_t cdb[6] = {0x15, 0x10, 0, 0, 12, 0};
    // Measurement-units page: inch as the basic unit, divided by 4000.
    uint8_t list[12] = {0, 0, 0, 0, 0x03, 0x06, 0, 0};
    // Bytes 10-11 stay zero from the brace initialisation.
    fsPut16(list + 8, 4000);
    FsTrace trace;
    trace.command("MODE SELECT ", cdb, kCdb, 6, "- UNEXPECTED CDB: ").add("\n");
    // command only checks the CDB, so the 12-byte parameter list is compared here on its own.
    if (std::memcmp(list, kList, sizeof kList) != 0)
        trace.add("\tUNEXPECTED VALUES: ").bytes(list, 12).add("\n");
    trace.flush();
    int r = fsExecute(cdb, 6, kFsDirOut, list, sizeof list);
    fsLogResult("Mode Select", r);
    return r;
}

int fsReserveUnit() {
    static const uint8_t kCdb[6] = {0x16, 0, 0, 0, 0, 0};
    uint8_t cdb[6] = {0x16, 0, 0, 0, 0, 0};
    FsTrace trace;
    trace.command("RESERVE UNIT ", cdb, kCdb, 6, "- UNEXPECTED VALUES: ").add("\n").flush();
    int r = fsExecute(cdb, 6, kFsDirNone, nullptr, 0);
    fsLogResult("Reserve Unit", r);
    return r;
}

int fsCancel() {
    // A 10-byte vendor CDB with opcode E4h and no data phase.
    static const uint8_t kCdb[10] = {0xE4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t cdb[10] = {0xE4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    FsTrace trace;
    trace.command("CANCEL ", cdb, kCdb, 10, "- UNEXPECTED VALUES: ").add("\n").flush();
    int r = fsExecute(cdb, 10, kFsDirNone, nullptr, 0);
    fsLogResult("Cancel", r);
    return r;
}
