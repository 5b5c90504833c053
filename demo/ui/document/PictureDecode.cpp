#include "demo/ui/document/PictureDecode.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "demo/rawscan/ScanFolder.h"
#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeLimits.h"
#include "platform/kit/decode/KitDecodeOutside.h"
#include "platform/parallel/RowBands.h"

namespace {

bool decodeOnce(KitImage& image, const std::string& path, uint32_t type) {
    // The probe of a scan folder's file tries the raw-scan decoder, which lives in this
    // program and reads only the scan's own description and samples.
    if (type == KIT_FORMAT_UNKNOWN && inScanFolder(path)) {
        image.GetRawScan().fileName = path;
        if (image.Load(path.c_str(), KIT_FORMAT_NBX))
            return true;
        if (image.GetEscape() > 0)
            return false;
    }
    return kitDecodeOutside(image, path, type);
}

// The helper ended the decode at one of its limits (memory, time) or its decoder crashed: the
// texts kitDecodeOutside gives for those ends. The same file would meet the same end in the
// other formats.
bool decodeEndedAtLimit(const std::string& error) {
    for (const char* start :
         {"decoding needs more than ", "decoding took longer than ", "the decoder failed"})
        if (error.rfind(start, 0) == 0)
            return true;
    return false;
}

std::mutex turnsLock;
std::condition_variable turnEnded;
int decoding = 0;  // guarded by turnsLock

// One of the pictureDecodesAtOnce() decodes, held while it lives. The wait for it ends early
// when the image's escape value is set (Escape, or the document closing): that value is no
// signal, so the wait looks at it every few milliseconds.
class DecodeTurn {
  public:
    explicit DecodeTurn(const KitImage& image) {
        std::unique_lock<std::mutex> lock(turnsLock);
        while (decoding >= pictureDecodesAtOnce()) {
            if (image.GetEscape() > 0)
                return;
            turnEnded.wait_for(lock, std::chrono::milliseconds(20));
        }
        ++decoding;
        taken_ = true;
    }
    ~DecodeTurn() {
        if (!taken_)
            return;
        {
            std::lock_guard<std::mutex> lock(turnsLock);
            --decoding;
        }
        turnEnded.notify_one();
    }
    DecodeTurn(const DecodeTurn&) = delete;
    DecodeTurn& operator=(const DecodeTurn&) = delete;

    bool taken() const { return taken_; }

  private:
    bool taken_ = false;
};

}  // namespace

int pictureDecodesAtOnce() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const uint64_t physical =
        pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : uint64_t{8} << 30;
    const uint64_t fit = physical / std::max<uint64_t>(kitDecodeMemoryCap(kitDecodeLimits()), 1);
    return int(std::clamp<uint64_t>(fit, 1, std::max(workerCount(), 1u)));
}

int decodePictureFile(KitImage& image, const std::string& path, int type) {
    const DecodeTurn turn(image);
    if (!turn.taken()) {
        image.SetLastError("Cancelled");
        return 0;
    }
    if (decodeOnce(image, path, uint32_t(type)))
        return int(image.GetType());
    if (type == KIT_FORMAT_UNKNOWN || image.GetEscape() > 0 ||
        decodeEndedAtLimit(image.GetLastError()))
        return 0;
    const std::string refusal = image.GetLastError();
    if (decodeOnce(image, path, KIT_FORMAT_UNKNOWN))
        return int(image.GetType());
    // The content is no other format either: the named format's reason is the one to give;
    // but a picture of another format that met a limit is refused for that limit.
    if (image.GetEscape() <= 0 && !decodeEndedAtLimit(image.GetLastError()))
        image.SetLastError(refusal);
    return 0;
}
