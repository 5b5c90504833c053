/*
 * Every function writes a whole target through one ReplacingFile and ends in finish, which commits
 * it and turns the outcome into 0 or the ReplacingFile's errno value, copying its message when
 * asked. The copy streams the source in 1 MiB blocks until its end, a read error or a failed
 * write.
 */
#include "platform/files/WholeFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/RegularFile.h"
#include "platform/files/ReplacingFile.h"

namespace {

// Commit runs even after a failed write, so the ReplacingFile's own error is what comes back;
// Durable is the default flush, Scratch the only other one passed here.
int finish(ReplacingFile& file, std::string* message,
           ReplacingFile::Flush flush = ReplacingFile::Flush::Durable) {
    if (file.commit(flush)) {
        return 0;
    }
    if (message != nullptr) {
        *message = file.message();
    }
    return file.error();
}

}  // namespace

int replaceFileContents(const std::string& path, const void* bytes, std::size_t size,
                        std::string* message) {
    ReplacingFile file(path);
    file.writeAll(bytes, size);
    return finish(file, message);
}

int replaceScratchFileContents(const std::string& path, const void* bytes, std::size_t size,
                               std::string* message) {
    ReplacingFile file(path, ReplacingFile::Names::Own);
    file.writeAll(bytes, size);
    return finish(file, message, ReplacingFile::Flush::Scratch);
}

int replaceFileWithCopy(const std::string& source, const std::string& target,
                        std::string* message) {
    const int in = openRegularFile(source.c_str(), O_RDONLY);
    if (in < 0) {
        const int error = errno;
        if (message != nullptr) {
            *message = "cannot read " + source + ": " + regularFileErrorText(error);
        }
        return error;
    }
    ReplacingFile file(target);
    std::vector<char> block(1 << 20);
    while (file.ok()) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Recorded on the file so that finish reports the read error; the check below then
            // stops the loop, since got is negative.
            file.fail(errno);
        }
        // Zero bytes read means the source has ended: the loop stops and the copy is committed.
        if (got <= 0 || !file.writeAll(block.data(), static_cast<std::size_t>(got))) {
            break;
        }
    }
    ::close(in);
    return finish(file, message);
}
