// 8-bit rows from 16-bit samples: the high byte of each sample, three bytes per pixel.
#pragma once

#include <cstddef>
#include <cstdint>

// `pixels` pixels of R, G, B samples into B, G, R bytes.
void highBytesToBgr(const uint16_t* rgb, size_t pixels, uint8_t* bgr);
// `pixels` grey samples into three equal bytes each.
void highBytesToGrey3(const uint16_t* grey, size_t pixels, uint8_t* bgr);

// The same rows one pixel at a time: what a processor without SSSE3 runs.
void highBytesToBgrPlain(const uint16_t* rgb, size_t pixels, uint8_t* bgr);
void highBytesToGrey3Plain(const uint16_t* grey, size_t pixels, uint8_t* bgr);
