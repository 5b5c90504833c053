/*
 * Routes each SCSI call to one of two owned modules. open picks ASPI for a plain "h.t.l" address
 * and the pass-through module for any other name. current_ records which module opened the name,
 * and say, setTimeout and the result queries go to that module. selectModule drops one module for
 * good, after which names needing it fail to open.
 */
#include "scanner/scsicmd/ScsiDevice.h"

#include <strings.h>

#include <cstdio>

// Also refuses the signs and spaces that sscanf accepts, so "+1.2.3" or " 1.2.3" goes to the
// pass-through module.
bool isAspiAddressName(const std::string& name) {
    int h = 0, t = 0, l = 0;
    char extra = 0;
    if (std::sscanf(name.c_str(), "%d.%d.%d%c", &h, &t, &l, &extra) != 3)
        return false;
    return h >= 0 && h <= 255 && t >= 0 && t <= 255 && l >= 0 && l <= 255 &&
           name.find_first_not_of("0123456789.") == std::string::npos;
}

ScsiDevice::ScsiDevice()
    : aspi_(std::make_unique<AspiDevice>()), sptx_(std::make_unique<SptxDevice>()) {}

int ScsiDevice::open(const std::string& name) {
    // Closing first means a failed open leaves current_ at None.
    close();
    if (isAspiAddressName(name)) {
        if (!aspi_ || aspi_->open(name) != 0)
            return -1;
        current_ = Module::Aspi;
        return 0;
    }
    if (!sptx_ || sptx_->sptxOpen(name) != 0)
        return -1;
    current_ = Module::Sptx;
    return 0;
}

void ScsiDevice::close() {
    // Only the pass-through module is told to close; an ASPI address simply stops being current.
    if (sptx_)
        sptx_->close();
    current_ = Module::None;
}

void ScsiDevice::setSenseLength(int length) {
    if (aspi_)
        aspi_->setSenseLength(length);
    if (sptx_)
        sptx_->setSenseLength(length);
}

// Returns 0 when no module or the pass-through module is current; only a refusal from the ASPI
// module is passed on.
int ScsiDevice::setTimeout(long seconds, long nanoseconds) {
    if (current_ == Module::Aspi)
        return aspi_->setTimeout(seconds, nanoseconds);
    if (current_ == Module::Sptx)
        sptx_->setTimeout(seconds, nanoseconds);
    return 0;
}

int ScsiDevice::say(const uint8_t* cdb, int cdbLength, uint8_t* data, long length, int direction) {
    if (current_ == Module::Aspi)
        return aspi_->aspiSay(cdb, cdbLength, data, length, direction);
    if (current_ == Module::Sptx)
        return sptx_->sptxSay(cdb, cdbLength, data, length, direction);
    return -1;
}

const ScsiModuleResult* ScsiDevice::last() const {
    if (current_ == Module::Aspi)
        return &aspi_->last();
    if (current_ == Module::Sptx)
        return &sptx_->last();
    return nullptr;
}

long ScsiDevice::bytesTransferred(long fallback) const {
    const ScsiModuleResult* r = last();
    return r ? r->bytesTransferred(fallback) : fallback;
}

int ScsiDevice::copySense(uint8_t* buffer, int max, int fallback) const {
    const ScsiModuleResult* r = last();
    return r ? r->copySense(buffer, max, fallback) : fallback;
}

int ScsiDevice::readName(char* buffer, size_t size) {
    // Lists the ASPI addresses first. Once that list returns -1 it is marked done, and later calls
    // go straight to the pass-through names. A 0 for a small buffer does not end it.
    if (aspi_ && !aspiNamesDone_) {
        int n = aspi_->aspiReadName(buffer, size);
        if (n >= 0)
            return n;
        aspiNamesDone_ = true;
    }
    return sptx_ ? sptx_->sptxReadName(buffer, size) : -1;
}

// A keyword ending in ".dll" in any case also becomes the ASPI module file name. SPTX sets the
// threshold one past the pass-through capacity.
int ScsiDevice::selectModule(const std::string& keyword) {
    size_t n = keyword.size();
    if (keyword == "ASPI" || (n > 4 && strcasecmp(keyword.c_str() + n - 4, ".dll") == 0)) {
        if (keyword != "ASPI")
            AspiDevice::setModuleFileName(keyword);
        sptx_.reset();
        if (current_ == Module::Sptx)
            current_ = Module::None;
        return 0;
    }
    if (!sptx_)
        return -1;
    size_t threshold = 0;
    if (strcasecmp(keyword.c_str(), "SPT") == 0)
        threshold = SptxDevice::kNever;
    else if (strcasecmp(keyword.c_str(), "SPTD") == 0)
        threshold = 0;
    else if (strcasecmp(keyword.c_str(), "SPTX") == 0)
        threshold = sptx_->capacity() + 1;
    else
        return -1;
    aspi_.reset();
    if (current_ == Module::Aspi)
        current_ = Module::None;
    sptx_->setDirectThreshold(threshold);
    return 0;
}
