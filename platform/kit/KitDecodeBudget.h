// What one decode may spend, and the word a decoder gives once its header names the picture.
// In a program's own process the kit keeps its fixed limits; the decode helper program
// (platform/kit/decode) raises the memory budget to its own hard limit and listens for the
// picture's size to set its limits from it.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of working memory a decoder may plan for besides the picture (a library's own samples
// and bookkeeping): 1 GiB unless set. A decoder refuses a file whose decoding needs more.
std::size_t kitDecodeMemoryBudget() noexcept;
// Sets the budget; 0 restores the default. Returns the previous value.
std::size_t kitSetDecodeMemoryBudget(std::size_t bytes) noexcept;

// Called with the size of the picture a decoder is about to make, once its header names it and
// before the costly work; the kit's picture allocation announces every picture it makes too.
using KitPictureListener = void (*)(uint64_t width, uint64_t height, uint32_t bitsPerPixel);
// Installs the listener (null for none); returns the previous one.
KitPictureListener kitSetPictureListener(KitPictureListener listener) noexcept;
void kitAnnouncePicture(uint64_t width, uint64_t height, uint32_t bitsPerPixel) noexcept;
