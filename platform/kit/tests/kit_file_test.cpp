// KitMemFile and KitIOFile behave like stdio streams.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/kit/KitFile.h"
#include "platform/kit/tests/support/KitTestFiles.h"

namespace {

TEST(KitMemFile, ReadsWholeItemsOnly) {
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7};
    KitMemFile file(bytes, sizeof bytes);
    uint8_t buffer[8] = {};
    // Item size 2, count 3: six bytes are read and the return value counts items, not bytes.
    EXPECT_EQ(file.Read(buffer, 2, 3), 3u);
    EXPECT_EQ(file.Tell(), 6);
    // The short read must not consume the last byte, because GetC still returns 7 afterwards.
    EXPECT_EQ(file.Read(buffer, 2, 1), 0u) << "one byte left is not a whole item";
    EXPECT_EQ(file.GetC(), 7);
    EXPECT_EQ(file.GetC(), EOF);
    EXPECT_TRUE(file.Eof());
}

TEST(KitMemFile, GrowsAndFillsGapsWithZeros) {
    KitMemFile file;
    EXPECT_TRUE(file.WriteExact("ab", 2));
    // Seeking 3 past the end of a 2-byte file puts the position at 5. The PutC there makes the
    // size 6, and bytes 2 to 4 read as zero.
    EXPECT_TRUE(file.Seek(3, SEEK_END));
    EXPECT_TRUE(file.PutC('z'));
    ASSERT_EQ(file.Size(), 6);
    const std::vector<uint8_t> expected = {'a', 'b', 0, 0, 0, 'z'};
    EXPECT_EQ(file.GetData(), expected);
    EXPECT_TRUE(file.Seek(1, SEEK_SET));
    EXPECT_TRUE(file.WriteExact("XY", 2));
    // Writing "XY" at position 1 replaces bytes 1 and 2.
    EXPECT_EQ(file.GetData()[2], 'Y');
    EXPECT_EQ(file.Size(), 6) << "overwriting inside does not grow";
}

TEST(KitMemFile, RefusesSeeksBeforeTheStart) {
    KitMemFile file(std::vector<uint8_t>(4, 9));
    EXPECT_FALSE(file.Seek(-1, SEEK_SET));
    // -5 from the end of 4 bytes would be position -1, so it is refused. -4 is exactly the start.
    EXPECT_FALSE(file.Seek(-5, SEEK_END));
    EXPECT_TRUE(file.Seek(-4, SEEK_END));
    EXPECT_EQ(file.Tell(), 0);
    // 42 is not a known origin. The two extreme offsets would overflow when added to the size, and
    // every refused seek keeps position 0.
    EXPECT_FALSE(file.Seek(0, 42));
    EXPECT_FALSE(file.Seek(INT64_MIN, SEEK_END));
    EXPECT_FALSE(file.Seek(INT64_MAX, SEEK_END));
    EXPECT_EQ(file.Tell(), 0);
}

TEST(KitIOFile, WritesReadsAndSeeksLikeStdio) {
    kittest::TempDir dir;
    std::string path = dir.file("data.bin");
    KitIOFile file;
    // The folder "missing" does not exist, so opening a file in it fails.
    EXPECT_FALSE(file.Open(dir.file("missing/x").c_str(), "rb"));
    ASSERT_TRUE(file.Open(path.c_str(), "w+b"));
    EXPECT_TRUE(file.WriteExact("hello", 5));
    EXPECT_EQ(file.Size(), 5);
    EXPECT_EQ(file.Tell(), 5) << "Size keeps the position";
    EXPECT_TRUE(file.Seek(1, SEEK_SET));
    char buffer[4] = {};
    EXPECT_TRUE(file.ReadExact(buffer, 3));
    EXPECT_EQ(std::string(buffer, 3), "ell");
    // The five bytes are on disk once the file is closed.
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(kittest::readFile(path).size(), 5u);
}

TEST(KitIOFile, LeavesTheCallersStreamOpen) {
    kittest::TempDir dir;
    FILE* stream = std::fopen(dir.file("s.bin").c_str(), "w+b");
    ASSERT_NE(stream, nullptr);
    {
        // A stream passed in at construction belongs to the caller. The fseek and fgetc below show
        // it is still open after the object is destroyed.
        KitIOFile file(stream);
        EXPECT_TRUE(file.PutC('q'));
    }
    EXPECT_EQ(std::fseek(stream, 0, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(stream), 'q');
    std::fclose(stream);
}

}  // namespace
