// The generic SCSI device beneath the scsicmd interpreter: forwards each call to the module
// that opened the current name (ASPI for "h.t.l", pass-through for any other name).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "scanner/scsicmd/AspiDevice.h"
#include "scanner/scsicmd/SptxDevice.h"

class ScsiDevice {
  public:
    enum class Module { None, Aspi, Sptx };

    ScsiDevice();

    int open(const std::string& name);
    void close();
    void setSenseLength(int length);
    // Seconds and nanoseconds; -1 when the current module refuses the time-out.
    int setTimeout(long seconds, long nanoseconds);
    // Direction 1 data in, 2 data out, 0 none; the modules' common result.
    int say(const uint8_t* cdb, int cdbLength, uint8_t* data, long length, int direction);
    long bytesTransferred(long fallback) const;
    int copySense(uint8_t* buffer, int max, int fallback) const;
    // Next name: the ASPI enumeration, then the pass-through one. Length with the zero,
    // 0 when the buffer is too small, -1 at the end.
    int readName(char* buffer, size_t size);
    // "ASPI" or a name ending in ".dll" detaches the pass-through module; "SPT", "SPTD",
    // "SPTX" (any case) detach the ASPI module and set the direct threshold. -1 otherwise.
    int selectModule(const std::string& keyword);

    Module current() const { return current_; }
    SptxDevice* sptx() { return sptx_.get(); }
    AspiDevice* aspi() { return aspi_.get(); }

  private:
    const ScsiModuleResult* last() const;

    Module current_ = Module::None;
    std::unique_ptr<AspiDevice> aspi_;
    std::unique_ptr<SptxDevice> sptx_;
    bool aspiNamesDone_ = false;
};

// True when the name is exactly three decimal numbers 0-255 separated by points.
bool isAspiAddressName(const std::string& name);
