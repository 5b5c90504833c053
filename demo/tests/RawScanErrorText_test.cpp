// The error text an image keeps of a failed raw-scan step: at most 255 bytes, cut before a
// letter that would be split, so that a long path never leaves half a UTF-8 letter behind.
#include <gtest/gtest.h>

#include <string>

#include "demo/rawscan/RawScanError.h"

namespace {

TEST(KeptErrorText, CutsAt255BytesBeforeASplitLetter) {
    const std::string ascii254(254, 'a');
    struct Case {
        const char* what;
        std::string text;
        std::string kept;
    };
    const Case cases[] = {
        {"short", "Damaged scan: /a/b", "Damaged scan: /a/b"},
        {"exactly 255", std::string(255, 'x'), std::string(255, 'x')},
        {"long ASCII", std::string(300, 'x'), std::string(255, 'x')},
        // A two-byte letter at bytes 254 and 255: it goes whole.
        {"two-byte letter across the cut", ascii254 + "\xC3\xBC" + "tail", ascii254},
        // A two-byte letter ending at byte 255 fits.
        {"two-byte letter that fits", std::string(253, 'a') + "\xC3\xBC" + "tail",
         std::string(253, 'a') + "\xC3\xBC"},
        // A three-byte letter (an en dash) at bytes 253 to 255.
        {"three-byte letter across the cut", std::string(253, 'a') + "\xE2\x80\x93" + "b",
         std::string(253, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keptErrorText(c.text), c.kept);
        EXPECT_LE(keptErrorText(c.text).size(), kNbxErrorTextBytes);
    }
}

}  // namespace
