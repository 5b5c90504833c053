// The file copy export.
#include <memory>

#include "inpaint/api/CallFailure.h"
#include "inpaint/api/FileCall.h"
#include "inpaint/api/mendlib.h"
#include "inpaint/model/files/AnImageWriter.h"
#include "inpaint/model/images/AnImage.h"

// Reads inFile (JPEG or BMP of one or three channels) and writes a copy to outFile; an
// unreadable input or an output that cannot be written writes nothing. Prints nothing but a
// failure (CallFailure.h).
void doReadWrite(const char* inFile, const char* outFile) {
    if (inFile == nullptr || outFile == nullptr) {
        return;
    }
    mendlib::guardedCall(__func__, mendlib::noFileWritten(outFile), [&] {
        std::unique_ptr<AnImage> image = mendlib::readInput(inFile);
        const mendlib::OutputFile output(outFile, *image);
        std::unique_ptr<AnImage> copy(image->copy());
        AnImageWriter writer;
        writer.writeImage(outFile, copy.get());
        output.checkWritten();
    });
}
