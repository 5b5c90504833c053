// Decoding a picture file for a document: demo's own raw-scan files in this process, every
// other picture in the kit's decode helper, under its limits, so that no file from outside can
// take the program down with it.
#pragma once

#include <functional>
#include <string>

class KitImage;

// Decodes frame `image.GetFrame()` of the file at `path` into `image` as format `type` (the one
// its extension names; 0 probes the formats). A file of a scan folder is read in this process
// when it is a raw-scan half; everything else is read in the decode helper. The reader is
// chosen as kitDecodeNamedFile chooses it: the named format, then the formats probed when the
// file is not of that kind. Returns the format read, or 0 with the image's last error.
// A decode in the helper waits first while pictureDecodesAtOnce() others run.
int decodePictureFile(KitImage& image, const std::string& path, int type);

// The most pictures decoded at once: the kit's number of decode helpers at once
// (kitDecodesAtOnce: one a core this process may run on, and no more than the machine's memory
// holds when each takes the most one decode may). A decode beyond them waits its turn, until
// the image's escape value stops it.
int pictureDecodesAtOnce();

// Called on the worker with each picture decoded for a document, before the document takes it
// in (makes the view's picture of it); nothing by default. Tests hold an open there, at the
// stage where a large picture's taking-in takes seconds.
void setPictureDecodedObserver(std::function<void(const KitImage&)> observer);
void notePictureDecoded(const KitImage& image);
