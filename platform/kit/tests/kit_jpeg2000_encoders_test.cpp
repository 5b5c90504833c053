// Codestreams as the reference encoder writes them with its options (tiles, precincts, SOP and
// EPH markers, PLT and TLM, tile-parts, progression changes, regions of interest, comments), and
// with the marker segments it never writes put in by hand (COC, QCC, CRG, PLM, a tile-part's
// COM, packet headers packed into PPM or PPT, a marker without a segment, an empty last
// tile-part), read as the reference decoder reads them: the reader's walk of their headers
// refuses none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"
#include "platform/kit/codecs/common/KitCodecBytes.h"
#include "platform/kit/tests/support/codec_support.h"
#include "tests/support/RunProgram.h"

using namespace codec_test;

namespace {

using Bytes = std::vector<uint8_t>;

KitImage grainyPicture(uint32_t width, uint32_t height) {
    KitImage image;
    image.Create(width, height, 24);
    uint32_t seed = 99;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            seed = seed * 1103515245 + 12345;
            image.SetPixelColor(int32_t(x), int32_t(y),
                                KitRGBQuad{uint8_t(x * 3 + y), uint8_t(x * y),
                                           uint8_t(2 * y + (seed >> 16) % 9), 0});
        }
    return image;
}

void put16(Bytes& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v);
}
void put32(Bytes& b, size_t at, uint32_t v) {
    put16(b, at, v >> 16), put16(b, at + 2, v & 0xFFFF);
}
Bytes segment(uint16_t marker, const Bytes& body) {
    Bytes s = {uint8_t(marker >> 8), uint8_t(marker), 0, 0};
    put16(s, 2, uint32_t(body.size() + 2));
    s.insert(s.end(), body.begin(), body.end());
    return s;
}

// Where the main header's segment `marker` begins (after SOC), or 0.
size_t mainSegment(const Bytes& b, uint16_t marker) {
    for (size_t at = 2; at + 4 <= b.size();) {
        const uint16_t m = kitcodec::be16(&b[at]);
        if (m == marker)
            return at;
        if (m == 0xFF90)
            return 0;
        at += 2 + kitcodec::be16(&b[at + 2]);
    }
    return 0;
}
Bytes bodyAt(const Bytes& b, size_t at) {
    return Bytes(b.begin() + ptrdiff_t(at + 4),
                 b.begin() + ptrdiff_t(at + 2 + kitcodec::be16(&b[at + 2])));
}
Bytes withAfter(Bytes b, size_t at, const Bytes& put) {
    b.insert(b.begin() + ptrdiff_t(at), put.begin(), put.end());
    return b;
}
size_t afterSegment(const Bytes& b, uint16_t marker) {
    const size_t at = mainSegment(b, marker);
    EXPECT_NE(at, 0u);
    return at + 2 + kitcodec::be16(&b[at + 2]);
}

// A COC and a QCC that repeat the COD's and the QCD's choices for components 1 and 2.
Bytes withComponentStyles(const Bytes& b) {
    const Bytes cod = bodyAt(b, mainSegment(b, 0xFF52)), qcd = bodyAt(b, mainSegment(b, 0xFF5C));
    Bytes coc = {1, uint8_t(cod[0] & 1)}, qcc = {2};
    coc.insert(coc.end(), cod.begin() + 5, cod.end());
    qcc.insert(qcc.end(), qcd.begin(), qcd.end());
    const Bytes withCoc = withAfter(b, afterSegment(b, 0xFF52), segment(0xFF53, coc));
    return withAfter(withCoc, afterSegment(withCoc, 0xFF5C), segment(0xFF5D, qcc));
}

// A CRG of three components and a PLM of one tile-part's one packet, at the main header's end.
Bytes withRegistrationAndPacketLengths(const Bytes& b) {
    const size_t sot = mainSegment(b, 0xFF90);
    const Bytes withPacketLengths = withAfter(b, sot, segment(0xFF57, {0, 1, 0x01}));
    return withAfter(withPacketLengths, sot, segment(0xFF63, Bytes(12, 0)));
}

// A COM in the first tile-part's header (a picture of one tile-part).
Bytes withTilePartComment(const Bytes& b) {
    const size_t sot = mainSegment(b, 0xFF90);
    const Bytes com = segment(0xFF64, {0, 1, 'h', 'i'});
    Bytes out = withAfter(b, sot + 12, com);
    put32(out, sot + 6, kitcodec::be32(&b[sot + 6]) + uint32_t(com.size()));
    return out;
}

// A marker without a segment (FF30) before the COD, and an empty last tile-part (its SOT alone,
// 12 bytes, of the first tile) before the end marker.
Bytes withBareMarkerAndEmptyTilePart(const Bytes& b) {
    Bytes out = withAfter(b, mainSegment(b, 0xFF52), {0xFF, 0x30});
    const Bytes empty = {0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 12, 1, 2};
    const size_t sot = mainSegment(out, 0xFF90);
    out[sot + 11] = 2;  // the tile's tile-parts: its first and the empty one
    return withAfter(out, out.size() - 2, empty);
}

// Packet headers moved out of the tile-part's data (written with SOP and EPH, one tile-part, no
// TLM) into a PPM of the main header or a PPT of the tile-part's header; each EPH goes with its
// header, each SOP stays before its body.
Bytes withPackedHeaders(const Bytes& b, bool main) {
    const size_t sot = mainSegment(b, 0xFF90);
    const size_t end = sot + kitcodec::be32(&b[sot + 6]);
    const size_t sod = sot + 12;
    EXPECT_EQ(kitcodec::be16(&b[sod]), 0xFF93);
    Bytes headers, data;
    for (size_t at = sod + 2; at < end;) {
        EXPECT_EQ(kitcodec::be16(&b[at]), 0xFF91);
        data.insert(data.end(), b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + 6));
        size_t eph = at + 6;
        while (kitcodec::be16(&b[eph]) != 0xFF92)
            ++eph;
        headers.insert(headers.end(), b.begin() + ptrdiff_t(at + 6),
                       b.begin() + ptrdiff_t(eph + 2));
        size_t next = eph + 2;
        while (next < end && !(b[next] == 0xFF && b[next + 1] == 0x91))
            ++next;
        data.insert(data.end(), b.begin() + ptrdiff_t(eph + 2), b.begin() + ptrdiff_t(next));
        at = next;
    }
    Bytes packed = {0};
    if (main)
        packed.insert(packed.end(), {0, 0, 0, 0}), put32(packed, 1, uint32_t(headers.size()));
    packed.insert(packed.end(), headers.begin(), headers.end());
    EXPECT_LT(packed.size(), 65000u);
    const Bytes ppx = segment(main ? 0xFF60 : 0xFF61, packed);
    Bytes tilePart(b.begin() + ptrdiff_t(sot), b.begin() + ptrdiff_t(sod));
    if (!main)
        tilePart.insert(tilePart.end(), ppx.begin(), ppx.end());
    tilePart.insert(tilePart.end(), {0xFF, 0x93});
    tilePart.insert(tilePart.end(), data.begin(), data.end());
    put32(tilePart, 6, uint32_t(tilePart.size()));
    Bytes out(b.begin(), b.begin() + ptrdiff_t(sot));
    if (main)
        out.insert(out.end(), ppx.begin(), ppx.end());
    out.insert(out.end(), tilePart.begin(), tilePart.end());
    out.insert(out.end(), b.begin() + ptrdiff_t(end), b.end());
    return out;
}

struct Written {
    const char* options;                           // the reference encoder's
    std::function<Bytes(const Bytes&)> edit = {};  // of its J2K codestream
};

}  // namespace

TEST(Jpeg2000Encoders, TheReferenceEncodersOptionsAndTheRestOfTheMarkersAreRead) {
    const std::vector<Written> written = {
        {""},
        {"-t 32,32"},
        {"-t 40,24 -T 3,5 -d 7,11 -n 3"},
        {"-c [32,32],[16,16] -n 4"},
        {"-SOP -EPH"},
        {"-PLT -TLM -t 64,64"},
        {"-TP R -t 64,64 -n 4"},
        {"-TP L -r 40,20,10"},
        {"-TP C -t 100,100"},
        {"-POC T1=0,0,1,5,3,CPRL/T1=5,0,1,6,3,CPRL"},
        {"-ROI c=0,U=5"},
        {"-ROI c=2,U=3 -t 64,64"},
        {"-b 16,16"},
        {"-b 4,128"},
        {"-p RPCL -c [64,64],[32,32],[16,16]"},
        {"-p PCRL -SOP -EPH -PLT -TLM -TP R -t 96,96 -c [32,32]"},
        {"-M 63"},
        {"-I -r 20"},
        {"-mct 0 -n 2"},
        {"-C a_comment"},
        {"-n 7"},
        {"-n 1"},
        {"-s 2,2"},
        {"-GuardBits 1"},
        {"-q 30,40,50"},
        {"-jpip"},
        {"-t 50,50 -TP R -PLT -TLM -C x"},
        {"", withComponentStyles},
        {"-c [32,32]", withRegistrationAndPacketLengths},
        {"", withTilePartComment},
        {"", withBareMarkerAndEmptyTilePart},
        {"-SOP -EPH -r 5", [](const Bytes& b) { return withPackedHeaders(b, true); }},
        {"-SOP -EPH -c [32,32] -p RLCP",
         [](const Bytes& b) { return withPackedHeaders(b, false); }},
    };
    TempDir dir;
    const std::string ppm = dir.file("in.ppm");
    ASSERT_TRUE(grainyPicture(131, 97).Save(ppm.c_str(), KIT_FORMAT_PNM));
    for (const Written& w : written) {
        for (const std::string extension : {"j2k", "jp2"}) {
            if (w.edit && extension == "jp2")
                continue;
            SCOPED_TRACE(std::string(w.options) + (w.edit ? " (edited) " : " ") + extension);
            const std::string file = dir.file("written." + extension), ref = dir.file("ref.ppm");
            std::string output;
            ASSERT_EQ(runCommand(runprogram::command(std::string("opj_compress ") + w.options,
                                                     {"-i", ppm, "-o", file}),
                                 output),
                      0)
                << output;
            if (w.edit)
                writeBytes(file, w.edit(readBytes(file)));
            ASSERT_EQ(runCommand({"opj_decompress", "-upsample", "-i", file, "-o", ref}, output), 0)
                << output;
            KitImage back, expected;
            ASSERT_TRUE(back.Load(file.c_str(), KIT_FORMAT_UNKNOWN)) << back.GetLastError();
            ASSERT_TRUE(expected.Load(ref.c_str(), KIT_FORMAT_PNM)) << expected.GetLastError();
            EXPECT_EQ(maxDifference(expected, back), 0);
        }
    }
}
