// Draws demo's built-in pictures, toolbar images and icons and writes them, with the Qt
// resource list that names them, into the folder given on the command line. Everything is
// drawn here from code; the files are written with the project's imaging kit (the icon file
// by hand, as the kit writes no ICO).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kit/KitImage.h"

namespace {

// An 8-bit-per-channel colour whose a is the alpha; 0 means transparent, and that is what a new
// Canvas holds unless another fill is given.
struct Colour {
    uint8_t r, g, b, a;
};
constexpr Colour kClear{0, 0, 0, 0};
constexpr Colour kBlack{0, 0, 0, 255};
constexpr Colour kWhite{255, 255, 255, 255};
constexpr Colour kGrey{128, 128, 128, 255};
constexpr Colour kLight{200, 200, 200, 255};
constexpr Colour kBlue{40, 80, 200, 255};
constexpr Colour kYellow{240, 200, 40, 255};
constexpr Colour kRed{200, 30, 30, 255};
constexpr Colour kGreen{30, 150, 40, 255};

// A row-major w by h pixel grid. Every drawing call goes through set, which drops pixels outside
// the grid, so shapes may run over the edges.
class Canvas {
  public:
    Canvas(int w, int h, Colour fill = kClear) : w_(w), h_(h), px_(size_t(w * h), fill) {}
    int width() const { return w_; }
    int height() const { return h_; }
    // Unlike set, at does no range check: callers keep 0 <= x < width and 0 <= y < height.
    Colour at(int x, int y) const { return px_[size_t(y * w_ + x)]; }
    void set(int x, int y, Colour c) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_)
            px_[size_t(y * w_ + x)] = c;
    }
    // Both corners are inclusive: fill(7, 5, 8, 6) paints a 2 by 2 block.
    void fill(int x0, int y0, int x1, int y1, Colour c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                set(x, y, c);
    }
    void frame(int x0, int y0, int x1, int y1, Colour c) {
        line(x0, y0, x1, y0, c);
        line(x1, y0, x1, y1, c);
        line(x1, y1, x0, y1, c);
        line(x0, y1, x0, y0, c);
    }
    void box(int x0, int y0, int x1, int y1, Colour inside, Colour edge) {
        fill(x0, y0, x1, y1, inside);
        frame(x0, y0, x1, y1, edge);
    }
    // Integer Bresenham line: err holds the error of both axes, and each step moves x, y or both
    // until the end pixel is set. From (0,0) to (3,1), dx is 3, dy is -1 and err starts at 2; the
    // pixels set are (0,0), (1,0), (2,1) and (3,1).
    void line(int x0, int y0, int x1, int y1, Colour c) {
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
        for (;;) {
            set(x0, y0, c);
            if (x0 == x1 && y0 == y1)
                break;
            int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    // Tests every canvas pixel's distance to the centre, so the cost grows with the canvas rather
    // than the disc. Pixels sit at integer coordinates, so a centre of 15.5 makes a disc symmetric
    // on a 32-pixel canvas.
    void disc(double cx, double cy, double r, Colour c) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (std::hypot(x - cx, y - cy) <= r)
                    set(x, y, c);
    }
    // A ring is the band of pixels whose distance from the centre lies within 0.7 of r, about one
    // or two pixels wide.
    void ring(double cx, double cy, double r, Colour c) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (std::abs(std::hypot(x - cx, y - cy) - r) < 0.7)
                    set(x, y, c);
    }

  private:
    int w_, h_;
    std::vector<Colour> px_;
};

// A 24-bit kit image with an alpha plane (when asked) of the canvas.
KitImage toKit(const Canvas& canvas, bool alpha) {
    KitImage image;
    // The colour goes into 24 bits; transparency survives only through the alpha plane, which is
    // made only when alpha is asked for.
    image.Create(uint32_t(canvas.width()), uint32_t(canvas.height()), 24);
    if (alpha)
        image.AlphaCreate();
    for (int y = 0; y < canvas.height(); ++y) {
        // Rows are written in reverse: canvas row 0, the top, lands in kit row height - 1.
        int row = canvas.height() - 1 - y;
        for (int x = 0; x < canvas.width(); ++x) {
            Colour c = canvas.at(x, y);
            // KitRGBQuad takes blue first, then green and red; its fourth byte stays 0 because
            // alpha goes to the separate plane.
            image.SetPixelColor(x, row, KitRGBQuad{c.b, c.g, c.r, 0});
            if (alpha)
                image.AlphaSet(x, row, c.a);
        }
    }
    return image;
}

bool save(KitImage& image, const std::string& path, uint32_t format) {
    // On failure the kit's last error goes to stderr, and the caller goes on with the next file.
    if (image.Save(path.c_str(), format))
        return true;
    std::fprintf(stderr, "generate_resources: %s\n", image.GetLastError());
    return false;
}

// A film frame with sky, sun, hills and sprocket holes; `hue` shifts the colours.
Canvas landscape(int w, int h, int hue) {
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // t runs from 0 at the top to just under 1 at the bottom, so red and green rise and
            // blue falls going down. hue adds to red and takes half as much from blue.
            double t = double(y) / h;
            c.set(x, y,
                  Colour{uint8_t(60 + 120 * t + hue), uint8_t(110 + 90 * t),
                         uint8_t(220 - 60 * t - hue / 2), 255});
        }
    // The sun sits 72% across and 30% down, with a radius of 12% of the height: for 320 by 240 its
    // centre is (230.4, 72) and its radius 28.8.
    c.disc(w * 0.72, h * 0.3, h * 0.12, kYellow);
    for (int x = 0; x < w; ++x) {
        // The hill top lies between 0.54 and 0.70 of the height, with two sine periods across the
        // width and the phase moved by hue.
        int top = int(h * (0.62 + 0.08 * std::sin(x * 6.28 / w * 2 + hue * 0.1)));
        for (int y = top; y < h; ++y)
            c.set(x, y, Colour{uint8_t(40 + hue / 3), uint8_t(120 + (y - top) / 2 % 60), 50, 255});
    }
    // Film edges are black bands of h/14 + 1 rows: for h = 240 these are rows 0 to 17 and 222 to
    // 239.
    c.fill(0, 0, w - 1, h / 14, kBlack);
    c.fill(0, h - 1 - h / 14, w - 1, h - 1, kBlack);
    // Sprocket holes are 9 pixels wide, one every 18 pixels from x = 6, drawn only while a whole
    // hole fits; for h = 240 the top holes fill rows 4 to 13.
    for (int x = 6; x + 8 < w; x += 18) {
        c.fill(x, h / 50, x + 8, h / 14 - h / 50, kWhite);
        c.fill(x, h - h / 14 + h / 50, x + 8, h - 1 - h / 50, kWhite);
    }
    return c;
}

// Magnifier with an optional sign inside: '+', '-' or ' '.
Canvas magnifier(char sign) {
    Canvas c(16, 16);
    // A lens of radius 5 at (6,6) with its outline, and a two-pixel-thick handle towards the lower
    // right.
    c.disc(6, 6, 5, kWhite);
    c.ring(6, 6, 5, kBlack);
    c.line(10, 10, 14, 14, kBlack);
    c.line(11, 10, 15, 14, kBlack);
    // '-' and '+' both get the horizontal bar, only '+' adds the vertical one, and ' ' leaves the
    // lens empty.
    if (sign != ' ')
        c.line(4, 6, 8, 6, kBlue);
    if (sign == '+')
        c.line(6, 4, 6, 8, kBlue);
    return c;
}

Canvas page(Colour ink) {
    Canvas c(16, 16);
    c.box(3, 1, 12, 14, kWhite, kBlack);
    for (int y = 4; y <= 11; y += 2)
        c.line(5, y, 10, y, ink);
    return c;
}

Canvas arrow(bool left) {
    Canvas c(16, 16);
    // Eight 2 by 2 dots along a half circle of radius 5 around (8,10), from angle 0 on the right
    // (x 13) to about pi on the left (x 3).
    for (int i = 0; i < 8; ++i) {
        double a = 3.14159 * i / 7;
        int x = int(8 + 5 * std::cos(a)), y = int(10 - 5 * std::sin(a));
        c.fill(x, y, x + 1, y + 1, kBlue);
    }
    // The arrowhead meets the end of the arc on the chosen side, at tip x 3 for left or 13 for
    // right, with two strokes running 3 pixels inwards, one up and one down.
    int tip = left ? 3 : 13;
    int d = left ? 1 : -1;
    c.line(tip, 10, tip + 3 * d, 7, kBlue);
    c.line(tip, 10, tip + 3 * d, 13, kBlue);
    return c;
}

// Toolbar image of one command id.
Canvas toolbarGlyph(int id) {
    // Ids with no case below start from, and stay as, this fully transparent canvas.
    Canvas c(16, 16);
    switch (id) {
        case 57600:
            c = page(kWhite);
            c.line(9, 1, 12, 4, kBlack);
            break;   // new
        case 57601:  // open
            c.box(1, 5, 14, 13, kYellow, kBlack);
            c.box(1, 3, 6, 5, kYellow, kBlack);
            break;
        case 57603:  // save
            c.box(1, 1, 14, 14, kBlue, kBlack);
            c.box(4, 1, 11, 6, kWhite, kBlack);
            c.box(4, 9, 11, 14, kLight, kBlack);
            break;
        case 57607:  // print
            c.box(4, 1, 11, 6, kWhite, kBlack);
            c.box(1, 6, 14, 12, kLight, kBlack);
            c.box(4, 10, 11, 14, kWhite, kBlack);
            break;
        case 32825:  // acquire: a scanner
            c.box(1, 7, 14, 12, kLight, kBlack);
            c.line(2, 9, 13, 9, kGreen);
            c.box(2, 3, 13, 6, kGrey, kBlack);
            break;
        case 57635:  // cut
            c.ring(4, 12, 2, kBlack);
            c.ring(11, 12, 2, kBlack);
            c.line(5, 10, 11, 1, kGrey);
            c.line(10, 10, 4, 1, kGrey);
            break;
        case 57634:  // copy
            c.box(1, 1, 9, 10, kWhite, kBlack);
            c.box(6, 5, 14, 14, kWhite, kBlack);
            break;
        case 57637:  // paste
            c.box(2, 2, 11, 14, kYellow, kBlack);
            c.box(5, 1, 8, 3, kGrey, kBlack);
            c.box(7, 6, 14, 14, kWhite, kBlack);
            break;
        case 57643:
            c = arrow(true);
            break;
        case 57644:
            c = arrow(false);
            break;
        case 32786:
            c = magnifier('+');
            break;
        case 32787:
            c = magnifier('-');
            break;
        case 32874:
            c = magnifier(' ');
            break;
        case 32788:  // 1:1
            c.line(3, 3, 3, 12, kBlack);
            c.line(12, 3, 12, 12, kBlack);
            c.fill(7, 5, 8, 6, kBlack);
            c.fill(7, 9, 8, 10, kBlack);
            break;
        case 32869:  // move
            c.line(8, 1, 8, 14, kBlack);
            c.line(1, 8, 14, 8, kBlack);
            // Arrowheads: three pixels on each side of the four arm ends, stepping diagonally
            // inwards.
            for (int i = 1; i <= 3; ++i) {
                c.set(8 - i, 1 + i, kBlack);
                c.set(8 + i, 1 + i, kBlack);
                c.set(8 - i, 14 - i, kBlack);
                c.set(8 + i, 14 - i, kBlack);
                c.set(1 + i, 8 - i, kBlack);
                c.set(1 + i, 8 + i, kBlack);
                c.set(14 - i, 8 - i, kBlack);
                c.set(14 - i, 8 + i, kBlack);
            }
            break;
        case 32871:  // select
            // A dotted frame: every other pixel along rows 2 and 13 and along columns 1 and 14.
            for (int i = 1; i < 15; i += 2) {
                c.set(i, 2, kBlack);
                c.set(i, 13, kBlack);
                c.set(1, i + 1, kBlack);
                c.set(14, i + 1, kBlack);
            }
            break;
        case 32916:  // tracker
            c.frame(3, 3, 12, 12, kBlack);
            for (int x : {1, 7, 13})
                for (int y : {1, 7, 13})
                    c.fill(x, y, x + 1, y + 1, kBlue);
            break;
        case 32886:  // text
            c.fill(3, 2, 12, 3, kBlack);
            c.fill(7, 2, 8, 13, kBlack);
            break;
        case 32876:  // histogram
            for (int x = 1; x < 15; ++x) {
                // Bar heights follow a sine between 1 and 11 pixels, drawn upwards from row 14.
                int h = int(6 + 5 * std::sin(x * 0.6));
                c.line(x, 14, x, 14 - h, kGrey);
            }
            c.line(1, 14, 14, 14, kBlack);
            break;
        case 32877:  // palette
            c.fill(1, 1, 7, 7, kRed);
            c.fill(8, 1, 14, 7, kGreen);
            c.fill(1, 8, 7, 14, kBlue);
            c.fill(8, 8, 14, 14, kYellow);
            c.frame(1, 1, 14, 14, kBlack);
            break;
        case 32797:  // options
            for (int y : {4, 8, 12})
                c.line(1, y, 14, y, kGrey);
            c.fill(4, 3, 5, 5, kBlack);
            c.fill(10, 7, 11, 9, kBlack);
            c.fill(6, 11, 7, 13, kBlack);
            break;
        case 57664:  // about
            c.disc(7.5, 7.5, 7, kBlue);
            c.fill(7, 3, 8, 4, kWhite);
            c.fill(7, 6, 8, 12, kWhite);
            break;
        case 57665:  // exit
            c.box(3, 1, 12, 14, kGrey, kBlack);
            c.fill(10, 7, 11, 8, kYellow);
            break;
        case 32792:  // set transparency
        case 32793:  // remove transparency
            // A checkerboard of 4 by 4 cells, where a cell is light when its column plus row index
            // is even: the cell at (0,0) is light and the one at (4,0) is blank.
            for (int y = 0; y < 16; y += 4)
                for (int x = 0; x < 16; x += 4)
                    if (((x + y) / 4) % 2 == 0)
                        c.fill(x, y, x + 3, y + 3, kLight);
            // The remove id crosses the board out in red; the set id puts a blue disc on it.
            if (id == 32793) {
                c.line(1, 1, 14, 14, kRed);
                c.line(14, 1, 1, 14, kRed);
            } else
                c.disc(8, 8, 3, kBlue);
            break;
        default:
            break;
    }
    return c;
}

// Icons 152 to 157 of the dialogs (32 x 32): OK buttons get a check mark (155, 152 in the
// text dialog), Cancel buttons a cross (154, 153), buttons that open something three dots
// (156). The histogram bar shows 154 to 157 on its "R", "G", "B" and "gray" buttons, so
// those are red, green, blue and grey.
Canvas dialogIcon(int id) {
    Canvas c(32, 32);
    // Each stroke is drawn three times, one pixel above, on and below its path, to make it three
    // pixels thick.
    auto check = [&c](Colour colour) {
        for (int t = -1; t <= 1; ++t) {
            c.line(5, 16 + t, 12, 23 + t, colour);
            c.line(12, 23 + t, 27, 8 + t, colour);
        }
    };
    // Two diagonals between (from, from) and (to, to), each shifted sideways by -1, 0 and 1 pixel
    // for a three-pixel stroke.
    auto cross = [&c](Colour colour, int from, int to) {
        for (int t = -1; t <= 1; ++t) {
            c.line(from + t, from, to + t, to, colour);
            c.line(to + t, from, from + t, to, colour);
        }
    };
    switch (id) {
        case 152:
            check(kBlue);
            break;
        case 153:
            cross(kRed, 7, 24);
            break;
        case 154:
            c.disc(15.5, 15.5, 13, kRed);
            c.ring(15.5, 15.5, 13, kBlack);
            cross(kWhite, 10, 21);
            break;
        case 155:
            check(kGreen);
            break;
        case 156:
            c.disc(15.5, 15.5, 13, kBlue);
            c.ring(15.5, 15.5, 13, kBlack);
            for (int x : {8, 14, 20})
                c.fill(x, 14, x + 3, 17, kWhite);
            break;
        // 157, and any id not listed, get a grey disc with a white upright bar.
        default:
            c.disc(15.5, 15.5, 13, kGrey);
            c.ring(15.5, 15.5, 13, kBlack);
            c.fill(14, 8, 17, 23, kWhite);
            break;
    }
    return c;
}

// An icon file of one 32 x 32 image, 32 bits per pixel with its AND mask.
bool writeIco(const Canvas& c, const std::string& path) {
    const int w = c.width(), h = c.height();
    std::vector<uint8_t> dib;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            dib.push_back(uint8_t(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
        dib.push_back(uint8_t(v));
        dib.push_back(uint8_t(v >> 8));
    };
    // A 40-byte BITMAPINFOHEADER. The height is doubled because an icon image stores the colour
    // pixels and the AND mask one above the other.
    put32(40);
    put32(uint32_t(w));
    put32(uint32_t(2 * h));
    // One plane and 32 bits per pixel; compression, image size, resolutions and palette counts are
    // all 0.
    put16(1);
    put16(32);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    put32(0);
    // Colour rows go bottom row first, and each pixel is written as blue, green, red, alpha.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            Colour p = c.at(x, y);
            dib.insert(dib.end(), {p.b, p.g, p.r, p.a});
        }
    // Mask rows hold one bit per pixel, padded to whole 4-byte words: 32 pixels give 4 bytes, and
    // 33 would give 8.
    const int maskStride = ((w + 31) / 32) * 4;
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row(size_t(maskStride), 0);
        for (int x = 0; x < w; ++x)
            if (c.at(x, y).a == 0)
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        dib.insert(dib.end(), row.begin(), row.end());
    }
    // Icon directory: reserved 0, type 1, one image. Then its entry: width and height of one byte
    // each, no palette, reserved, one plane, 32 bits, followed by the data size and offset.
    std::vector<uint8_t> file = {0, 0, 1, 0, 1, 0, uint8_t(w), uint8_t(h), 0, 0, 1, 0, 32, 0};
    for (int i = 0; i < 4; ++i)
        file.push_back(uint8_t(dib.size() >> (8 * i)));
    // The image data starts after the 6-byte directory and its 16-byte entry, at offset 22.
    for (int i = 0; i < 4; ++i)
        file.push_back(uint8_t(22u >> (8 * i)));
    file.insert(file.end(), dib.begin(), dib.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    // False when the file could not be opened or written.
    return bool(out);
}

// A 256-colour picture: concentric rings over a colour wheel (GIF 136).
KitImage gifPicture() {
    KitImage image;
    const int w = 160, h = 120;
    image.Create(w, h, 8);
    // Palette entries come from three sine waves of different phase, each channel between 8 and
    // 248.
    std::vector<KitRGBQuad> palette(256);
    for (int i = 0; i < 256; ++i) {
        double a = i * 6.28318 / 256;
        palette[size_t(i)] = KitRGBQuad{uint8_t(128 + 120 * std::sin(a + 4.19)),
                                        uint8_t(128 + 120 * std::sin(a + 2.09)),
                                        uint8_t(128 + 120 * std::sin(a)), 0};
    }
    image.SetPalette(palette.data(), 256);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double angle = std::atan2(y - h / 2.0, x - w / 2.0);
            double r = std::hypot(x - w / 2.0, y - h / 2.0);
            // The index is the angle around the centre scaled to 0..255, plus two steps per pixel
            // of radius, wrapped by the mask. At (120, 60) the angle is 0 and the radius 40, which
            // gives 127.5 + 80, index 207.
            int index = int((angle + 3.14159) / 6.28318 * 255 + r * 2) & 0xff;
            image.SetPixelIndex(x, y, uint8_t(index));
        }
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument, the output folder, is accepted; anything else exits with 2 before any
    // file is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_resources <output folder>\n");
        return 2;
    }
    const std::string out = argv[1];
    for (const char* sub : {"pictures", "toolbar", "icons"})
        std::filesystem::create_directories(out + "/" + sub);
    // ok gathers failures with &=, so every file is still attempted after one fails, and the exit
    // code becomes 1 at the end.
    bool ok = true;
    std::vector<std::string> files;
    // Names are kept relative to the output folder, the form the resource list uses.
    auto add = [&](const std::string& name) { files.push_back(name); };

    KitImage bitmap = toKit(landscape(320, 240, 0), false);
    ok &= save(bitmap, out + "/pictures/131.bmp", KIT_FORMAT_BMP);
    add("pictures/131.bmp");
    for (auto [name, hue] : {std::pair{"IDR_JPG1", 30}, std::pair{"IDR_JPG2", 60}}) {
        KitImage jpeg = toKit(landscape(400, 300, hue), false);
        jpeg.SetJpegQuality(90);
        ok &= save(jpeg, out + "/pictures/" + name + ".jpg", KIT_FORMAT_JPG);
        add(std::string("pictures/") + name + ".jpg");
    }
    // 135.ico is the grey default drawing of dialogIcon(157).
    ok &= writeIco(dialogIcon(157), out + "/pictures/135.ico");
    add("pictures/135.ico");
    KitImage gif = gifPicture();
    ok &= save(gif, out + "/pictures/136.gif", KIT_FORMAT_GIF);
    add("pictures/136.gif");
    Canvas pngCanvas = landscape(200, 150, 90);
    // kClear sets alpha 0 inside the disc, and toKit with alpha true carries that into the PNG's
    // alpha plane.
    pngCanvas.disc(100, 75, 30, kClear);  // a transparent hole
    KitImage png = toKit(pngCanvas, true);
    ok &= save(png, out + "/pictures/137.png", KIT_FORMAT_PNG);
    add("pictures/137.png");
    KitImage tif = toKit(landscape(256, 192, 120), false);
    ok &= save(tif, out + "/pictures/141.tif", KIT_FORMAT_TIF);
    add("pictures/141.tif");

    // Files are named by id, so this order only sets their order in the resource list.
    const int toolbar[] = {57600, 57601, 57603, 57607, 32825, 57635, 57634, 57637, 57643,
                           57644, 32786, 32788, 32787, 32869, 32871, 32916, 32874, 32886,
                           32876, 32877, 32797, 57664, 57665, 32792, 32793};
    for (int id : toolbar) {
        KitImage glyph = toKit(toolbarGlyph(id), true);
        const std::string name = "toolbar/" + std::to_string(id) + ".png";
        ok &= save(glyph, out + "/" + name, KIT_FORMAT_PNG);
        add(name);
    }
    for (int id = 152; id <= 157; ++id) {
        KitImage icon = toKit(dialogIcon(id), true);
        const std::string name = "icons/" + std::to_string(id) + ".png";
        ok &= save(icon, out + "/" + name, KIT_FORMAT_PNG);
        add(name);
    }

    // Each listed file can be reached at its relative path under the /demo prefix, for example
    // :/demo/toolbar/57600.png.
    std::ofstream qrc(out + "/demo_resources.qrc");
    qrc << "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/demo\">\n";
    for (const std::string& name : files)
        qrc << "  <file>" << name << "</file>\n";
    qrc << "</qresource>\n</RCC>\n";
    // A failed write of the list also makes the exit code 1.
    ok &= bool(qrc);
    return ok ? 0 : 1;
}
