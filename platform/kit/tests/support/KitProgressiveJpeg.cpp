/*
 * Writes JPEG byte streams for the decode tests, mostly by hand. Segments and entropy-coded bits
 * are built directly, with fixed Huffman tables under which a flat block codes as one DC bit and
 * empty AC bands as a few end-of-band codes. The arithmetic-coded variant lets libjpeg encode a
 * tiny flat picture and keeps its header and one restart interval of each kind of scan. It then
 * patches in the real size and repeats those intervals over every block. The TIFF helpers wrap
 * finished JPEG data as one strip or tile through buildTiff.
 */
#include "platform/kit/tests/support/KitProgressiveJpeg.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <jpeglib.h>

#include "platform/kit/tests/support/KitDamagedFiles.h"

namespace kittest {

namespace {

// JPEG stores 16-bit fields most significant byte first.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// The length counts its own two bytes but not the marker: a 6-byte scan header body is written as
// FF DA 00 08 followed by the body.
void segment(std::vector<uint8_t>& out, uint8_t marker, const std::vector<uint8_t>& body) {
    out.push_back(0xFF);
    out.push_back(marker);
    put16(out, uint32_t(body.size() + 2));
    out.insert(out.end(), body.begin(), body.end());
}

// Entropy-coded bits, most significant first, an FF byte followed by a stuffed 00, the last
// byte padded with ones.
class Bits {
  public:
    explicit Bits(std::vector<uint8_t>& out) : out_(out) {}
    // Bits collect from the most significant end, and every eighth bit sends the byte out.
    void put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            byte_ = uint8_t((byte_ << 1) | ((value >> i) & 1));
            if (++filled_ == 8)
                flush();
        }
    }
    void finish() {
        // Pads with 1 bits to a byte boundary: five 0 bits then finish give 00000111, that is
        // 0x07.
        while (filled_ != 0)
            put(1, 1);
    }

  private:
    void flush() {
        out_.push_back(byte_);
        // A coded FF byte is followed by 00 so that a decoder does not take it for a marker.
        if (byte_ == 0xFF)
            out_.push_back(0x00);
        byte_ = 0;
        filled_ = 0;
    }
    std::vector<uint8_t>& out_;
    uint8_t byte_ = 0;
    int filled_ = 0;
};

// The DC table: the one difference category 0, coded as "0". The AC table: the end-of-band
// runs EOB0 .. EOB14 (symbols 0x00 .. 0xE0), four bits each.
void huffmanTables(std::vector<uint8_t>& out) {
    // DC table 0 has one code of length 1, for symbol 0, the category of a zero difference. That
    // code is therefore the single bit 0.
    std::vector<uint8_t> dc = {0x00, 1};
    dc.resize(1 + 16, 0);
    dc.push_back(0x00);
    segment(out, 0xC4, dc);
    // AC table 0 has fifteen codes of length 4, assigned in order as 0000 to 1110. The code of
    // EOBr is therefore r itself, which endOfBandRuns writes directly as four bits.
    std::vector<uint8_t> ac = {0x10, 0, 0, 0, 15};
    ac.resize(1 + 16, 0);
    for (uint32_t r = 0; r <= 14; ++r)
        ac.push_back(uint8_t(r << 4));
    segment(out, 0xC4, ac);
}

void scanHeader(std::vector<uint8_t>& out, uint32_t ss, uint32_t se, uint32_t ah, uint32_t al,
                uint8_t id = 1) {
    // The body holds one component, both table selectors 0 (DC in the high nibble, AC in the low),
    // then Ss, Se, and Ah and Al packed into one byte.
    segment(out, 0xDA, {1, id, 0x00, uint8_t(ss), uint8_t(se), uint8_t((ah << 4) | al)});
}

// A DC scan of `blocks` blocks: every difference 0, one bit a block.
void zeroDifferences(std::vector<uint8_t>& out, uint64_t blocks) {
    Bits dc(out);
    // With the one-code DC table, a zero difference is the bit 0 with no extra bits. In a DC
    // refining scan the same bit 0 is the refined bit of a zero coefficient.
    for (uint64_t b = 0; b < blocks; ++b)
        dc.put(0, 1);
    dc.finish();
}

// End-of-band runs over `blocks` blocks: EOBr codes a run of 2^r plus r more bits.
void endOfBandRuns(std::vector<uint8_t>& out, uint64_t blocks) {
    Bits bits(out);
    while (blocks > 0) {
        // EOB14, the longest run in the table, covers at most 2^15 - 1 = 32767 blocks, so longer
        // stretches are split.
        const uint64_t run = std::min<uint64_t>(blocks, 32767);
        uint32_t r = 0;
        // r ends as the largest value with 2^r <= run. A run of 100 gives r = 6 and 36 in six
        // extra bits; a run of 1 gives r = 0 and no extra bits. Over flat blocks no coefficient
        // was nonzero before, so refining scans need no correction bits after a run either.
        while ((uint64_t{2} << r) <= run)
            ++r;
        bits.put(r, 4);
        bits.put(uint32_t(run - (uint64_t{1} << r)), int(r));
        blocks -= run;
    }
    bits.finish();
}

// The blocks of the component sampled `sampling` of a `width` x `height` frame whose largest
// sampling factors are `maxH` x `maxV`.
uint64_t componentBlocks(uint32_t width, uint32_t height, uint8_t sampling, uint32_t maxH,
                         uint32_t maxV) {
    // The component's samples are the picture's side scaled by its factor over the largest,
    // rounded up, then divided into blocks of 8, rounded up. A width of 4000 at factor 1 of 2
    // gives 2000 samples and 250 blocks.
    const uint64_t across = ((uint64_t(width) * (sampling >> 4) + maxH - 1) / maxH + 7) / 8;
    const uint64_t down = ((uint64_t(height) * (sampling & 15) + maxV - 1) / maxV + 7) / 8;
    return across * down;
}

// The kinds of scan whose coded data differ over flat blocks: a first or a refining scan, of
// DC or of AC coefficients.
size_t scanKind(int ss, int ah) {
    // 0 and 1 are the first and refining DC scans, 2 and 3 the first and refining AC scans;
    // arithmeticProgressiveJpeg files its intervals under these.
    return (ss == 0 ? 0 : 2) + (ah == 0 ? 0 : 1);
}

size_t segmentEnd(const std::vector<uint8_t>& jpeg, size_t at) {
    // `at` points at the FF of a marker, and the big-endian length after it includes its own two
    // bytes.
    return at + 2 + ((size_t(jpeg[at + 2]) << 8) | jpeg[at + 3]);
}

// The end of the coded data from `at`: the first marker that is not a stuffed 00.
size_t codedEnd(const std::vector<uint8_t>& jpeg, size_t at) {
    // Restart markers also stop the search, which is why the caller steps over them itself. When
    // no marker follows, the last byte's index is returned.
    while (at + 1 < jpeg.size() && !(jpeg[at] == 0xFF && jpeg[at + 1] != 0x00))
        ++at;
    return at;
}

// libjpeg's error_exit must not return, so the message is printed and the process aborted.
[[noreturn]] void encoderFailed(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    std::fprintf(stderr, "arithmeticProgressiveJpeg: %s\n", text);
    std::abort();
}

}  // namespace

std::vector<JpegScan> refinedCoefficientScans(const std::vector<uint8_t>& dcIds, uint8_t id,
                                              size_t total) {
    std::vector<JpegScan> scans;
    // DC scans come first, since a component's first DC scan must precede its AC scans.
    for (const uint8_t dc : dcIds)
        scans.push_back({dc, 0, 0, 0, 0});
    // Each coefficient gets up to eleven scans: a first scan of bit 10 (Ah 0, Al 10), then
    // refinements with Ah = Al + 1 down to bit 0. dcIds {1, 2, 3} with total 25 give three DC
    // scans and the eleven scans of coefficients 63 and 62. The DC scans count toward total but
    // are all written even beyond it.
    for (uint8_t k = 63; k > 0 && scans.size() < total; --k)
        for (int al = 10; al >= 0 && scans.size() < total; --al)
            scans.push_back({id, k, k, uint8_t(al == 10 ? 0 : al + 1), uint8_t(al)});
    return scans;
}

std::vector<uint8_t> arithmeticProgressiveJpeg(uint32_t width, uint32_t height,
                                               const std::vector<JpegComponent>& components,
                                               const std::vector<JpegScan>& scans,
                                               uint32_t restartBlocks) {
    uint32_t maxH = 1, maxV = 1;
    for (const JpegComponent& c : components) {
        maxH = std::max<uint32_t>(maxH, c.sampling >> 4);
        maxV = std::max<uint32_t>(maxV, c.sampling & 15);
    }
    // One interval of every kind of scan of each component: a picture one interval across.
    const int count = int(components.size());
    std::vector<jpeg_scan_info> script;
    for (int c = 0; c < count; ++c) {
        // For each component, in order: a first DC scan from bit 1, a first scan of coefficient 1
        // from bit 1, its refinement of bit 0, then the DC refinement. libjpeg writes the scans in
        // this order, and the parsing below relies on it by indexing the script with its scan
        // count.
        script.push_back({1, {c}, 0, 0, 0, 1});
        script.push_back({1, {c}, 1, 1, 0, 1});
        script.push_back({1, {c}, 1, 1, 1, 0});
        script.push_back({1, {c}, 0, 0, 1, 0});
    }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr error;
    cinfo.err = jpeg_std_error(&error);
    error.error_exit = encoderFailed;
    jpeg_create_compress(&cinfo);
    unsigned char* encoded = nullptr;
    unsigned long encodedSize = 0;
    jpeg_mem_dest(&cinfo, &encoded, &encodedSize);
    // The picture is one row of restartBlocks MCUs. A component of factors 1 x 1 then has exactly
    // one interval, and a component with the largest factors has maxH x maxV intervals.
    cinfo.image_width = 8 * maxH * restartBlocks;
    cinfo.image_height = 8 * maxV;
    cinfo.input_components = count;
    // Two or three components are given as RGB; jpeg_set_defaults picks the coded colour space
    // from this.
    cinfo.in_color_space = count == 1 ? JCS_GRAYSCALE : count == 4 ? JCS_CMYK : JCS_RGB;
    // jpeg_set_defaults resets each component's identifier and sampling factors, so the caller's
    // values are set after it.
    jpeg_set_defaults(&cinfo);
    for (int c = 0; c < count; ++c) {
        cinfo.comp_info[c].component_id = components[size_t(c)].id;
        cinfo.comp_info[c].h_samp_factor = components[size_t(c)].sampling >> 4;
        cinfo.comp_info[c].v_samp_factor = components[size_t(c)].sampling & 15;
    }
    cinfo.arith_code = TRUE;
    // In a scan of one component each block is its own MCU, so the interval counts blocks.
    cinfo.restart_interval = restartBlocks;
    cinfo.scan_info = script.data();
    cinfo.num_scans = int(script.size());
    jpeg_start_compress(&cinfo, TRUE);
    const std::vector<JSAMPLE> row(size_t(cinfo.image_width) * size_t(count), 128);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[1] = {const_cast<JSAMPLE*>(row.data())};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest's buffer is allocated by libjpeg and left to the caller, so it is copied
    // before free.
    const std::vector<uint8_t> small(encoded, encoded + encodedSize);
    std::free(encoded);

    // The small picture's markers up to its first scan, its frame given the picture's size;
    // then the data of one interval of each kind of scan, and the table selectors, by identifier.
    std::vector<uint8_t> out = {0xFF, 0xD8};
    // Both maps are keyed by component identifier: the first holds the four coded intervals by
    // scanKind, the second the scan's table selector byte.
    std::map<uint8_t, std::array<std::vector<uint8_t>, 4>> intervals;
    std::map<uint8_t, uint8_t> tables;
    size_t at = 2;
    size_t scan = 0;
    while (at + 4 <= small.size() && small[at + 1] != 0xD9) {
        const uint8_t marker = small[at + 1];
        const size_t end = segmentEnd(small, at);
        if (marker != 0xDA) {
            // Only segments before the first scan are kept; tables libjpeg writes between later
            // scans are dropped.
            if (scan == 0)
                out.insert(out.end(), small.begin() + std::ptrdiff_t(at),
                           small.begin() + std::ptrdiff_t(end));
            if (marker == 0xCA) {
                // size is where the frame segment just copied begins in out. It holds FF CA, two
                // length bytes and the precision, then the height at +5 and the width at +7, each
                // big-endian.
                const size_t size = out.size() - (end - at);
                out[size + 5] = uint8_t(height >> 8);
                out[size + 6] = uint8_t(height);
                out[size + 7] = uint8_t(width >> 8);
                out[size + 8] = uint8_t(width);
            }
            at = end;
            continue;
        }
        // In the scan header, +4 is the component count, +5 the component's identifier and +6 its
        // table selectors.
        const uint8_t id = small[at + 5];
        tables[id] = small[at + 6];
        const size_t dataEnd = codedEnd(small, end);
        intervals[id][scanKind(script[scan].Ss, script[scan].Ah)].assign(
            small.begin() + std::ptrdiff_t(end), small.begin() + std::ptrdiff_t(dataEnd));
        ++scan;
        at = dataEnd;
        // Restart markers FFD0 to FFD7 end each interval. The intervals after the first are
        // skipped, leaving `at` on the next segment.
        while (at + 1 < small.size() && small[at + 1] >= 0xD0 && small[at + 1] <= 0xD7)
            at = codedEnd(small, at + 2);  // the later intervals, the same
    }
    for (const JpegScan& s : scans) {
        const auto component = std::find_if(components.begin(), components.end(),
                                            [&](const JpegComponent& c) { return c.id == s.id; });
        // This counts the blocks of the scan's component in the full picture. restartBlocks must
        // divide it; any remainder is dropped by the division below.
        const uint64_t blocks = componentBlocks(width, height, component->sampling, maxH, maxV);
        segment(out, 0xDA, {1, s.id, tables[s.id], s.ss, s.se, uint8_t((s.ah << 4) | s.al)});
        const std::vector<uint8_t>& data = intervals[s.id][scanKind(s.ss, s.ah)];
        for (uint64_t i = 0; i < blocks / restartBlocks; ++i) {
            if (i > 0) {
                out.push_back(0xFF);
                // A restart marker goes between intervals, cycling RST0 to RST7: 20 intervals get
                // 19 markers, RST0 to RST7 twice, then RST0 to RST2.
                out.push_back(uint8_t(0xD0 + (i - 1) % 8));
            }
            // Each interval starts the arithmetic coder's statistics afresh, so the same bytes
            // serve every interval.
            out.insert(out.end(), data.begin(), data.end());
        }
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

std::vector<uint8_t> flatProgressiveJpeg(uint32_t width, uint32_t height, uint32_t acScans) {
    std::vector<uint8_t> out = {0xFF, 0xD8};
    std::vector<uint8_t> quant = {0x00};
    // Quantization table 0 at 8-bit precision, with all 64 entries set to 1.
    quant.resize(65, 1);
    segment(out, 0xDB, quant);
    // The SOF2 frame gives precision 8, the 16-bit height and width, and one component with
    // identifier 1, sampling 1 x 1 and table 0.
    segment(out, 0xC2,
            {8, uint8_t(height >> 8), uint8_t(height), uint8_t(width >> 8), uint8_t(width), 1, 1,
             0x11, 0});
    huffmanTables(out);
    // 8000 x 8000 gives 1000 x 1000 = 1,000,000 blocks, which each AC scan covers with about 31
    // end-of-band runs.
    const uint64_t blocks = uint64_t((width + 7) / 8) * ((height + 7) / 8);
    scanHeader(out, 0, 0, 0, 0);
    zeroDifferences(out, blocks);
    // Each coefficient gets its share of the AC scans: a first scan of its bits from `levels`-1
    // up, then a refinement of each lower bit.
    for (uint32_t k = 1; k <= 63; ++k) {
        // acScans are spread evenly: with 100, each coefficient gets 100 / 63 = 1 level, and
        // coefficients 1 to 37 get one more, 2 in all.
        const uint32_t levels = acScans / 63 + (k <= acScans % 63 ? 1 : 0);
        for (uint32_t l = 0; l < levels; ++l) {
            const uint32_t al = levels - 1 - l;
            // With two levels this writes a first scan of bit 1 (Ah 0, Al 1), then a refinement of
            // bit 0 (Ah 1, Al 0).
            scanHeader(out, k, k, l == 0 ? 0 : al + 1, al);
            endOfBandRuns(out, blocks);
        }
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

std::vector<uint8_t> flatProgressiveJpeg(uint32_t width, uint32_t height,
                                         const std::vector<JpegComponent>& components,
                                         const std::vector<JpegScan>& scans) {
    std::vector<uint8_t> out = {0xFF, 0xD8};
    std::vector<uint8_t> quant = {0x00};
    quant.resize(65, 1);
    segment(out, 0xDB, quant);
    std::vector<uint8_t> frame = {8,
                                  uint8_t(height >> 8),
                                  uint8_t(height),
                                  uint8_t(width >> 8),
                                  uint8_t(width),
                                  uint8_t(components.size())};
    uint32_t maxH = 1, maxV = 1;
    for (const JpegComponent& c : components) {
        // Every component uses quantization table 0.
        frame.insert(frame.end(), {c.id, c.sampling, 0});
        maxH = std::max<uint32_t>(maxH, c.sampling >> 4);
        maxV = std::max<uint32_t>(maxV, c.sampling & 15);
    }
    segment(out, 0xC2, frame);
    huffmanTables(out);
    for (const JpegScan& scan : scans) {
        const auto component =
            std::find_if(components.begin(), components.end(),
                         [&](const JpegComponent& c) { return c.id == scan.id; });
        const uint64_t blocks = componentBlocks(width, height, component->sampling, maxH, maxV);
        scanHeader(out, scan.ss, scan.se, scan.ah, scan.al, scan.id);
        // DC scans, first or refining, cost one bit a block; AC scans get end-of-band runs.
        if (scan.ss == 0)
            zeroDifferences(out, blocks);
        else
            endOfBandRuns(out, blocks);
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

std::vector<uint8_t> tiffOfJpegStrip(const std::vector<uint8_t>& jpeg, uint32_t width,
                                     uint32_t height, bool tiled) {
    const uint32_t bytes = uint32_t(jpeg.size());
    // The tags come in numeric order: width, length, 8 bits a sample, compression 7 and
    // photometric 1 (BlackIsZero). The strip or tile tags follow them.
    std::vector<TiffEntry> entries = {
        {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 7}, {262, 3, 1, 1}};
    if (tiled) {
        // An 8-byte header, a 2-byte entry count, nine 12-byte entries and the 4-byte
        // next-directory offset make 122, where the data begin.
        const uint32_t data = 8 + 2 + 9 * 12 + 4;  // after the header and nine entries
        entries.insert(
            entries.end(),
            {{322, 4, 1, width}, {323, 4, 1, height}, {324, 4, 1, data}, {325, 4, 1, bytes}});
    } else {
        entries.insert(entries.end(),
                       {{273, 4, 1, 0}, {277, 3, 1, 1}, {278, 4, 1, height}, {279, 4, 1, bytes}});
    }
    return buildTiff(entries, jpeg);
}

std::vector<uint8_t> ycbcrTiffOfJpegStrip(const std::vector<uint8_t>& jpeg, uint32_t width,
                                          uint32_t height, uint16_t subsampling) {
    // The bits of each sample follow the strip.
    std::vector<uint8_t> data = jpeg;
    // The strip is padded to an even length so the array after it starts on a word boundary. The
    // strip's byte count below stays the JPEG's own size.
    data.resize((data.size() + 1) / 2 * 2);
    const uint32_t entries = 10;
    // The BitsPerSample values sit after 8 + 2 + 10 * 12 + 4 = 134 bytes and the padded strip. A
    // 1001-byte JPEG gives 134 + 1002 = 1136.
    const uint32_t bits = 8 + 2 + entries * 12 + 4 + uint32_t(data.size());
    data.insert(data.end(), {8, 0, 8, 0, 8, 0});
    return buildTiff({{256, 4, 1, width},
                      {257, 4, 1, height},
                      {258, 3, 3, bits},
                      {259, 3, 1, 7},
                      {262, 3, 1, 6},
                      {273, 4, 1, 0},
                      {277, 3, 1, 3},
                      {278, 4, 1, height},
                      {279, 4, 1, uint32_t(jpeg.size())},
                      {530, 3, 2, subsampling | uint32_t(subsampling) << 16}},
                     data);
}

}  // namespace kittest
