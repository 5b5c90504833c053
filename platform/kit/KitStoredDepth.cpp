#include "platform/kit/KitStoredDepth.h"

#include <tiffio.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/files/RegularFile.h"

namespace {

// Bits needed for sample values up to `maxValue`.
int bitsFor(unsigned long maxValue) {
    int bits = 1;
    while (bits < 32 && (maxValue >> bits) != 0)
        ++bits;
    return bits;
}

int silentTiffMessage(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// libtiff reads the header and the first directory only.
bool readTiff(const std::string& path, KitStoredDepth& depth) {
    std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                             TIFFOpenOptionsFree);
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), silentTiffMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), silentTiffMessage, nullptr);
    TIFF* tif = TIFFOpenExt(path.c_str(), "r", options.get());
    if (tif == nullptr)
        return false;
    uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, extraCount = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    bool alpha = false;
    for (uint16_t i = 0; extraTypes && i < extraCount; ++i)
        alpha = alpha || extraTypes[i] == EXTRASAMPLE_ASSOCALPHA ||
                extraTypes[i] == EXTRASAMPLE_UNASSALPHA;
    TIFFClose(tif);
    depth.bitsPerSample = bits;
    depth.alpha = alpha;
    depth.colourSamples = photometric == PHOTOMETRIC_PALETTE ? 3 : samples - (alpha ? 1 : 0);
    return true;
}

bool readPng(const std::vector<uint8_t>& head, KitStoredDepth& depth) {
    // Signature, then the IHDR chunk: length, "IHDR", width, height, bit depth, colour type.
    if (head.size() < 26 || std::string(head.begin() + 12, head.begin() + 16) != "IHDR")
        return false;
    const int bits = head[24];
    switch (head[25]) {
        case 0:
            depth = {bits, 1, false};
            return true;
        case 2:
            depth = {bits, 3, false};
            return true;
        case 3:
            depth = {bits, 3, false};
            return true;
        case 4:
            depth = {bits, 1, true};
            return true;
        case 6:
            depth = {bits, 3, true};
            return true;
        default:
            return false;
    }
}

// The header's words after the magic number, comments left out.
std::vector<std::string> netpbmWords(const std::vector<uint8_t>& head, size_t count) {
    std::vector<std::string> words;
    std::string word;
    bool comment = false;
    for (size_t i = 2; i < head.size() && words.size() < count; ++i) {
        const char c = char(head[i]);
        if (comment) {
            comment = c != '\n' && c != '\r';
            continue;
        }
        if (c == '#') {
            comment = true;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

bool readPam(const std::vector<uint8_t>& head, KitStoredDepth& depth) {
    std::istringstream lines(std::string(head.begin() + 2, head.end()));
    std::string line;
    unsigned long channels = 0, maxValue = 0;
    std::string tuple;
    while (std::getline(lines, line) && line != "ENDHDR") {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "DEPTH")
            words >> channels;
        else if (key == "MAXVAL")
            words >> maxValue;
        else if (key == "TUPLTYPE")
            words >> tuple;
    }
    if (channels == 0 || maxValue == 0)
        return false;
    const bool alpha = tuple.size() > 6 && tuple.compare(tuple.size() - 6, 6, "_ALPHA") == 0;
    depth = {bitsFor(maxValue), int(channels) - (alpha ? 1 : 0), alpha};
    return true;
}

bool readNetpbm(const std::vector<uint8_t>& head, KitStoredDepth& depth) {
    const char kind = char(head[1]);
    if (kind == '7')
        return readPam(head, depth);
    if (kind == '1' || kind == '4') {
        depth = {1, 1, false};
        return true;
    }
    const std::vector<std::string> words = netpbmWords(head, 3);
    if (words.size() < 3)
        return false;
    const unsigned long maxValue = std::strtoul(words[2].c_str(), nullptr, 10);
    if (maxValue == 0)
        return false;
    depth = {bitsFor(maxValue), kind == '3' || kind == '6' ? 3 : 1, false};
    return true;
}

// "PG ML +12 640 480": the sign and the depth follow the byte order.
bool readPgx(const std::vector<uint8_t>& head, KitStoredDepth& depth) {
    std::istringstream words(std::string(head.begin() + 2, head.end()));
    std::string order, sign;
    words >> order >> sign;
    int bits = 0;
    if (sign.size() > 1 && (sign[0] == '+' || sign[0] == '-'))
        bits = std::atoi(sign.c_str() + 1);
    else if (sign == "+" || sign == "-")
        words >> bits;
    else
        bits = std::atoi(sign.c_str());
    if (bits <= 0)
        return false;
    depth = {bits, 1, false};
    return true;
}

// TGA has no magic number: its header must read as one the kit writes or reads.
bool readTga(const std::vector<uint8_t>& head, KitStoredDepth& depth) {
    if (head.size() < 18)
        return false;
    const int type = head[2] & ~8;
    const int pixelBits = head[16];
    const int alphaBits = head[17] & 15;
    if (head[1] != (type == 1 ? 1 : 0) || (type != 1 && type != 2 && type != 3) ||
        (head[17] & 0xC0) != 0)
        return false;
    if (pixelBits != 8 && pixelBits != 15 && pixelBits != 16 && pixelBits != 24 && pixelBits != 32)
        return false;
    const bool alpha = type == 2 && alphaBits > 0 && (pixelBits == 32 || pixelBits == 16);
    depth = {type == 2 && pixelBits < 24 ? 5 : 8, type == 3 ? 1 : 3, alpha};
    return true;
}

}  // namespace

bool kitReadStoredDepth(const std::string& path, KitStoredDepth& depth) {
    std::vector<uint8_t> head;
    if (readRegularFilePrefix(path, 4096, head) != 0 || head.size() < 4)
        return false;
    const std::string magic(head.begin(), head.begin() + 4);
    using namespace std::string_literals;
    if (magic == "II*\0"s || magic == "MM\0*"s || magic == "II+\0"s || magic == "MM\0+"s)
        return readTiff(path, depth);
    if (head.size() >= 8 && std::string(head.begin(), head.begin() + 8) == "\x89PNG\r\n\x1a\n")
        return readPng(head, depth);
    if (head[0] == 'P' && head[1] >= '1' && head[1] <= '7')
        return readNetpbm(head, depth);
    if (head[0] == 'P' && head[1] == 'G')
        return readPgx(head, depth);
    // An icon, or a cursor (a TGA of the same first bytes has no colour map to count).
    if (magic == "\0\0\1\0"s ||
        (magic == "\0\0\2\0"s && head.size() >= 6 && (head[4] != 0 || head[5] != 0)))
        return false;
    return readTga(head, depth);
}

KitStoredDepth kitWrittenDepth(const KitImage& image, uint32_t imageType) {
    const bool alphaKept =
        image.AlphaIsValid() &&
        (imageType == KIT_FORMAT_PNG || imageType == KIT_FORMAT_TIF ||
         imageType == KIT_FORMAT_ICO || imageType == KIT_FORMAT_JP2 ||
         imageType == KIT_FORMAT_JPC || (imageType == KIT_FORMAT_TGA && image.GetBpp() == 24));
    const bool wholeBytes = image.GetBpp() >= 8 || alphaKept || imageType == KIT_FORMAT_JPG;
    return {wholeBytes ? 8 : int(image.GetBpp()), image.IsGrayScale() ? 1 : 3, alphaKept};
}
