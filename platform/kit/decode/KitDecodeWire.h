// What the caller and the helper exchange through the shared memory (a memfd) of one decode.
// Numbers are in this machine's byte order: both sides run on it.
//
// The request, from offset 0: the format, whether a failed decode keeps what it read (escape
// -1), the limits, and the image's information record without the raw-scan record (frame,
// codec options...).
//
// The result: at offset 0 a layout block (where the record, the alpha plane and the pixels
// lie); the record (outcome, information record, size, depth, palette) and the alpha plane
// past everything else; the pixel block at a page boundary, so that the caller maps it and
// keeps that mapping as the picture's pixels. A large picture is made in the shared memory
// itself (KitDecodeSharedBlocks.h) and stays where it is; a small one is copied there. The
// caller checks every length and offset against the memory's size: the helper reads hostile
// files, and what it wrote is not trusted.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kit/KitImage.h"
#include "platform/kit/decode/KitDecodeOutside.h"

// The helper's descriptors: the file to decode (read only), the shared memory, and the write
// end of the pipe of status lines. 0 is /dev/null; 1 and 2 are a pipe whose text the caller
// passes on to its own standard error; no other descriptor is open.
inline constexpr int kKitDecodeFileFd = 3;
inline constexpr int kKitDecodeMemoryFd = 4;
inline constexpr int kKitDecodeStatusFd = 5;

// The status lines, helper to caller, each one write: the progress in percent ("progress 40";
// "progress -1" while the decoder cannot tell how far it is),
// the size of a picture the decoder announced ("picture 5904 4000 24"; the limits follow the
// largest), and "done" once the result is in the shared memory.
inline constexpr const char* kKitStatusProgress = "progress";
inline constexpr const char* kKitStatusPicture = "picture";
inline constexpr const char* kKitStatusDone = "done";

// Bytes of the file or shared memory open on `fd`; 0 when unknown.
uint64_t kitDescriptorBytes(int fd);

struct KitDecodeRequest {
    uint32_t imageType = KIT_FORMAT_UNKNOWN;
    bool keepPartial = false;
    KitDecodeLimits limits;
    KitImageInfo info;  // its raw-scan record is not sent
};

// False when the memory cannot be written or read, or holds no well-formed request.
bool kitWriteDecodeRequest(int fd, const KitDecodeRequest& request);
bool kitReadDecodeRequest(int fd, KitDecodeRequest& request);

enum class KitDecodeOutcome : uint32_t {
    Decoded = 0,
    Refused = 1,      // the decoder's own refusal: its text is the record's last error
    OutOfMemory = 2,  // the decode failed after an allocation was refused: a limit reached
};

// The helper's side: the outcome and `image`'s record, with its pixels when decoded: at
// `pixelOffset` when they are in the shared memory already (-1: they are copied in). The rest
// goes from `freeFrom` on, a page boundary past everything in use. False when the memory
// cannot be written.
bool kitWriteDecodeResult(int fd, KitDecodeOutcome outcome, KitImage& image, int64_t pixelOffset,
                          uint64_t freeFrom);

// The caller's side, once the helper has ended: the outcome, and in `picture` the record (with
// the pixels, when decoded). The memory is first sealed against any change of its size, and
// refused when that does not take; the pixels are then a private mapping of memory sealed
// against writes, or a copy where that seal does not take, so that nothing the helper left
// behind can change them. False, with `error`, when the result is not well formed.
bool kitReadDecodeResult(int fd, KitDecodeOutcome& outcome, KitImage& picture, std::string& error);
