// A small in-process SCSI device for the scanner tests: answers INQUIRY with a configurable
// identity, records every command, and can be told to answer the next command otherwise.
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/scsi/ScsiTarget.h"
#include "scanner/fsLog.h"

struct ScriptedTarget : scsi::ScsiTarget {
    struct Command {
        std::vector<uint8_t> cdb;
        scsi::ScsiDirection direction;
        size_t length;
    };
    std::string vendor = "CANON";
    std::string product = "IX-40015G";
    size_t inquiryLength = 36;           // bytes the INQUIRY answer holds
    std::vector<scsi::ScsiResult> next;  // answers for the next commands, in order
    std::vector<Command> commands;

    scsi::ScsiResult execute(const uint8_t* cdb, size_t cdbLength, scsi::ScsiDirection dir,
                             uint8_t* data, size_t length, unsigned) override {
        commands.push_back({std::vector<uint8_t>(cdb, cdb + cdbLength), dir, length});
        scsi::ScsiResult r;
        if (!next.empty()) {
            r = next.front();
            next.erase(next.begin());
            return r;
        }
        if (cdb[0] == 0x12 && dir == scsi::ScsiDirection::In) {
            uint8_t reply[36] = {0x06, 0, 0x02, 0x02, 31};
            std::memset(reply + 8, ' ', 28);
            std::memcpy(reply + 8, vendor.data(), std::min<size_t>(vendor.size(), 8));
            std::memcpy(reply + 16, product.data(), std::min<size_t>(product.size(), 16));
            std::memcpy(reply + 32, "1.00", 4);
            size_t n = std::min({length, inquiryLength, sizeof reply});
            std::memcpy(data, reply, n);
            r.residue = static_cast<int32_t>(length - n);
        }
        return r;
    }
};

// CHECK CONDITION with fixed-format sense key/ASC/ASCQ.
inline scsi::ScsiResult checkCondition(uint8_t key, uint8_t asc, uint8_t ascq) {
    scsi::ScsiResult r;
    r.scsiStatus = scsi::kStatusCheckCondition;
    r.sense[0] = 0x70;
    r.sense[2] = key;
    r.sense[7] = 10;
    r.sense[12] = asc;
    r.sense[13] = ascq;
    r.senseLength = 18;
    return r;
}

// Opens a fresh command log in a temporary folder and reads it back.
struct TempLog {
    std::filesystem::path path;
    TempLog() {
        path = std::filesystem::temp_directory_path() /
               ("scanner-log-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        logOpen(path.string());
    }
    ~TempLog() {
        logDisable();
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    std::string text() const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static int& counter() {
        static int n = 0;
        return n;
    }
};
