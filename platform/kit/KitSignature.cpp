/*
 * Tells a picture file's format from its first bytes alone, with no decoding. kitStartsAsFormat
 * holds one test per format in a switch. Each test checks that the head is long enough before it
 * reads a byte, so a short or empty head matches nothing. The file forms read at most 64 bytes
 * through readHead and pass what they got to kitStartsAsFormat or kitSignatureFormat.
 */
#include "platform/kit/KitSignature.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/files/RegularFile.h"
#include "platform/kit/KitImage.h"

namespace {

// The length test comes first, so memcmp never reads past the `size` bytes the head has.
bool startsWith(const uint8_t* head, std::size_t size, const char* bytes, std::size_t length) {
    return size >= length && std::memcmp(head, bytes, length) == 0;
}

// Little-endian: the bytes 0x34 0x12 give 0x1234.
uint32_t le16(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8;
}

uint32_t le32(const uint8_t* b) {
    return le16(b) | le16(b + 2) << 16;
}

// A placeable WMF's key, a plain WMF's header (memory or disk, 9 words, version 1 or 3), or an
// EMF's header record (type 1, " EMF" at byte 40).
bool startsAsMetafile(const uint8_t* head, std::size_t size) {
    if (size >= 6 && le32(head) == 0x9AC6CDD7) {
        return true;
    }
    // Bytes 01 00 09 00 00 03 read as the words 1, 9 and 0x0300 and match.
    if (size >= 6 && (le16(head) == 1 || le16(head) == 2) && le16(head + 2) == 9 &&
        (le16(head + 4) == 0x0100 || le16(head + 4) == 0x0300)) {
        return true;
    }
    // 44 bytes are needed because the last word read spans bytes 40 to 43.
    return size >= 44 && le32(head) == 1 && le32(head + 40) == 0x464D4520;
}

}  // namespace

bool kitStartsAsFormat(const uint8_t* head, std::size_t size, uint32_t format) {
    switch (format) {
        case KIT_FORMAT_BMP:
            return startsWith(head, size, "BM", 2);
        case KIT_FORMAT_GIF:
            return startsWith(head, size, "GIF87a", 6) || startsWith(head, size, "GIF89a", 6);
        case KIT_FORMAT_JPG:
            return startsWith(head, size, "\xFF\xD8\xFF", 3);
        case KIT_FORMAT_PNG:
            return startsWith(head, size, "\x89PNG\r\n\x1A\n", 8);
        case KIT_FORMAT_TIF:
            return startsWith(head, size, "II*\0", 4) || startsWith(head, size, "MM\0*", 4) ||
                   startsWith(head, size, "II+\0", 4) || startsWith(head, size, "MM\0+", 4);
        case KIT_FORMAT_JP2:
        case KIT_FORMAT_JPC:
            return startsWith(head, size, "\0\0\0\x0CjP  \r\n\x87\n", 12) ||
                   startsWith(head, size, "\xFF\x4F\xFF\x51", 4);
        case KIT_FORMAT_WMF:
            return startsAsMetafile(head, size);
        case KIT_FORMAT_PNM:
            // strchr also finds the terminating zero of its string, so a zero byte at head[2]
            // would pass without the last test.
            return size >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' &&
                   std::strchr(" \t\r\n#", head[2]) != nullptr && head[2] != '\0';
        case KIT_FORMAT_RAS:
            return startsWith(head, size, "\x59\xA6\x6A\x95", 4);
        case KIT_FORMAT_ICO:
            // An icon or cursor directory of at least one picture: an uncompressed TGA without
            // a colour map begins with the same four bytes and a count of 0.
            return (startsWith(head, size, "\0\0\1\0", 4) || startsWith(head, size, "\0\0\2\0", 4)) &&
                   size >= 6 && le16(head + 4) > 0;
        case KIT_FORMAT_PGX:
            return startsWith(head, size, "PG ", 3);
        case KIT_FORMAT_PCX:
            return size >= 4 && head[0] == 0x0A && head[1] <= 5 && head[2] <= 1 &&
                   (head[3] == 1 || head[3] == 2 || head[3] == 4 || head[3] == 8);
        // Any other format, including those with no signature, never matches.
        default:
            return false;
    }
}

namespace {

// The first bytes of the file at `path` (at most 64), none when it cannot be read.
std::size_t readHead(const std::string& path, uint8_t (&head)[64]) {
    // O_CLOEXEC keeps the descriptor out of any program a child starts with exec.
    const int fd = openRegularFile(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    std::size_t got = 0;
    // read may return fewer bytes than asked, so the loop repeats. It stops at end of file (0) or
    // on an error (-1) and keeps what it got. A 10-byte file gives got = 10.
    while (got < sizeof head) {
        const ssize_t read = ::read(fd, head + got, sizeof head - got);
        if (read <= 0) {
            break;
        }
        got += std::size_t(read);
    }
    ::close(fd);
    return got;
}

}  // namespace

bool kitFileStartsAsFormat(const std::string& path, uint32_t format) {
    // Bytes past `got` stay unset. kitStartsAsFormat reads none of them, since each of its tests
    // checks the size first.
    uint8_t head[64];
    const std::size_t got = readHead(path, head);
    return kitStartsAsFormat(head, got, format);
}

uint32_t kitFileSignatureFormat(const std::string& path) {
    uint8_t head[64];
    const std::size_t got = readHead(path, head);
    return kitSignatureFormat(head, got);
}
