// A TIFF file written through libtiff into a ReplacingFile: the target is replaced only when
// every tag and row was written and the file reached the disk. libtiff writes its blocks
// through scanFileWrite, so a failed write keeps the system's errno; libtiff's complaints are
// kept as text for the failures of its own.
#pragma once

#include <tiffio.h>

#include <string>

#include "platform/files/ReplacingFile.h"

class TiffOutput {
  public:
    explicit TiffOutput(const std::string& path);
    ~TiffOutput();
    TiffOutput(const TiffOutput&) = delete;
    TiffOutput& operator=(const TiffOutput&) = delete;

    // The libtiff handle on the temporary file; null when it could not be created.
    TIFF* get() const { return tif_; }
    // Flushes and closes libtiff, then puts the file in place; false on any failure.
    bool commit();
    // "cannot write <path>: <why>": the file's own failure (refused target, full disk: the
    // system's words for it) when there is one; else `what` with libtiff's last error in
    // brackets.
    std::string failure(const std::string& what) const;
    // The errno value of the file's failure, or EIO for a failure inside libtiff.
    int errorCode() const;

  private:
    std::string path_;
    ReplacingFile file_;
    TIFF* tif_ = nullptr;
    std::string libtiffError_;
    std::string libtiffWarning_;
};
