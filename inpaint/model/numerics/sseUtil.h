// Block copies through 128-bit SSE registers. The larger copies bypass the caches with
// non-temporal prefetches and streaming stores. Two argument conventions:
//  - the fastcopy group takes (destination, source, count), like memcpy;
//  - the memcpy64/memcpy128 group takes (source, destination, count): the reverse order.
// Counts are bytes except for mfastcopySaFloat4 and memcpy128_2f, which count floats.
// A count of zero or less copies nothing. Overlapping blocks are not supported.
// Where a routine wants a 16-byte aligned pointer and is given an unaligned one, it falls
// back to unaligned moves, so every routine copies correctly from and to any address.
#pragma once

// Copies above this many bytes bypass the caches; copies up to it use memcpy.
constexpr int kFastCopyThreshold = 131072;

void mfastcopy(unsigned char* dst, unsigned char* src, int count);
void mfastcopySa(unsigned char* dst, unsigned char* src, int count);
// count is in floats.
void mfastcopySaFloat4(float* dst, float* src, int count);

// Page-wise (4096 bytes) streaming copies; the part past the last whole page goes first.
void fastcopy(unsigned char* dst, unsigned char* src, int count);
void fastcopySa(unsigned char* dst, unsigned char* src, int count);
// count is in bytes although the pointers are float pointers.
void fastcopySaFloat4(float* dst, float* src, int count);

// Whole blocks only: the last count mod block-size bytes are not copied.
void memcpy64(char* src, char* dst, int count);
void memcpy64_2(char* src, char* dst, int count);
void memcpy64_4(char* src, char* dst, int count);
void memcpy128(char* src, char* dst, int count);
void memcpy128_2(char* src, char* dst, int count);
// count is in floats; ordinary (not streaming) stores, then a store fence.
void memcpy128_2f(float* src, float* dst, int count);
void memcpy128_4(char* src, char* dst, int count);
void memcpy128_8(char* src, char* dst, int count);
