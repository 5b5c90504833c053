// SET LAMP, GET LAMP and CONTROL LED.
#include "scanner/commands/fsCommands.h"
#include "scanner/commands/fsExecute.h"
#include "scanner/fsLog.h"
#include "scanner/commands/fsTrace.h"
#include "scanner/commands/fsWire.h"

int fsSetLamp(int visible, int infrared) {
    // The visible lamp's state goes in CDB byte 2 and the infrared lamp's in byte 3, each cut to a
    // byte.
    uint8_t cdb[10] = {0xE7, 0, static_cast<uint8_t>(visible), static_cast<uint8_t>(infrared)};
    FsTrace trace;
    trace.add("SET LAMP ");
    // Only the value 1 is described as on, and both phrases can appear with no separator. With
    // visible 2 and infrared 0, nothing is printed between "SET LAMP " and the newline.
    if (cdb[2] == 1)
        trace.add("visible lamp on");
    if (cdb[3] == 1)
        trace.add("infrared lamp on");
    if (cdb[2] == 0 && cdb[3] == 0)
        trace.add("lamps off");
    trace.add("\n").flush();
    int r = fsExecute(cdb, 10, kFsDirNone, nullptr, 0);
    fsLogResult("Set Lamp", r);
    return r;
}

int fsGetLamp(int* visibleOn, int* visibleSeconds, int* infraredOn, int* infraredSeconds) {
    // The 10 in the last length byte (0x0A) matches the 10-byte reply.
    static const uint8_t kCdb[10] = {0xEA, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0};
    uint8_t cdb[10] = {0xEA};
    fsPut24(cdb + 6, 10);
    uint8_t reply[10] = {};
    FsTrace trace;
    // The line ends only with the reply's description.
    trace.command("GET LAMP ", cdb, kCdb, 10, "- UNEXPECTED VALUES: cdb: ").flush();
    int r = fsExecute(cdb, 10, kFsDirIn, reply, sizeof reply);
    // After a failure nothing completes the line that has already been written.
    if (r == 0) {
        // Reply layout: byte 0 is the visible flag, bytes 1-4 the visible seconds, byte 5 the
        // infrared flag and bytes 6-9 the infrared seconds. The 32-bit values are in wire order.
        const int visibleTime = static_cast<int>(fsGet32(reply + 1));
        const int infraredTime = static_cast<int>(fsGet32(reply + 6));
        if (reply[0] == 1)
            trace.add("visible lamp has been on for %d seconds ", visibleTime);
        if (reply[5] == 1)
            trace.add("infrared lamp has been on for %d seconds ", infraredTime);
        if (reply[0] == 0 && reply[5] == 0)
            trace.add("lamps off");
        trace.add("\n").flush();
        if (visibleOn)
            *visibleOn = reply[0];
        if (visibleSeconds)
            *visibleSeconds = visibleTime;
        if (infraredOn)
            *infraredOn = reply[5];
        if (infraredSeconds)
            *infraredSeconds = infraredTime;
    }
    fsLogResult("Get Lamp", r);
    return r;
}

int fsControlLed(int rate) {
    static const uint8_t kCdb[10] = {0xF3, 0, 0, 0, 0, 0, 0, 0, 0x04, 0};
    uint8_t cdb[10] = {0xF3};
    // Four bytes of data go out, as the 0x04 in kCdb shows.
    fsPut24(cdb + 6, 4);
    // The rate is cut to one byte in data byte 0, and the other three bytes are zero.
    uint8_t data[4] = {static_cast<uint8_t>(rate)};
    FsTrace trace;
    trace.command("CONTROL LED ", cdb, kCdb, 10, "- UNEXPECTED CDB: ");
    trace.add("blink rate %d\n", data[0]).flush();
    int r = fsExecute(cdb, 10, kFsDirOut, data, sizeof data);
    fsLogResult("Control LED", r);
    return r;
}
