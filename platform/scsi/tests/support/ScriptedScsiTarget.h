// A ScsiTarget for tests: answers every command with a preset result and reply bytes, and
// records what it was asked.
#pragma once

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/scsi/ScsiTarget.h"

class ScriptedScsiTarget : public scsi::ScsiTarget {
  public:
    struct Call {
        std::vector<uint8_t> cdb;
        scsi::ScsiDirection direction;
        size_t length;
        unsigned timeoutMs;
        std::vector<uint8_t> dataOut;
    };

    scsi::ScsiResult result;     // returned by every command
    std::vector<uint8_t> reply;  // copied into data-in buffers (up to their length)

    scsi::ScsiResult execute(const uint8_t* cdb, size_t cdbLength, scsi::ScsiDirection direction,
                             uint8_t* data, size_t length, unsigned timeoutMs) override {
        std::lock_guard lock(mutex_);
        Call call{{cdb, cdb + cdbLength}, direction, length, timeoutMs, {}};
        if (direction == scsi::ScsiDirection::Out && data)
            call.dataOut.assign(data, data + length);
        if (direction == scsi::ScsiDirection::In && data && !reply.empty())
            std::memcpy(data, reply.data(), std::min(length, reply.size()));
        calls_.push_back(std::move(call));
        return result;
    }
    std::vector<Call> calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

  private:
    std::mutex mutex_;
    std::vector<Call> calls_;
};
