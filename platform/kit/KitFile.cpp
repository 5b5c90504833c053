/*
 * Implements the byte streams behind KitFile: the base GetC and PutC move one byte through Read
 * and Write, KitIOFile wraps a stdio stream and remembers whether it owns it, and KitMemFile keeps
 * a byte vector with its own position. Failures come back as 0 items, false or -1, as fread,
 * fwrite and fseeko report them. KitMemFile::Write turns an allocation failure into a short write.
 */
#include "platform/kit/KitFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/files/RegularFile.h"

int KitFile::GetC() {
    uint8_t c = 0;
    // The byte is returned unsigned, 0..255, so a 0xFF byte is never taken for EOF.
    return Read(&c, 1, 1) == 1 ? c : EOF;
}

bool KitFile::PutC(uint8_t c) {
    return Write(&c, 1, 1) == 1;
}

KitIOFile::~KitIOFile() {
    Close();
}

bool KitIOFile::Open(const char* path, const char* mode) {
    Close();
    // A file opened for reading must be a regular one: a FIFO under a picture's name would
    // hang the read.
    const bool reading = mode != nullptr && mode[0] == 'r';
    stream_ = reading ? openRegularStream(path, mode) : std::fopen(path, mode);
    // Only a stream that Open made is owned; one given to the constructor is let go by Close
    // without fclose.
    owned_ = stream_ != nullptr;
    return stream_ != nullptr;
}

bool KitIOFile::Close() {
    bool ok = true;
    if (stream_ != nullptr && owned_) {
        ok = std::fclose(stream_) == 0;
    }
    stream_ = nullptr;
    owned_ = false;
    return ok;
}

size_t KitIOFile::Read(void* buffer, size_t size, size_t count) {
    if (stream_ == nullptr || size == 0 || count == 0) {
        return 0;
    }
    return std::fread(buffer, size, count, stream_);
}

size_t KitIOFile::Write(const void* buffer, size_t size, size_t count) {
    if (stream_ == nullptr || size == 0 || count == 0) {
        return 0;
    }
    return std::fwrite(buffer, size, count, stream_);
}

bool KitIOFile::Seek(int64_t offset, int origin) {
    return stream_ != nullptr && fseeko(stream_, static_cast<off_t>(offset), origin) == 0;
}

int64_t KitIOFile::Tell() {
    return stream_ != nullptr ? static_cast<int64_t>(ftello(stream_)) : -1;
}

int64_t KitIOFile::Size() {
    if (stream_ == nullptr) {
        return -1;
    }
    // The size is found by seeking to the end and reading the offset there, after which the saved
    // position is restored; it is -1 when the first tell or the seek to the end fails.
    off_t position = ftello(stream_);
    if (position < 0 || fseeko(stream_, 0, SEEK_END) != 0) {
        return -1;
    }
    off_t end = ftello(stream_);
    fseeko(stream_, position, SEEK_SET);
    return static_cast<int64_t>(end);
}

bool KitIOFile::Flush() {
    return stream_ != nullptr && std::fflush(stream_) == 0;
}

bool KitIOFile::Eof() {
    // With no stream, both Eof and Error are true, so a read loop that checks either one stops.
    return stream_ == nullptr || std::feof(stream_) != 0;
}

bool KitIOFile::Error() {
    return stream_ == nullptr || std::ferror(stream_) != 0;
}

int KitIOFile::GetC() {
    return stream_ != nullptr ? std::fgetc(stream_) : EOF;
}

bool KitIOFile::PutC(uint8_t c) {
    return stream_ != nullptr && std::fputc(c, stream_) != EOF;
}

KitMemFile::KitMemFile(const uint8_t* data, size_t size) {
    if (data != nullptr && size > 0) {
        data_.assign(data, data + size);
    }
}

std::vector<uint8_t> KitMemFile::TakeData() {
    // The buffer is moved out to the caller and reading starts over at position 0.
    position_ = 0;
    return std::move(data_);
}

bool KitMemFile::Close() {
    data_.clear();
    data_.shrink_to_fit();
    position_ = 0;
    return true;
}

size_t KitMemFile::Read(void* buffer, size_t size, size_t count) {
    if (size == 0 || count == 0 || position_ >= data_.size()) {
        return 0;
    }
    // Only whole items are copied: with 10 bytes left and size 4, 2 items (8 bytes) are read and
    // the last 2 bytes stay unread.
    size_t available = (data_.size() - position_) / size;
    size_t items = std::min(count, available);
    std::memcpy(buffer, data_.data() + position_, items * size);
    position_ += items * size;
    return items;
}

size_t KitMemFile::Write(const void* buffer, size_t size, size_t count) {
    // The item product and the end position are both checked against SIZE_MAX before anything
    // grows.
    if (size == 0 || count == 0 || count > SIZE_MAX / size) {
        return 0;
    }
    size_t bytes = size * count;
    if (bytes > SIZE_MAX - position_) {
        return 0;
    }
    if (position_ + bytes > data_.size()) {
        // Codecs write through C libraries; a short write is their error, an exception is not.
        try {
            // resize zero-fills from the old end, which fills any gap left by a seek past the end.
            data_.resize(position_ + bytes);
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    std::memcpy(data_.data() + position_, buffer, bytes);
    position_ += bytes;
    return count;
}

bool KitMemFile::Seek(int64_t offset, int origin) {
    int64_t base = 0;
    if (origin == SEEK_CUR) {
        base = static_cast<int64_t>(position_);
    } else if (origin == SEEK_END) {
        base = static_cast<int64_t>(data_.size());
    } else if (origin != SEEK_SET) {
        return false;
    }
    // base is never negative, so -base cannot overflow where -offset could.
    if ((offset < 0 && offset < -base) || (offset > 0 && offset > INT64_MAX - base)) {
        return false;
    }
    // The new position may lie past the end; Read then returns 0 and Eof is true until a Write
    // grows the data. A target below 0 is refused: position 3 with SEEK_CUR and -5 fails.
    position_ = static_cast<size_t>(base + offset);
    return true;
}

int64_t KitMemFile::Tell() {
    return static_cast<int64_t>(position_);
}

int64_t KitMemFile::Size() {
    return static_cast<int64_t>(data_.size());
}

bool KitMemFile::Eof() {
    return position_ >= data_.size();
}
