// The limits one decode in the helper runs under, worked out alike by the helper (which sets
// them on itself) and by the caller (which enforces the wall-clock limit and names the limit a
// refusal reached), and the words that name them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/kit/decode/KitDecodeOutside.h"

// The memory cap: `memoryCapBytes` when set, else the smaller of 4 GiB and half the physical
// memory.
uint64_t kitDecodeMemoryCap(const KitDecodeLimits& limits);

// Whether the reader of `imageType` takes the whole file into memory besides the picture
// (the metafiles, ICO, PGX; the PNM, TGA, PCX and RAS readers read only what their header
// announces); true for KIT_FORMAT_UNKNOWN, whose probe may end in any of them.
bool kitDecodeReaderHoldsFile(uint32_t imageType);

// The limits in force for a file of `fileBytes` read as `imageType`, as the decoder announces
// pictures: before any, the memory cap and the CPU time of the base and the file's bytes; then
// those of the largest picture announced so far, and the file's bytes when its reader holds
// them. In the sanitizer build the times are those of a release build times what the
// sanitizers cost (kSanitizerCost in KitDecodeLimits.cpp).
class KitDecodeLimitsInForce {
  public:
    KitDecodeLimitsInForce(const KitDecodeLimits& limits, uint64_t fileBytes, uint32_t imageType);

    // Takes the picture's size into account; true when the limits changed.
    bool notePicture(uint64_t width, uint64_t height, uint32_t bitsPerPixel);

    // Address space the helper may hold.
    uint64_t memoryBytes() const;
    uint64_t memoryCapBytes() const { return cap_; }
    // CPU time allowed. The helper's CPU-time timer ends it there; the kernel's CPU-time limit,
    // in whole seconds, stands a second behind it (`cpuBackstopSeconds`), and its hard limit
    // behind the CPU time of the largest picture the kit makes (`cpuHardLimitSeconds`), which
    // the soft one may rise to.
    double cpuSeconds() const;
    uint64_t cpuBackstopSeconds() const;
    uint64_t cpuHardLimitSeconds() const;
    // Wall-clock time the caller waits before it kills the helper, whatever it does: the
    // larger of the floor and the factor times the CPU time.
    double wallSeconds() const;
    // Wall-clock time the helper's CPU time may stand still before the caller kills it.
    double stallSeconds() const { return limits_.stallSeconds; }

  private:
    KitDecodeLimits limits_;
    uint64_t cap_;
    double fileSeconds_;          // the CPU time the file's bytes bring
    uint64_t heldFileBytes_;      // the file's bytes when its reader holds them, else 0
    uint64_t pictureBytes_ = 0;   // of the largest picture announced, 0 before any
    uint64_t picturePixels_ = 0;
};

// "decoding needs more than N MB, the most one picture may take here"
std::string kitDecodeMemoryWords(uint64_t limitBytes);
// "decoding took longer than N s"
std::string kitDecodeTimeWords(double seconds);
// "decoding ran past its wall-clock limit of N s": the helper ran that long, however busy
// the machine was
std::string kitDecodeWallWords(double seconds);
// "decoding made no progress for N s of wall-clock time": its decoder's CPU time stood still
// that long
std::string kitDecodeStallWords(double seconds);
// "the decoder failed (signal N)"
std::string kitDecodeSignalWords(int signal);
// "the decoder failed (more than N threads)"
std::string kitDecodeThreadWords(int most);

// The most threads a helper started now from the calling thread may have: its main thread, its
// decoder's, the few a decoder or the sanitizers' runtime starts, and the workers of the kit's
// operations (one a core it may run on, as it inherits them). The helper computes it alike from
// what it inherits and makes it its own hard limit on threads where it has a user namespace of
// its own (KitDecodeConfine.h): there the kernel refuses the thread beyond it.
int kitDecodeMostThreads();

// The threads beyond kitDecodeMostThreads a helper may have before its caller ends it: the
// caller's bound only acts where the helper has no bound of its own, never before the kernel's
// refusal in the helper.
inline constexpr int kKitDecodeThreadMargin = 4;
// The most threads a helper started now from the calling thread may have before its caller
// ends it: kitDecodeMostThreads and kKitDecodeThreadMargin.
int kitDecodeCallerThreadBound();
