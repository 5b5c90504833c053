/*
 * Builds the paths of the raw scan file set from the output folder, prefix, frame number and dpi,
 * and writes its text files through ReplacingFile so that each one replaces its target only on
 * commit. Text blocks and sample blocks pass through scanFileWrite, where a fault hook can fail
 * them. Errors come back as errno values: the filesystem calls use their std::error_code overloads
 * and never throw. Frame numbers are read back with the same prefix-plus-digits rule that
 * rawScanFrameName writes. RawScanSampleWriter keeps one ReplacingFile across its append calls,
 * and close() commits it.
 */
#include "scanner/RawScanFiles.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <system_error>

#include "platform/files/WholeFile.h"
#include "scanner/ScanFileWrites.h"

namespace fs = std::filesystem;

namespace {

// A dialog text as one descriptor line: trailing line breaks removed, and any line break inside
// turned into a blank so the descriptor keeps exactly nine lines.
std::string asOneLine(std::string text) {
    // Trailing breaks are dropped before the inner ones are blanked, so "a\r\nb\n" becomes "a  b"
    // and never ends in blanks.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

// Writes `text` to `path` whole, replacing the file; an errno value on failure.
int writeTextFile(const fs::path& path, const std::string& text) {
    // The result of the write is not checked here; commit() decides, and its error() is the errno
    // returned.
    ReplacingFile file(path.string());
    scanFileWrite(file, text.data(), text.size());
    return file.commit() ? 0 : file.error();
}

int createFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        return ec.value();
    }
    // The final check turns anything at that path that is not a folder into ENOTDIR, even when
    // create_directories reported no error.
    return fs::is_directory(folder, ec) ? 0 : ENOTDIR;
}

// The number n of a name "<prefix>n.nbx"; -1 when the name is not of that form.
int frameNumberOf(const std::string& name, const std::string& prefix) {
    const std::string extension = ".nbx";
    // A name no longer than ".nbx" itself, such as ".nbx", gives -1. "Roll7_12.nbx" is cut to
    // "Roll7_12" and gives 12 for the prefix "Roll7_".
    if (name.size() <= extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0) {
        return -1;
    }
    return rawScanFrameNumberOf(name.substr(0, name.size() - extension.size()), prefix);
}

}  // namespace

int rawScanFrameNumberOf(const std::string& name, const std::string& prefix) {
    // A different prefix, nothing after the prefix, or any non-digit gives -1. The digit loop
    // matters because from_chars would accept a leading '-'. With the prefix "Roll7_", "Roll7_-3"
    // and "Roll7_" both give -1.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return -1;
    }
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    for (const char* p = first; p != last; ++p) {
        if (*p < '0' || *p > '9') {
            return -1;
        }
    }
    int number = 0;
    const auto [end, ec] = std::from_chars(first, last, number);
    // Digits too large for int make from_chars report result_out_of_range, so "Roll7_99999999999"
    // gives -1.
    return (ec == std::errc() && end == last) ? number : -1;
}

std::string rawScanFrameName(const std::string& prefix, int number) {
    return prefix + std::to_string(number);
}

std::string rawScanCalibrationName(int dpi) {
    return "Cal\\Cal" + std::to_string(dpi);
}

fs::path rawScanPrefixFolder(const fs::path& outputFolder, const std::string& prefix) {
    return outputFolder / "Img" / prefix;
}

fs::path rawScanFrameFolder(const fs::path& outputFolder, const std::string& prefix, int number) {
    return rawScanPrefixFolder(outputFolder, prefix) / rawScanFrameName(prefix, number);
}

fs::path rawScanFrameDescriptor(const fs::path& outputFolder, const std::string& prefix,
                                int number) {
    // The descriptor Pn.nbx sits in D/Img/P beside the frame folder Pn, not inside it.
    return rawScanPrefixFolder(outputFolder, prefix) / (rawScanFrameName(prefix, number) + ".nbx");
}

fs::path rawScanCalibrationFolder(const fs::path& outputFolder, int dpi) {
    // Built from "Cal" and "Cal<dpi>" as two path parts. rawScanCalibrationName is not used here
    // because its backslash is text and would not separate folders.
    return outputFolder / "Cal" / ("Cal" + std::to_string(dpi));
}

fs::path rawScanCalibrationDescriptor(const fs::path& outputFolder, int dpi) {
    return outputFolder / "Cal" / ("Cal" + std::to_string(dpi) + ".nbx");
}

int rawScanHighestFrameNumber(const fs::path& outputFolder, const std::string& prefix) {
    std::error_code ec;
    // A missing folder sets ec here, so the loop never runs and the result is 0. An error while
    // advancing ends the walk with the highest number found so far.
    fs::directory_iterator it(rawScanPrefixFolder(outputFolder, prefix), ec);
    int highest = 0;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) {
            continue;
        }
        // Names that don't match give -1, which never beats the starting 0.
        const int number = frameNumberOf(it->path().filename().string(), prefix);
        if (number > highest) {
            highest = number;
        }
    }
    return highest;
}

std::string rawScanDescriptorDate(const std::tm& when) {
    char text[64];
    // tm_mon counts from 0, hence the +1. The year is cut to two digits that stay non-negative:
    // tm_year 124 prints 24 and tm_year -5 prints 95.
    std::snprintf(text, sizeof text, "%02d/%02d/%02d - %02d:%02d:%02d", when.tm_mon + 1,
                  when.tm_mday, (when.tm_year % 100 + 100) % 100, when.tm_hour, when.tm_min,
                  when.tm_sec);
    return text;
}

std::string rawScanDescriptorText(const RawScanDescriptorFields& fields, const std::tm& when) {
    std::string text = "2\n";
    text += asOneLine(fields.copyright) + "\n";
    text += rawScanDescriptorDate(when) + "\n";
    text += asOneLine(fields.author) + "\n";
    text += asOneLine(fields.frameName) + "\n";
    text += asOneLine(fields.description) + "\n";
    text += "CANON    IX-40015G\n";
    text += "?\n";
    text += std::to_string(fields.medium) + "\n";
    return text;
}

int writeRawScanDescriptor(const fs::path& path, const RawScanDescriptorFields& fields,
                           const std::tm& when) {
    return writeTextFile(path, rawScanDescriptorText(fields, when));
}

int writeRawScanPassDescription(const fs::path& path, int lines, int bytesPerLine, int dpi) {
    const std::string text = std::to_string(lines) + "\n" + std::to_string(bytesPerLine) + "\n" +
                             std::to_string(dpi) + "\n14\n";
    return writeTextFile(path, text);
}

int createRawScanFrameFolder(const fs::path& outputFolder, const std::string& prefix, int number) {
    return createFolder(rawScanFrameFolder(outputFolder, prefix, number));
}

int createRawScanCalibrationFolder(const fs::path& outputFolder, int dpi) {
    return createFolder(rawScanCalibrationFolder(outputFolder, dpi));
}

int copyRawScanCalibration(const fs::path& outputFolder, int dpi, const fs::path& frameFolder) {
    const fs::path source = rawScanCalibrationFolder(outputFolder, dpi) / "ir.raw";
    const fs::path target = frameFolder / "Cal.raw";
    std::error_code ec;
    // symlink_status does not follow links, so a link at Cal.raw, dangling or not, also counts as
    // existing and is kept.
    if (fs::exists(fs::symlink_status(target, ec))) {
        return 0;
    }
    // A folder or any other non-regular entry at ir.raw counts as missing as well.
    if (!fs::is_regular_file(source, ec)) {
        return ENOENT;
    }
    // The fault hook is asked once with the whole file size, so a test can refuse the copy as a
    // full disk would.
    const int fault = scanWriteFault(target.string(), fs::file_size(source, ec));
    if (fault != 0) {
        return fault;
    }
    // Copied under a temporary name so that a failed copy never leaves a short Cal.raw.
    return replaceFileWithCopy(source.string(), target.string());
}

// Without close() the temporary goes, and the raw file stays as it was.
RawScanSampleWriter::~RawScanSampleWriter() = default;

int RawScanSampleWriter::open(const fs::path& path) {
    // The previous file is dropped first, which discards its uncommitted temporary, before the new
    // one is made.
    file_.reset();
    file_ = std::make_unique<ReplacingFile>(path.string());
    if (!file_->ok()) {
        const int error = file_->error();
        // Dropped on failure so that isOpen() is false and append() answers EBADF.
        file_.reset();
        return error;
    }
    return 0;
}

int RawScanSampleWriter::append(const void* data, std::size_t bytes) {
    if (!file_) {
        return EBADF;
    }
    return scanFileWrite(*file_, data, bytes) ? 0 : file_->error();
}

int RawScanSampleWriter::close() {
    if (!file_) {
        return 0;
    }
    // file_ is released whatever commit() gave, so a second close() returns 0 and append() returns
    // EBADF until the next open().
    const int result = file_->commit() ? 0 : file_->error();
    file_.reset();
    return result;
}
