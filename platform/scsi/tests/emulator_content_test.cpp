// What the emulated scans show: the colour channels register after the frame processing's
// channel alignment, the infrared defects register after the viewer's built-in infrared
// shift and scale, and lamp and holder choose the scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/scsi/emulator/FilmScene.h"
#include "platform/scsi/emulator/SceneReference.h"
#include "platform/scsi/tests/emulator_test_util.h"

namespace scsi::test {
namespace {

using Words = std::vector<uint16_t>;

Words words(const Bytes& bytes) {
    Words w(bytes.size() / 2);
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return w;
}

// One whole frame-area scan at `resolution`, decoded to words.
Words scanFrame(EmulatedScanner& scanner, int resolution, int visible, int infrared,
                Command position = moveToFrame(1)) {
    const int composition = visible ? 5 : 2;
    EXPECT_TRUE(allGood(scanner, {modeSelect(), frameWindow(resolution, composition), position,
                                  setLamp(visible, infrared), scan()}));
    const uint32_t bytesPerLine = resolution * (visible ? 6 : 2);
    const uint32_t lines = resolution * 5904 / 4000;
    return words(readAll(scanner, bytesPerLine, lines));
}

ScanWindow fullWindow(int resolution) {
    return {resolution, resolution, 0, 0, 4000, 5904, 14, 5};
}

// The frame processing's picture: each line mirrored, then turned a quarter clockwise
// (sample at row i, column j goes to row j, column h - 1 - i). Returns [row][col][channel].
template <class T>
std::vector<T> turn(const std::vector<T>& raw, int lines, int pixels, int channels) {
    std::vector<T> out(raw.size());
    for (int i = 0; i < lines; ++i)
        for (int j = 0; j < pixels; ++j)
            for (int c = 0; c < channels; ++c) {
                const T v = raw[(size_t(i) * pixels + (pixels - 1 - j)) * channels + c];
                out[(size_t(j) * lines + (lines - 1 - i)) * channels + c] = v;
            }
    return out;
}

struct ShiftRow {
    int resolution;
    int red, green, blue;  // columns the frame processing shifts each channel left
};

TEST(EmulatorContent, ColoursRegisterAfterTheFrameChannelAlignment) {
    for (const ShiftRow& row :
         {ShiftRow{500, 3, 2, 1}, ShiftRow{1000, 6, 4, 2}, ShiftRow{2000, 9, 6, 2}}) {
        SCOPED_TRACE(testing::Message() << row.resolution << " dpi");
        EmulatedScanner scanner;
        const int lines = row.resolution * 5904 / 4000;
        const int pixels = row.resolution;
        const Words raw = scanFrame(scanner, row.resolution, 1, 0);
        ASSERT_EQ(raw.size(), size_t(lines) * pixels * 3);
        const Words picture = turn(raw, lines, pixels, 3);
        const Words clean =
            turn(cleanVisibleScene(1, fullWindow(row.resolution)), lines, pixels, 3);
        const auto mask = turn(defectMask(1, fullWindow(row.resolution)), lines, pixels, 1);
        const int shifts[3] = {row.red, row.green, row.blue};
        // Picture rows are `pixels` long and `lines` wide after the turn.
        size_t defects = 0, unshiftedDiffer = 0;
        for (int r = 0; r < pixels; ++r)
            for (int o = 0; o + row.red < lines; ++o) {
                const size_t at = size_t(r) * lines + o;
                defects += mask[at];
                for (int c = 0; c < 3; ++c) {
                    const uint16_t aligned = picture[(at + shifts[c]) * 3 + c];
                    if (mask[at])
                        ASSERT_LE(aligned, SceneRowRenderer::kScratchLevel) << r << "," << o;
                    else
                        ASSERT_EQ(aligned, clean[at * 3 + c]) << r << "," << o << " ch " << c;
                    unshiftedDiffer += picture[at * 3 + c] != clean[at * 3 + c];
                }
            }
        EXPECT_GT(defects, 0u);
        EXPECT_GT(unshiftedDiffer, size_t(lines) * pixels / 2);  // the lag is really there
    }
}

// The viewer's built-in infrared registration: shift (x, y) and the vertical scale 115/116.
struct InfraredRow {
    int resolution, irX, irY;
};

TEST(EmulatorContent, InfraredDefectsRegisterAfterTheViewersShiftAndScale) {
    for (const InfraredRow& row : {InfraredRow{500, 0, 0}, InfraredRow{2000, -5, -12}}) {
        SCOPED_TRACE(testing::Message() << row.resolution << " dpi");
        EmulatedScanner scanner;
        const int lines = row.resolution * 5904 / 4000;  // viewer width after its quarter turn
        const int pixels = row.resolution;               // viewer height
        const Words raw = scanFrame(scanner, row.resolution, 0, 1);
        ASSERT_EQ(raw.size(), size_t(lines) * pixels);
        const auto mask = defectMask(1, fullWindow(row.resolution));
        // Viewer coordinates: S(x, y) = raw(line lines-1-x, pixel y); the mask likewise.
        auto source = [&](int x, int y) { return double(raw[size_t(lines - 1 - x) * pixels + y]); };
        auto defect = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= lines || y >= pixels)
                return -1;
            return int(mask[size_t(lines - 1 - x) * pixels + y]);
        };
        auto near = [&](int x, int y, int reach, int value) {
            for (int dx = -reach; dx <= reach; ++dx)
                for (int dy = -reach; dy <= reach; ++dy)
                    if (defect(x + dx, y + dy) == value)
                        return true;
            return false;
        };
        size_t inside = 0, outside = 0;
        for (int x = 0; x < lines; ++x)
            for (int y = 0; y < pixels; ++y) {
                const double p = (y - row.irY) * 0.9913793103448276;
                const int o = static_cast<int>(p);
                const double f = p - o;
                const int m = x - row.irX;
                if (m < 0 || o < 0 || m >= lines || o >= pixels - 1)
                    continue;
                const double v = source(m, o) * (1 - f) + source(m, o + 1) * f;
                if (defect(x, y) == 1 && !near(x, y, 1, 0) && !near(x, y, 1, -1)) {
                    ++inside;
                    ASSERT_LT(v, 4000) << x << "," << y;
                } else if (!near(x, y, 2, 1)) {
                    ++outside;
                    ASSERT_NEAR(v, 6000, 45) << x << "," << y;
                }
            }
        EXPECT_GT(inside, 20u);
        EXPECT_GT(outside, size_t(lines) * pixels / 2);
    }
}

TEST(EmulatorContent, EmptyHolderUnderInfraredIsFlatWithTheSameRippleOnEveryLine) {
    EmulatedScanner scanner(EmulatorConfig{{}, HolderType::Positive, 0, nullptr});
    const Words raw = scanFrame(scanner, 500, 0, 1);
    ASSERT_EQ(raw.size(), 738u * 500u);
    const auto [lo, hi] = std::minmax_element(raw.begin(), raw.begin() + 500);
    EXPECT_GE(*lo, 6200 - 45);
    EXPECT_LE(*hi, 6200 + 45);
    EXPECT_GE(*hi - *lo, 20);  // the ripple is there
    for (size_t line = 1; line < 738; ++line)
        ASSERT_TRUE(std::equal(raw.begin(), raw.begin() + 500, raw.begin() + line * 500)) << line;
}

// Calibrate IR's pass: the head passes the holder's home, then an infrared scan of frame 1
// without a visible one. The user has taken the film out, as the dialog asks: the scan is the
// empty window's, not the film's dust and scratches. The scan job's infrared pass, after the
// visible pass of the same window, still sees the film.
TEST(EmulatorContent, CalibrationSeesTheEmptyWindowAndTheScanJobTheFilm) {
    EmulatedScanner empty(EmulatorConfig{{}, HolderType::Positive, 0, nullptr});
    const Words window = scanFrame(empty, 500, 0, 1);

    EmulatedScanner calibrated;
    ASSERT_TRUE(allGood(calibrated, {movePosition(1, 0, 0), movePosition(0, 0, 0)}));
    EXPECT_EQ(scanFrame(calibrated, 500, 0, 1), window);

    EmulatedScanner scanned;
    ASSERT_TRUE(allGood(scanned, {movePosition(1, 0, 0), movePosition(0, 0, 0)}));
    scanFrame(scanned, 500, 1, 0);
    EmulatedScanner fresh;
    const Words film = scanFrame(fresh, 500, 0, 1);
    EXPECT_NE(film, window);
    EXPECT_EQ(scanFrame(scanned, 500, 0, 1), film);
}

double mean(const Words& w) {
    double sum = 0;
    for (uint16_t v : w)
        sum += v;
    return w.empty() ? 0 : sum / w.size();
}

TEST(EmulatorContent, LampsAndHolderChooseTheScene) {
    EmulatedScanner reference;
    const Words frame1 = scanFrame(reference, 500, 1, 0);
    struct Row {
        const char* name;
        int frames, visible, infrared;
        Command position;
        double low, high;  // range of the mean sample
    };
    const Row rows[] = {
        {"film frame 1", 6, 1, 0, moveToFrame(1), 2000, 13000},
        {"film frame 2", 6, 1, 0, moveToFrame(2), 2000, 13000},
        {"both lamps scan visible", 6, 1, 1, moveToFrame(1), 2000, 13000},
        {"infrared film", 6, 0, 1, moveToFrame(1), 5800, 6010},
        {"infrared empty window", 1, 0, 1, moveToFrame(2), 6190, 6210},
        {"holder bar", 6, 0, 1, movePosition(0, 0, 0), 290, 310},
        {"lamps off", 6, 0, 0, moveToFrame(1), 64, 64},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EmulatedScanner scanner(EmulatorConfig{{}, HolderType::Positive, row.frames, nullptr});
        const Words got = scanFrame(scanner, 500, row.visible, row.infrared, row.position);
        ASSERT_FALSE(got.empty());
        EXPECT_GE(mean(got), row.low);
        EXPECT_LE(mean(got), row.high);
        if (std::string(row.name) == "film frame 2") {
            EXPECT_NE(got, frame1);
        }
        if (std::string(row.name) == "both lamps scan visible") {
            EXPECT_EQ(got, frame1);
        }
    }
}

TEST(EmulatorContent, MarkerSitsInOneCornerOnly) {
    const Words clean = cleanVisibleScene(1, fullWindow(500));
    auto marked = [&](int line, int pixel) {
        return clean[(size_t(line) * 500 + pixel) * 3] == SceneRowRenderer::kMarkerLevel;
    };
    size_t corner = 0, mirrored = 0, elsewhere = 0;
    for (int line = 0; line < 738; ++line)
        for (int pixel = 0; pixel < 500; ++pixel) {
            if (!marked(line, pixel))
                continue;
            const bool inCorner = line < 738 / 4 && pixel < 500 / 4;
            corner += inCorner;
            elsewhere += !inCorner;
            mirrored += marked(line, 499 - pixel) || marked(737 - line, pixel);
        }
    EXPECT_GT(corner, 100u);
    EXPECT_EQ(elsewhere, 0u);
    EXPECT_EQ(mirrored, 0u);
}

}  // namespace
}  // namespace scsi::test
