// The input and the output file of the file exports.
#pragma once

#include <sys/stat.h>

#include <memory>

#include "inpaint/model/images/AnImage.h"

namespace mendlib {

// The image of `path` as the library's reader reads it; throws CallFailure "cannot read
// <path>" when it yields none.
std::unique_ptr<AnImage> readInput(const char* path);

// The output file of an export, checked before the export prints its trace and after it wrote,
// so that an output that cannot be written is said in the failure line alone.
class OutputFile {
  public:
    // Throws CallFailure "cannot write <path>" with the reason when no copy of `image` can be
    // written there: the writer writes none under that name (a grey picture goes only to a JPEG
    // or BMP name), or no file can be made there (a missing folder, a folder that takes no
    // files such as /proc, a read-only file). Leaves nothing behind.
    OutputFile(const char* path, const AnImage& image);
    // Throws CallFailure "cannot write <path>" when the write left the file as it was (the
    // writer failed on its way, a full disk say).
    void checkWritten() const;

  private:
    const char* path_;
    bool existed_ = false;
    struct stat before_ {};
};

}  // namespace mendlib
