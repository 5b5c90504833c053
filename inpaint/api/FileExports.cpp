// The file copy export.
#include <memory>

#include "inpaint/model/images/AnImage.h"
#include "inpaint/model/files/AnImageReader.h"
#include "inpaint/model/files/AnImageWriter.h"
#include "inpaint/api/mendlib.h"

// Reads inFile (JPEG or BMP of one or three channels) and writes a copy to outFile; an
// unreadable input writes nothing. Prints nothing.
void doReadWrite(const char* inFile, const char* outFile) {
    try {
        if (inFile == nullptr || outFile == nullptr) {
            return;
        }
        AnImageReader reader;
        std::unique_ptr<AnImage> image(reader.readImage(inFile));
        if (!image) {
            return;
        }
        std::unique_ptr<AnImage> copy(image->copy());
        AnImageWriter writer;
        writer.writeImage(outFile, copy.get());
    } catch (...) {
        // Nothing may leave an exported function.
    }
}
