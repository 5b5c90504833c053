// Decoding a file that a program opens by its name: the reader that the name's extension
// names first, and the formats probed when the file's content is not that reader's kind, as
// an extension may lie (a JPEG named ".png").
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/kit/KitImage.h"

// One decode of frame `image.GetFrame()` of the file at `path` as a format (0 probes them);
// false with the image's last-error text set, as kitDecodeOutside.
using KitFileDecode = std::function<bool(KitImage& image, const std::string& path, uint32_t type)>;

// Decodes the file at `path`, named as format `type` (0 when its name names none), with
// `decode`. When the named reader refuses a file that does not begin as that format's files
// do, the formats are probed. A file that is the named format, and a decode that the escape
// value stopped or that met a limit of the helper, are not tried again. Returns the format
// read, or 0 with the image's last error: the reason of the reader that the file's content
// names by its signature; the named reader's when the content names none; or the limit the
// probe met.
uint32_t kitDecodeNamedFile(KitImage& image, const std::string& path, uint32_t type,
                            const KitFileDecode& decode);
