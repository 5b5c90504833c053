/*
 * Compares the sample depth, colour samples and alpha stored in an existing file with what writing
 * the image in the given format would store, and turns each loss into one line of a warning.
 */
#include "demo/ui/document/SaveDepthLoss.h"

#include <QFileInfo>
#include <QStringList>

#include "platform/kit/KitStoredDepth.h"

QString saveDepthLoss(const QString& path, const KitImage& image, uint32_t imageType) {
    KitStoredDepth stored;
    // When the file's stored depth cannot be read (no file, or a format of unknown depth), there
    // is no warning: the result is an empty string.
    if (!kitReadStoredDepth(path.toStdString(), stored))
        return QString();
    const KitStoredDepth written = kitWrittenDepth(image, imageType);
    const QString name = QFileInfo(path).fileName();
    QStringList lines;
    // Each check is separate and counts only a strict loss, so equal depths add nothing. For
    // example, stored 3 colour samples against 1 written gives "a.png holds 3 colour samples a
    // pixel; saving writes 1."
    if (stored.bitsPerSample > written.bitsPerSample)
        lines << QString("%1 holds %2 bits a sample; saving writes %3.")
                     .arg(name)
                     .arg(stored.bitsPerSample)
                     .arg(written.bitsPerSample);
    if (stored.colourSamples > written.colourSamples)
        lines << QString("%1 holds %2 colour samples a pixel; saving writes %3.")
                     .arg(name)
                     .arg(stored.colourSamples)
                     .arg(written.colourSamples);
    if (stored.alpha && !written.alpha)
        lines << QString("%1 holds an alpha channel; saving writes none.").arg(name);
    // With no losses the list is empty and so is the joined string, which callers take as nothing
    // to warn about.
    return lines.join('\n');
}
