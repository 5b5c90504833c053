/*
 * An MDI area that paints its background from a built-in JPEG, tinted to the hue of the palette's
 * Dark colour and tiled over the viewport. When the picture is empty or fails to decode, a flat
 * desktop colour is used instead. The caption is drawn at the bottom right three times, in black,
 * white and the button colour, with small leftward offsets that give it a raised look.
 */
#include "demo/ui/app/CMdiBackgroundWnd.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "demo/ui/framework/DemoResources.h"
#include "platform/kit/KitFile.h"
#include "platform/kit/KitImage.h"
#include "demo/ui/framework/KitQImage.h"

const QColor CMdiBackgroundWnd::kDesktopColour(58, 110, 165);

namespace {

// A serif face standing in for "Times New Roman": 36 pixels, bold, italic.
QFont makeCaptionFont() {
    QFont font;
    font.setFamilies({"Times New Roman", "Nimbus Roman", "DejaVu Serif"});
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(36);
    font.setBold(true);
    font.setItalic(true);
    return font;
}

}  // namespace

CMdiBackgroundWnd::CMdiBackgroundWnd(QWidget* parent)
    : CMdiBackgroundWnd(parent, resourceData(":/demo/pictures/IDR_JPG1.jpg")) {}

CMdiBackgroundWnd::CMdiBackgroundWnd(QWidget* parent, const QByteArray& picture)
    : QMdiArea(parent), captionFont_(makeCaptionFont()), caption_("demo ") {
    // Both early returns leave tile_ null, and paintEvent then fills with kDesktopColour.
    if (picture.isEmpty())
        return;
    KitImage image;
    KitMemFile file(reinterpret_cast<const uint8_t*>(picture.constData()), size_t(picture.size()));
    if (!image.Decode(&file, 3))
        return;
    const QColor workspace = workspaceColour();
    // KitRGBQuad takes blue, green, red in that order, so the workspace colour is swapped into
    // those places.
    const KitRGBQuad hsl = KitImage::RGBtoHSL(KitRGBQuad{
        uint8_t(workspace.blue()), uint8_t(workspace.green()), uint8_t(workspace.red()), 0});
    // RGBtoHSL gives hue, saturation, lightness in the red, green, blue places.
    image.Colorize(hsl.red, std::min<uint8_t>(hsl.green, 100), 1.0);
    tile_ = kitToQImage(image);
}

QColor CMdiBackgroundWnd::workspaceColour() {
    return QApplication::palette().color(QPalette::Dark);
}

QRect CMdiBackgroundWnd::captionRect(const QSize& size) const {
    // Metrics of the area's own font first, then the caption measured in its font.
    const QFontMetrics plain(viewport()->font());
    const QFontMetrics caption(captionFont_);
    const int averageWidth = plain.averageCharWidth();
    const int charHeight = plain.height();
    const int right = size.width();
    const int bottom = size.height();
    // The caption is anchored to the right and bottom edges. For example, a width of 800, an
    // average width of 8 and a caption of 90 give left = 800 - 4 - 90 = 706.
    const int left = right - averageWidth / 2 - caption.horizontalAdvance(caption_);
    const int top = bottom - charHeight / 5 - caption.height();
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void CMdiBackgroundWnd::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    if (!tile_.isNull())
        painter.drawTiledPixmap(client, QPixmap::fromImage(tile_), QPoint(0, 0));
    else
        painter.fillRect(client, kDesktopColour);
    const int averageWidth = QFontMetrics(viewport()->font()).averageCharWidth();
    QRect rect = captionRect(client.size());
    painter.setFont(captionFont_);
    const int flags = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setPen(Qt::black);
    painter.drawText(rect, flags, caption_);
    // The text is centred, so moving the left edge shifts it by half. With an average width of 10,
    // the white copy sits 3 pixels left of the black one and the button-coloured copy 2 pixels
    // left.
    rect.setLeft(rect.left() - 3 * averageWidth / 5);
    painter.setPen(Qt::white);
    painter.drawText(rect, flags, caption_);
    rect.setLeft(rect.left() + averageWidth / 5);
    painter.setPen(QApplication::palette().color(QPalette::Button));
    painter.drawText(rect, flags, caption_);
    event->accept();
}
