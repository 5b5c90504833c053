/*
 * Renders the on-screen picture of an image at a view scale and caches it while the view scrolls.
 * drawViewArea turns any rectangle of the scaled target into pixels, either by nearest-pixel
 * lookup or, for smooth display, by filtering from an area-averaged reduction of the image.
 * ViewPicture::cover keeps one such picture together with the area and scale it was made for. At
 * an unchanged scale, moveOver reuses the overlap with the old area and draws only the strips
 * around it. draw paints the cached picture as it is when the scale matches, and stretched to the
 * new scale otherwise, until cover is called again.
 */
#include "demo/ui/document/ViewPicture.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "demo/ui/framework/KitPixelWords.h"
#include "platform/kit/KitImage.h"

namespace {

// For `count` screen pixels from `first`, of `screen` showing `pixels` image pixels: the image
// pixel under each one's centre; of two, the first, as Qt's scaling takes it.
std::vector<int> pixelsUnderCentres(int first, int count, int screen, int pixels) {
    // A negative count gives an empty map.
    std::vector<int> map(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const int64_t twiceCentre = 2 * int64_t(first + i) + 1;
        // This is the centre (first+i+0.5)*pixels/screen, doubled to stay in integers; the -1
        // picks the lower pixel when the centre lands exactly on a boundary. For screen 4 and
        // pixels 2, screen pixels 0..3 map to 0, 0, 1, 1.
        const int64_t under = (twiceCentre * pixels - 1) / (2 * int64_t(screen));
        // The clamp keeps indices inside the image when first+i lies outside the screen.
        map[size_t(i)] = int(std::clamp<int64_t>(under, 0, pixels - 1));
    }
    return map;
}

QImage nearestPixels(const KitPixelWords& words, const ViewScale& scale, const QRect& area) {
    QImage out(area.size(), words.format());
    if (out.isNull())
        return out;
    const std::vector<int> columns = pixelsUnderCentres(area.left(), area.width(),
                                                        scale.target.width(), scale.image.width());
    const std::vector<int> rows = pixelsUnderCentres(area.top(), area.height(),
                                                     scale.target.height(), scale.image.height());
    // When the widths are equal, every column maps to itself, so a contiguous span replaces the
    // gather.
    const bool ownColumns = scale.target.width() == scale.image.width();
    const size_t rowBytes = size_t(area.width()) * sizeof(QRgb);
    for (int r = 0; r < area.height(); ++r) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(r));
        // A row that maps to the same image row as the one above is copied; at zoom 4, three of
        // every four rows are memcpy.
        if (r > 0 && rows[size_t(r)] == rows[size_t(r) - 1])
            std::memcpy(line, out.constScanLine(r - 1), rowBytes);
        else if (ownColumns)
            words.span(rows[size_t(r)], area.left(), area.width(), line);
        else
            words.gather(rows[size_t(r)], columns.data(), area.width(), line);
    }
    return out;
}

// Smooth drawing samples only a few image pixels per screen pixel: far below 1:1 it would
// alias. It draws from the image reduced by halves (each an area average of the one before) to
// at most twice its size on screen; the number of halvings.
int halvingsFor(QSize image, QSize target) {
    // Example: image 1000x800, target 200x150. It halves to 500x400 and stops at 250x200, where
    // 2*200 > 250, so there are 2 halvings and each dimension stays below twice the target.
    int halvings = 0;
    for (int w = image.width(), h = image.height();
         target.width() * 2 <= w && target.height() * 2 <= h && w >= 2 && h >= 2; w /= 2, h /= 2)
        ++halvings;
    return halvings;
}

// Columns i0 .. i1 - 1 of row `j` of the image reduced `halvings` times: each pixel the mean of
// its square of image pixels, premultiplied by their alpha when they have one (as Qt averages).
void reducedRow(const KitPixelWords& words, int halvings, int j, int i0, int i1, QRgb* out) {
    // Each reduced pixel covers a side-by-side square, e.g. 4x4 = 16 image pixels after 2
    // halvings. Because i1 never exceeds the reduced width, i1*side stays within the image width.
    const int side = 1 << halvings;
    const int count = i1 - i0;
    std::vector<QRgb> row(size_t(count) * size_t(side));
    std::vector<uint64_t> sums(size_t(count) * 4, 0);
    for (int y = j * side; y < (j + 1) * side; ++y) {
        words.span(y, i0 * side, count * side, row.data());
        const QRgb* pixel = row.data();
        for (int i = 0; i < count; ++i) {
            uint64_t* sum = &sums[size_t(i) * 4];
            for (int s = 0; s < side; ++s, ++pixel) {
                // Opaque pixels are summed as they are; others are premultiplied first, so a
                // transparent pixel adds no colour and the output is premultiplied.
                const QRgb word = words.opaque() ? *pixel : qPremultiply(*pixel);
                sum[0] += qAlpha(word);
                sum[1] += qRed(word);
                sum[2] += qGreen(word);
                sum[3] += qBlue(word);
            }
        }
    }
    const uint64_t area = uint64_t(side) * uint64_t(side);
    // Rounds to nearest: 16 pixels totalling 2008 give (2008+8)/16 = 126.
    const auto mean = [area](uint64_t sum) { return int((sum + area / 2) / area); };
    for (int i = 0; i < count; ++i) {
        const uint64_t* sum = &sums[size_t(i) * 4];
        // Sums are kept as alpha, red, green, blue, hence the reordering here.
        out[i] = qRgba(mean(sum[1]), mean(sum[2]), mean(sum[3]), mean(sum[0]));
    }
}

QImage smoothPixels(const KitPixelWords& words, const ViewScale& scale, const QRect& area) {
    const int halvings = halvingsFor(scale.image, scale.target);
    // sx and sy scale the reduced level up to the target size.
    const QSize level(scale.image.width() >> halvings, scale.image.height() >> halvings);
    const double sx = double(scale.target.width()) / level.width();
    const double sy = double(scale.target.height()) / level.height();
    // The reduced pixels under the area, and one more on each side for the filter.
    const int i0 = std::max(0, int(std::floor(area.left() / sx)) - 1);
    const int j0 = std::max(0, int(std::floor(area.top() / sy)) - 1);
    const int i1 = std::min(level.width(), int(std::ceil((area.right() + 1) / sx)) + 1);
    const int j1 = std::min(level.height(), int(std::ceil((area.bottom() + 1) / sy)) + 1);
    const QImage::Format averaged =
        words.opaque() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    // Without halvings the part keeps the pixels' own format; reduced rows are in the averaged
    // format.
    QImage part(i1 - i0, j1 - j0, halvings == 0 ? words.format() : averaged);
    QImage out(area.size(), averaged);
    if (part.isNull() || out.isNull())
        return QImage();
    for (int j = j0; j < j1; ++j) {
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(j - j0));
        if (halvings == 0)
            words.span(j, i0, i1 - i0, line);
        else
            reducedRow(words, halvings, j, i0, i1, line);
    }
    // The drawn part always covers every pixel of out. Because painting blends with what is
    // already there, only a picture with alpha needs a cleared start.
    if (!words.opaque())
        out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The part is placed in area coordinates: with sx 2, i0 4 and area left 10, its left edge is
    // at -2.
    painter.drawImage(QRectF(i0 * sx - area.left(), j0 * sy - area.top(), part.width() * sx,
                             part.height() * sy),
                      part, QRectF(part.rect()));
    return out;
}

}  // namespace

QImage drawViewArea(const KitImage& image, const ViewScale& scale, const QRect& area) {
    // An invalid image, an empty area or an empty target gives a null QImage.
    if (!image.IsValid() || area.isEmpty() || scale.target.isEmpty())
        return QImage();
    const KitPixelWords words(image);
    // Nearest pixels are used when smoothing is off, or at 1:1 where both methods give the same
    // pixels.
    if (!scale.smooth || scale.target == scale.image)
        return nearestPixels(words, scale, area);
    return smoothPixels(words, scale, area);
}

void ViewPicture::clear() {
    picture_ = QImage();
    area_ = QRect();
}

void ViewPicture::cover(const KitImage& image, const ViewScale& scale, const QRect& shown,
                        QSize window) {
    const bool same = !picture_.isNull() && scale == scale_;
    // Nothing is redrawn while the shown rectangle lies inside a picture made at this scale.
    if (shown.isEmpty() || (same && area_.contains(shown)))
        return;
    const QRect whole(QPoint(), scale.target);
    QRect area = whole;
    // Targets over four windows' worth of pixels are drawn only around what is shown. For an
    // 800x600 window, a 2000x1500 target (3,000,000 pixels against 1,920,000) gets the shown
    // rectangle grown by 400 and 300, clipped to the target.
    if (int64_t(whole.width()) * whole.height() > 4 * int64_t(window.width()) * window.height())
        area = shown.adjusted(-window.width() / 2, -window.height() / 2, window.width() / 2,
                              window.height() / 2) &
               whole;
    // The old pixels are reused only at the same scale.
    const QRect kept = same ? area & area_ : QRect();
    // If the scroll reuse fails, the whole area is redrawn; if that drawing fails too, area_
    // becomes empty.
    if (kept.isEmpty() || !moveOver(image, area, kept)) {
        clear();  // the old picture goes first: never two whole ones at once
        picture_ = drawViewArea(image, scale, area);
        area_ = picture_.isNull() ? QRect() : area;
    }
    scale_ = scale;
}

namespace {

// Copies `part` of `from` into `to` with its top-left corner at `at`; both of 32-bit pixels.
void copyPixels(const QImage& from, const QRect& part, QImage& to, QPoint at) {
    // Both images must have 4-byte pixels, and the caller keeps part inside from and the
    // destination inside to.
    const size_t bytes = size_t(part.width()) * 4;
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(to.scanLine(at.y() + y) + size_t(at.x()) * 4,
                    from.constScanLine(part.top() + y) + size_t(part.left()) * 4, bytes);
}

}  // namespace

bool ViewPicture::moveOver(const KitImage& image, const QRect& area, const QRect& kept) {
    // A scroll: the part drawn already moves over; only the rest is drawn from the image.
    QImage next(area.size(), picture_.format());
    if (next.isNull())
        return false;
    // kept is shifted into the old picture's coordinates and placed at its offset within the new
    // area.
    copyPixels(picture_, kept.translated(-area_.topLeft()), next, kept.topLeft() - area.topLeft());
    // These are full-width strips above and below kept, then strips left and right of it at kept's
    // height. Strips of zero or negative size are skipped.
    const QRect strips[] = {
        QRect(area.left(), area.top(), area.width(), kept.top() - area.top()),
        QRect(area.left(), kept.bottom() + 1, area.width(), area.bottom() - kept.bottom()),
        QRect(area.left(), kept.top(), kept.left() - area.left(), kept.height()),
        QRect(kept.right() + 1, kept.top(), area.right() - kept.right(), kept.height())};
    for (const QRect& strip : strips) {
        if (strip.isEmpty())
            continue;
        const QImage part = drawViewArea(image, scale_, strip);
        // A strip that could not be drawn (a null image) or came back in another format abandons
        // the move, and cover then redraws everything.
        if (part.format() != next.format())
            return false;
        copyPixels(part, part.rect(), next, strip.topLeft() - area.topLeft());
    }
    // The picture and area are replaced only after every strip is drawn, so a failure leaves both
    // unchanged.
    picture_ = std::move(next);
    area_ = area;
    return true;
}

void ViewPicture::draw(QPainter& painter, QPoint origin, const ViewScale& scale,
                       const QRect& clip) const {
    if (picture_.isNull())
        return;
    // At the same scale, the overlap of the cached area (moved by origin) with the clip is copied
    // 1:1.
    if (scale == scale_) {
        const QRect target = area_.translated(origin) & clip;
        if (!target.isEmpty())
            painter.drawImage(target.topLeft(), picture_,
                              target.translated(-origin - area_.topLeft()));
        return;
    }
    // At another scale the picture is stretched by the ratio of the new target to the old one.
    // With fx 2, area_ left 100 is drawn at origin+200. save and restore keep the clip and render
    // hint from reaching the caller's painter.
    const double fx = double(scale.target.width()) / scale_.target.width();
    const double fy = double(scale.target.height()) / scale_.target.height();
    painter.save();
    painter.setClipRect(clip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale.smooth);
    painter.drawImage(QRectF(origin.x() + area_.left() * fx, origin.y() + area_.top() * fy,
                             area_.width() * fx, area_.height() * fy),
                      picture_);
    painter.restore();
}
