// Byte streams the kit's codecs read from and write to: a stdio file or a block of memory.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

// The stream interface every codec works through. Read and Write return the number of whole
// items moved, as fread/fwrite do; Seek takes SEEK_SET, SEEK_CUR or SEEK_END.
class KitFile {
  public:
    virtual ~KitFile() = default;
    virtual bool Close() = 0;
    virtual size_t Read(void* buffer, size_t size, size_t count) = 0;
    virtual size_t Write(const void* buffer, size_t size, size_t count) = 0;
    virtual bool Seek(int64_t offset, int origin) = 0;
    virtual int64_t Tell() = 0;
    virtual int64_t Size() = 0;
    virtual bool Flush() = 0;
    virtual bool Eof() = 0;
    virtual bool Error() = 0;
    // The next byte, or EOF (-1) at the end.
    virtual int GetC();
    virtual bool PutC(uint8_t c);

    // Reads exactly `size` bytes; false when fewer are available.
    bool ReadExact(void* buffer, size_t size) { return size == 0 || Read(buffer, size, 1) == 1; }
    bool WriteExact(const void* buffer, size_t size) {
        return size == 0 || Write(buffer, size, 1) == 1;
    }
    // Bytes from the current position to the end; -1 when the stream cannot tell. Decoders
    // check what a header promises against it before they allocate for the promise.
    int64_t Remaining() {
        const int64_t size = Size();
        const int64_t position = Tell();
        return size < 0 || position < 0 ? -1 : size - std::min(size, position);
    }
};

// A KitFile over a stdio stream. A stream given to the constructor stays the caller's;
// a file opened with Open is closed by Close or the destructor.
class KitIOFile : public KitFile {
  public:
    KitIOFile() = default;
    explicit KitIOFile(FILE* stream) : stream_(stream) {}
    ~KitIOFile() override;
    KitIOFile(const KitIOFile&) = delete;
    KitIOFile& operator=(const KitIOFile&) = delete;

    // fopen's modes; a mode for reading ("rb", "r+b") opens regular files only (RegularFile.h).
    bool Open(const char* path, const char* mode);
    FILE* GetStream() const { return stream_; }

    bool Close() override;
    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    bool Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    int64_t Size() override;
    bool Flush() override;
    bool Eof() override;
    bool Error() override;
    int GetC() override;
    bool PutC(uint8_t c) override;

  private:
    FILE* stream_ = nullptr;
    bool owned_ = false;
};

// A KitFile over a growable block of memory. Writing past the end grows the block;
// seeking past the end and then writing fills the gap with zeros.
class KitMemFile : public KitFile {
  public:
    KitMemFile() = default;
    // Starts with a copy of `size` bytes at `data`, positioned at the start.
    KitMemFile(const uint8_t* data, size_t size);
    explicit KitMemFile(std::vector<uint8_t> data) : data_(std::move(data)) {}

    const std::vector<uint8_t>& GetData() const { return data_; }
    std::vector<uint8_t> TakeData();

    bool Close() override;
    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void* buffer, size_t size, size_t count) override;
    bool Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    int64_t Size() override;
    bool Flush() override { return true; }
    bool Eof() override;
    bool Error() override { return false; }

  private:
    std::vector<uint8_t> data_;
    size_t position_ = 0;
};
