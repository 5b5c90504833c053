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

// Maps the pixels and gives them to `picture`; false with `error` when they do not fit.
bool adoptPixels(int fd, const ResultLayout& layout, const PictureShape& shape, KitImage& picture,
                 std::string& error) {
    const uint64_t mapped = pageRounded(layout.pixelBytes);
    // The mapping may end inside the memory's last page, never beyond it.
    if (layout.pixelOffset % pageSize() != 0 || mapped == 0 ||
        !fits(layout.pixelOffset, layout.pixelBytes, kitDescriptorBytes(fd))) {
        error = "the decoder handed back pixels outside its memory";
        return false;
    }
    // The pages are already there (the helper wrote them): mapping them in at once costs less
    // than a fault for each on its first touch.
    void* pixels = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd,
                          off_t(layout.pixelOffset));
    if (pixels == MAP_FAILED) {
        error = std::string("cannot map the decoded picture: ") + std::strerror(errno);
        return false;
    }
    KitPixelBlock block = KitPixelBlock::adoptMapping(static_cast<uint8_t*>(pixels),
                                                      std::size_t(layout.pixelBytes), mapped);
    if (!picture.AdoptPixels(std::move(block), shape.width, shape.height, shape.bpp)) {
        error = picture.GetLastError();
        return false;
    }
    return true;
}

bool readAlpha(int fd, const ResultLayout& layout, KitImage& picture, std::string& error) {
    if (layout.alphaBytes == 0) {
        return true;
    }
    const uint64_t plane = uint64_t(picture.GetWidth()) * picture.GetHeight();
    if (layout.alphaBytes != plane || !fits(layout.alphaOffset, plane, kitDescriptorBytes(fd))) {
        error = "the decoder handed back an alpha plane of the wrong size";
        return false;
    }
    if (!picture.AlphaCreate() ||
        !readAll(fd, picture.AlphaGetPointer(0, 0), std::size_t(plane), layout.alphaOffset)) {
        error = "cannot read the decoded alpha plane";
        return false;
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
    if (!adoptPixels(fd, layout, shape, picture, error) || !readAlpha(fd, layout, picture, error)) {
        return false;
    }
    picture.SetPalette(palette.data(), shape.colours);
    // The mapping keeps the whole memory: all but the pixels' pages go back to the system.
    const uint64_t pixelsEnd = pageRounded(layout.pixelOffset + layout.pixelBytes);
    ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, off_t(layout.pixelOffset));
    if (size > pixelsEnd) {
        ::fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(pixelsEnd),
                    off_t(size - pixelsEnd));
    }
    return true;
}
