// The MDI area of the main window with its own background: the built-in picture IDR_JPG1
// tiled over the empty area, tinted with the hue and saturation of the workspace colour
// (a plain desktop colour without the picture), and the caption "demo " embossed in the
// bottom-right corner.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMdiArea>
#include <QRect>
#include <QString>

class CMdiBackgroundWnd : public QMdiArea {
    Q_OBJECT
  public:
    // The colour the empty area shows when there is no picture.
    static const QColor kDesktopColour;

    // The picture comes from the JPEG bytes `picture` (the built-in IDR_JPG1 by default);
    // bytes that do not decode leave no picture.
    explicit CMdiBackgroundWnd(QWidget* parent = nullptr);
    CMdiBackgroundWnd(QWidget* parent, const QByteArray& picture);

    // The tinted tile (null without a picture).
    const QImage& tile() const { return tile_; }
    const QFont& captionFont() const { return captionFont_; }
    const QString& captionText() const { return caption_; }
    // Where the caption is drawn first (in black) in a client area of `size`.
    QRect captionRect(const QSize& size) const;
    // The workspace colour whose hue and saturation tint the picture.
    static QColor workspaceColour();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont captionFont_;
    QString caption_;
    QImage tile_;
};
