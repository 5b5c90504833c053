#include "platform/kit/decode/KitDecodeWire.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kRequestMagic = 0x5144544B;  // "KTDQ"
constexpr uint32_t kResultMagic = 0x5244544B;   // "KTDR"
// A request or a result's record holds an information record and a few numbers; more than
// this is not one. The caller reads the record into its own memory: a helper gone wrong must
// not make it allocate whatever size the shared memory was grown to.
constexpr uint64_t kMostRecordBytes = uint64_t{64} << 20;

class WireWriter {
  public:
    template <typename T>
    void put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* at = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), at, at + sizeof value);
    }
    void put(const std::string& text) {
        put(uint64_t(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    template <typename T>
    void field(const T& value) {
        put(value);
    }
    std::vector<uint8_t> bytes;
};

// Reads what a WireWriter wrote; once anything is missing every later read fails too.
class WireReader {
  public:
    WireReader(const uint8_t* at, std::size_t size) : at_(at), left_(size) {}
    template <typename T>
    bool get(T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!take(sizeof value)) {
            return false;
        }
        std::memcpy(&value, at_ - sizeof value, sizeof value);
        return true;
    }
    bool get(std::string& text) {
        uint64_t size = 0;
        if (!get(size) || size > left_ || !take(std::size_t(size))) {
            ok_ = false;
            return false;
        }
        text.assign(reinterpret_cast<const char*>(at_ - size), std::size_t(size));
        return true;
    }
    bool get(bool& flag) {
        uint8_t byte = 0;
        get(byte);
        flag = byte != 0;
        return ok_;
    }
    template <typename T>
    void field(T& value) {
        get(value);
    }
    bool ok() const { return ok_; }
    bool atEnd() const { return ok_ && left_ == 0; }

  private:
    bool take(std::size_t size) {
        if (!ok_ || size > left_) {
            ok_ = false;
            return false;
        }
        at_ += size;
        left_ -= size;
        return true;
    }
    const uint8_t* at_;
    std::size_t left_;
    bool ok_ = true;
};

// The information record, written or read field by field; the raw-scan record stays on the
// caller's side.
template <typename Wire, typename Info>
void exchangeInfo(Wire& wire, Info& info) {
    auto each = [&wire](auto&... fields) { (wire.field(fields), ...); };
    each(info.type, info.frameCount, info.frame, info.transIndex, info.transColor, info.jpegQuality,
         info.xDpi, info.yDpi, info.codecOptions, info.frameDelay, info.disposalMethod, info.loops,
         info.comment, info.lastError, info.notice, info.alphaMax, info.alphaPaletteEnabled);
}

// Moves all `size` bytes at `offset` with pread or pwrite, again after an interruption or a
// short move.
template <typename Move, typename Byte>
bool moveAll(Move move, int fd, Byte* at, std::size_t size, uint64_t offset) {
    while (size > 0) {
        const ssize_t done = move(fd, at, size, off_t(offset));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            return false;
        }
        at += done;
        size -= std::size_t(done);
        offset += uint64_t(done);
    }
    return true;
}

bool writeAll(int fd, const void* data, std::size_t size, uint64_t offset) {
    return moveAll(::pwrite, fd, static_cast<const uint8_t*>(data), size, offset);
}

bool readAll(int fd, void* data, std::size_t size, uint64_t offset) {
    return moveAll(::pread, fd, static_cast<uint8_t*>(data), size, offset);
}

uint64_t pageSize() {
    static const uint64_t size = uint64_t(::sysconf(_SC_PAGESIZE));
    return size;
}

uint64_t pageRounded(uint64_t bytes) {
    return (bytes + pageSize() - 1) / pageSize() * pageSize();
}

// Where the parts of a result lie.
struct ResultLayout {
    uint32_t magic = kResultMagic;
    uint32_t outcome = 0;
    uint64_t recordOffset = 0;
    uint64_t recordBytes = 0;
    uint64_t alphaOffset = 0;
    uint64_t alphaBytes = 0;
    uint64_t pixelOffset = 0;
    uint64_t pixelBytes = 0;
};

// The picture's own part of the record.
struct PictureShape {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bpp = 0;
    uint32_t colours = 0;
};

bool fits(uint64_t offset, uint64_t bytes, uint64_t size) {
    return offset <= size && bytes <= size - offset;
}

// True once the memory's size can no longer change: a result read while it could would be
// checked against one size and mapped with another, and touching the pixels past a later end
// kills the caller (SIGBUS). A helper that sealed the memory against further seals leaves it
// without these.
bool sealedSize(int fd) {
    constexpr int wanted = F_SEAL_SHRINK | F_SEAL_GROW;
    ::fcntl(fd, F_ADD_SEALS, wanted);
    const int seals = ::fcntl(fd, F_GET_SEALS);
    return seals >= 0 && (seals & wanted) == wanted;
}

// True once nothing can write the memory any more. The seal takes only when no writable
// shared mapping of it is left: not while something the helper started still holds one.
bool sealedAgainstWrites(int fd) {
    ::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SEAL);
    const int seals = ::fcntl(fd, F_GET_SEALS);
    return seals >= 0 && (seals & F_SEAL_WRITE) != 0;
}

// The pixels as a block of the caller's own, which nothing else can change. In memory sealed
// against writes, a private mapping of the pages the helper wrote, a page copied only when the
// caller first changes it. Its pages are mapped for reading at once: one call instead of a fault
// for each page on its first touch (MAP_POPULATE would copy every page of a writable private
// mapping). Else a copy.
KitPixelBlock takePixels(int fd, const ResultLayout& layout, bool sealed, std::string& error) {
    if (!sealed) {
        KitPixelBlock copy;
        if (!copy.allocate(std::size_t(layout.pixelBytes), false)) {
            error = "cannot copy the decoded picture: out of memory";
        } else if (!readAll(fd, copy.data(), copy.size(), layout.pixelOffset)) {
            error = std::string("cannot copy the decoded picture: ") + std::strerror(errno);
            copy.clear();
        }
        return copy;
    }
    const uint64_t mapped = pageRounded(layout.pixelBytes);
    void* pixels = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd,
                          off_t(layout.pixelOffset));
    if (pixels == MAP_FAILED) {
        error = std::string("cannot map the decoded picture: ") + std::strerror(errno);
        return KitPixelBlock();
    }
    // Kernels before 5.14 do not know it (EINVAL): there each page comes in on its first touch.
    ::madvise(pixels, mapped, MADV_POPULATE_READ);
    return KitPixelBlock::adoptMapping(static_cast<uint8_t*>(pixels),
                                       std::size_t(layout.pixelBytes), mapped);
}

// The alpha plane of a picture of `pixels` pixels; false with `error` when it does not fit.
bool readAlpha(int fd, const ResultLayout& layout, uint64_t pixels, uint64_t size,
               std::vector<uint8_t>& alpha, std::string& error) {
    if (layout.alphaBytes == 0) {
        return true;
    }
    if (layout.alphaBytes != pixels || !fits(layout.alphaOffset, pixels, size)) {
        error = "the decoder handed back an alpha plane of the wrong size";
        return false;
    }
    alpha.resize(std::size_t(pixels));
    if (!readAll(fd, alpha.data(), alpha.size(), layout.alphaOffset)) {
        error = "cannot read the decoded alpha plane";
        return false;
    }
    return true;
}

// All but the pixels' pages go back to the system (the mapping keeps the whole memory).
void releaseAllButPixels(int fd, const ResultLayout& layout, uint64_t size) {
    const uint64_t pixelsEnd = pageRounded(layout.pixelOffset + layout.pixelBytes);
    ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, off_t(layout.pixelOffset));
    if (size > pixelsEnd) {
        ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(pixelsEnd),
                    off_t(size - pixelsEnd));
    }
}

// Takes the pixels and alpha plane into `picture`; false with `error` when they do not fit.
bool takePicture(int fd, const ResultLayout& layout, const PictureShape& shape, uint64_t size,
                 KitImage& picture, std::string& error) {
    // The mapping may end inside the memory's last page, never beyond it.
    if (layout.pixelOffset % pageSize() != 0 || layout.pixelBytes == 0 ||
        !fits(layout.pixelOffset, layout.pixelBytes, size)) {
        error = "the decoder handed back pixels outside its memory";
        return false;
    }
    std::vector<uint8_t> alpha;
    if (!readAlpha(fd, layout, uint64_t(shape.width) * shape.height, size, alpha, error)) {
        return false;
    }
    // Holes can no longer be made once the memory is sealed against writes.
    releaseAllButPixels(fd, layout, size);
    KitPixelBlock pixels = takePixels(fd, layout, sealedAgainstWrites(fd), error);
    if (pixels.empty()) {
        return false;
    }
    if (!picture.AdoptPixels(std::move(pixels), shape.width, shape.height, shape.bpp)) {
        error = picture.GetLastError();
        return false;
    }
    if (!alpha.empty() && !picture.AlphaCreate()) {
        error = "cannot read the decoded alpha plane";
        return false;
    }
    if (!alpha.empty()) {
        std::memcpy(picture.AlphaGetPointer(0, 0), alpha.data(), alpha.size());
    }
    return true;
}

}  // namespace

uint64_t kitDescriptorBytes(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_size > 0 ? uint64_t(info.st_size) : 0;
}

bool kitWriteDecodeRequest(int fd, const KitDecodeRequest& request) {
    WireWriter w;
    w.put(kRequestMagic);
    w.put(request.imageType);
    w.put(uint8_t(request.keepPartial));
    w.put(uint32_t(sizeof request.limits));
    w.put(request.limits);
    exchangeInfo(w, request.info);
    return ::ftruncate(fd, 0) == 0 && writeAll(fd, w.bytes.data(), w.bytes.size(), 0);
}

bool kitReadDecodeRequest(int fd, KitDecodeRequest& request) {
    const uint64_t size = kitDescriptorBytes(fd);
    if (size == 0 || size > kMostRecordBytes) {
        return false;
    }
    std::vector<uint8_t> bytes(size);
    if (!readAll(fd, bytes.data(), bytes.size(), 0)) {
        return false;
    }
    WireReader r(bytes.data(), bytes.size());
    uint32_t magic = 0;
    r.get(magic);
    r.get(request.imageType);
    r.get(request.keepPartial);
    // The limits go as they lie in memory: a helper of another build, whose limits differ,
    // refuses the request rather than read its fields out of place.
    uint32_t limitsBytes = 0;
    r.get(limitsBytes);
    if (limitsBytes != sizeof request.limits) {
        return false;
    }
    r.get(request.limits);
    exchangeInfo(r, request.info);
    return r.atEnd() && magic == kRequestMagic;
}

bool kitWriteDecodeResult(int fd, KitDecodeOutcome outcome, KitImage& image, int64_t pixelOffset,
                          uint64_t freeFrom) {
    const bool decoded = outcome == KitDecodeOutcome::Decoded && image.IsValid();
    WireWriter record;
    exchangeInfo(record, image.GetInfo());
    PictureShape shape;
    if (decoded) {
        shape = {image.GetWidth(), image.GetHeight(), image.GetBpp(), image.GetNumColors()};
    }
    record.put(shape);
    for (uint32_t i = 0; i < shape.colours; ++i) {
        record.put(image.GetPalette()[i]);
    }
    ResultLayout layout;
    layout.outcome = uint32_t(outcome);
    layout.recordOffset = std::max<uint64_t>(freeFrom, sizeof layout);
    layout.recordBytes = record.bytes.size();
    layout.alphaOffset = layout.recordOffset + layout.recordBytes;
    if (decoded && image.AlphaIsValid()) {
        layout.alphaBytes = uint64_t(image.GetWidth()) * image.GetHeight();
    }
    const bool copyPixels = decoded && pixelOffset < 0;
    if (decoded) {
        layout.pixelOffset = copyPixels ? pageRounded(layout.alphaOffset + layout.alphaBytes)
                                        : uint64_t(pixelOffset);
        layout.pixelBytes = image.GetSize();
    }
    const uint64_t end = std::max(layout.alphaOffset + layout.alphaBytes,
                                  copyPixels ? layout.pixelOffset + layout.pixelBytes : 0);
    return ::ftruncate(fd, off_t(std::max(end, kitDescriptorBytes(fd)))) == 0 &&
           writeAll(fd, &layout, sizeof layout, 0) &&
           writeAll(fd, record.bytes.data(), record.bytes.size(), layout.recordOffset) &&
           (layout.alphaBytes == 0 ||
            writeAll(fd, image.AlphaGetPointer(0, 0), layout.alphaBytes, layout.alphaOffset)) &&
           (!copyPixels || writeAll(fd, image.GetBits(0), layout.pixelBytes, layout.pixelOffset));
}

bool kitReadDecodeResult(int fd, KitDecodeOutcome& outcome, KitImage& picture, std::string& error) {
    error = "the decoder handed back no well-formed result";
    if (!sealedSize(fd)) {
        return false;
    }
    const uint64_t size = kitDescriptorBytes(fd);
    ResultLayout layout;
    if (size < sizeof layout || !readAll(fd, &layout, sizeof layout, 0) ||
        layout.magic != kResultMagic || layout.outcome > uint32_t(KitDecodeOutcome::OutOfMemory) ||
        layout.recordBytes > kMostRecordBytes ||
        !fits(layout.recordOffset, layout.recordBytes, size)) {
        return false;
    }
    outcome = KitDecodeOutcome(layout.outcome);
    std::vector<uint8_t> bytes(layout.recordBytes);
    if (!readAll(fd, bytes.data(), bytes.size(), layout.recordOffset)) {
        return false;
    }
    WireReader r(bytes.data(), bytes.size());
    KitImageInfo& info = picture.GetInfo();
    exchangeInfo(r, info);
    PictureShape shape;
    r.get(shape);
    std::vector<KitRGBQuad> palette(shape.colours <= 256 ? shape.colours : 0);
    for (KitRGBQuad& colour : palette) {
        r.get(colour);
    }
    if (!r.ok() || shape.colours > 256) {
        return false;
    }
    if (outcome != KitDecodeOutcome::Decoded) {
        return true;
    }
    if (!takePicture(fd, layout, shape, size, picture, error)) {
        return false;
    }
    picture.SetPalette(palette.data(), shape.colours);
    return true;
}
