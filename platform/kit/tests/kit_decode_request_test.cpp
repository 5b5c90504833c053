// The decode request the caller writes for the helper: read back as written, and refused when
// its limits are not the size this build's are or when bytes are left over, as a helper of
// another build would find them.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "platform/kit/decode/KitDecodeWire.h"
#include "platform/files/OwnedFd.h"

namespace {

std::vector<uint8_t> contents(int fd) {
    std::vector<uint8_t> bytes(kitDescriptorBytes(fd));
    EXPECT_EQ(::pread(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    return bytes;
}

void replaceContents(int fd, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
}

TEST(KitDecodeRequest, IsReadAsWrittenAndRefusedWhenItsLimitsAreAnotherSize) {
    const OwnedFd memory(::memfd_create("request", MFD_CLOEXEC));
    ASSERT_GE(memory.get(), 0);
    KitDecodeRequest sent;
    sent.imageType = KIT_FORMAT_WMF;
    sent.limits.stallSeconds = 7.5;
    sent.info.comment = "a comment";
    ASSERT_TRUE(kitWriteDecodeRequest(memory.get(), sent));
    KitDecodeRequest got;
    ASSERT_TRUE(kitReadDecodeRequest(memory.get(), got));
    EXPECT_EQ(got.imageType, uint32_t(KIT_FORMAT_WMF));
    EXPECT_EQ(got.limits.stallSeconds, 7.5);
    EXPECT_EQ(got.info.comment, "a comment");

    const std::vector<uint8_t> written = contents(memory.get());
    // The limits' size follows the magic, the format and the partial flag.
    const std::size_t sizeAt = 4 + 4 + 1;
    uint32_t size = 0;
    std::memcpy(&size, written.data() + sizeAt, sizeof size);
    ASSERT_EQ(size, sizeof(KitDecodeLimits));
    for (const uint32_t other : {size - 8, size + 8}) {
        std::vector<uint8_t> bytes = written;
        std::memcpy(bytes.data() + sizeAt, &other, sizeof other);
        replaceContents(memory.get(), bytes);
        EXPECT_FALSE(kitReadDecodeRequest(memory.get(), got)) << other;
    }
    std::vector<uint8_t> longer = written;
    longer.push_back(0);
    replaceContents(memory.get(), longer);
    EXPECT_FALSE(kitReadDecodeRequest(memory.get(), got));
}

}  // namespace
