/*
 * Turns a SET WINDOW window into scan geometry and streams the scan's raw lines. ScanStream
 * renders a line from the scene when a read first reaches it and encodes it at the window's depth
 * into a one-line buffer. Reads are then served from that buffer, so sequential reads render each
 * line once. Per-resolution channel lags shift which film row each channel shows, and the infrared
 * lamp ripple perturbs infrared lines.
 */
#include "platform/scsi/emulator/ScanStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace scsi {

ScanGeometry scanGeometry(const ScanWindow& window, uint16_t divisor) {
    ScanGeometry g;
    if (divisor == 0 || window.xResolution <= 0 || window.yResolution <= 0)
        return g;
    // 64-bit products avoid overflow. Example: a width of 2400 at divisor 1200 (2 inches) and 2000
    // dpi gives 4000 pixels.
    const uint64_t pixels = uint64_t{window.width} * uint64_t(window.xResolution) / divisor;
    const uint64_t lines = uint64_t{window.length} * uint64_t(window.yResolution) / divisor;
    const int channels = window.composition == 5 ? 3 : 1;
    const uint64_t samples = pixels * channels;
    uint64_t bytes = 0;
    // Depths of 14 bits or more take two bytes per sample and 8 bits take one byte. Any other
    // depth packs one bit per sample, rounded up; for example, 4001 grey pixels at 1 bit need 501
    // bytes.
    if (window.bitsPerPixel >= 14)
        bytes = samples * 2;
    else if (window.bitsPerPixel == 8)
        bytes = samples;
    else
        bytes = (samples + 7) / 8;
    // Either check failing returns the all-zero geometry, which callers see as a degenerate
    // window.
    if (pixels == 0 || lines == 0 || bytes > UINT32_MAX || lines > INT32_MAX)
        return g;
    g.pixels = static_cast<int>(pixels);
    g.lines = static_cast<int>(lines);
    g.channels = channels;
    g.bitsPerPixel = window.bitsPerPixel;
    g.xResolution = window.xResolution;
    g.yResolution = window.yResolution;
    g.bytesPerLine = static_cast<uint32_t>(bytes);
    g.x0 = window.x * 4000.0 / divisor;
    g.y0 = window.y * 4000.0 / divisor;
    // The pitch is 4000 / dpi units; for example, 2000 dpi gives 2 units per pixel.
    g.dx = 4000.0 / window.xResolution;
    g.dy = 4000.0 / window.yResolution;
    return g;
}

ChannelLag channelLag(int xResolution, int yResolution) {
    ChannelLag lag;
    // Resolutions not listed get no lag. At 500 and 1000 dpi the infrared lead stays zero.
    switch (yResolution) {
        case 500:
            lag.visibleLead = {3, 2, 1};
            break;
        case 1000:
            lag.visibleLead = {6, 4, 2};
            break;
        case 2000:
            lag.visibleLead = {9, 6, 2};
            lag.infraredLead = 5;
            break;
        case 4000:
            lag.visibleLead = {18, 10, 2};
            lag.infraredLead = 8;
            break;
        default:
            break;
    }
    // The infrared pixel offset applies only at 2000 and 4000 dpi across the line.
    if (xResolution == 2000)
        lag.infraredPixelOffset = -12;
    else if (xResolution == 4000)
        lag.infraredPixelOffset = 8;
    return lag;
}

// Two sines give a fixed pattern per sensor element, at most about 40 units either way.
int infraredLampRipple(int q) {
    return static_cast<int>(
        std::lround(25.0 * std::sin(0.21 * q) + 15.0 * std::sin(0.037 * q + 1.0)));
}

ScanStream::ScanStream(const FilmScene& scene, Lighting lighting, const ScanGeometry& geometry)
    : scene_(scene),
      lighting_(lighting),
      geometry_(geometry),
      lag_(channelLag(geometry.xResolution, geometry.yResolution)),
      visible_(scene_, geometry.x0 + 0.5 * geometry.dx, geometry.dx, geometry.pixels),
      infrared_(scene_, geometry.x0 + (lag_.infraredPixelOffset + 0.5) * geometry.dx,
                geometry.dx * lag_.infraredScale, geometry.pixels),
      ripple_(geometry.pixels),
      samples_(size_t(geometry.pixels) * geometry.channels),
      lineBytes_(geometry.bytesPerLine, kUnusedByteMarker) {
    // The ripple is tabled once per element, because every infrared line repeats it.
    for (int q = 0; q < geometry_.pixels; ++q)
        ripple_[q] = static_cast<int16_t>(infraredLampRipple(q));
}

void ScanStream::renderLine(int line, uint16_t* samples) const {
    const int channels = geometry_.channels;
    const size_t count = size_t(geometry_.pixels) * channels;
    if (lighting_ == Lighting::Dark) {
        std::fill(samples, samples + count, kDarkLevel);
        return;
    }
    if (lighting_ == Lighting::Visible) {
        // A grey scan uses only the green channel, with green's lead.
        if (channels == 1)
            return visible_.visible(1, geometry_.lineCentre(line + lag_.visibleLead[1]), true,
                                    samples, 1);
        // Colour samples are interleaved: channel c starts at offset c with stride 3.
        for (int c = 0; c < 3; ++c)
            visible_.visible(c, geometry_.lineCentre(line + lag_.visibleLead[c]), true, samples + c,
                             3);
        return;
    }
    // Infrared is rendered into the first slot of each pixel, then rippled and copied into every
    // channel, so a colour infrared scan has equal channels.
    infrared_.infrared(geometry_.lineCentre(line + lag_.infraredLead), samples, channels);
    for (int q = 0; q < geometry_.pixels; ++q) {
        const int v = std::clamp(samples[q * channels] + ripple_[q], 0, 16383);
        for (int c = 0; c < channels; ++c)
            samples[q * channels + c] = static_cast<uint16_t>(v);
    }
}

// Turns the 14-bit samples of a line into the bytes of the window's depth.
void ScanStream::encodeLine(int line) {
    renderLine(line, samples_.data());
    uint8_t* out = lineBytes_.data();
    const size_t count = samples_.size();
    const int bits = geometry_.bitsPerPixel;
    if (bits >= 14) {
        // 14 and 16 bits per pixel both deliver the sensor's 14 significant bits per word;
        // the readers widen them to 16 bits themselves.
        for (size_t i = 0; i < count; ++i) {
            // Low byte first.
            out[2 * i] = static_cast<uint8_t>(samples_[i]);
            out[2 * i + 1] = static_cast<uint8_t>(samples_[i] >> 8);
        }
    } else if (bits == 8) {
        for (size_t i = 0; i < count; ++i)
            out[i] = static_cast<uint8_t>(samples_[i] >> 6);
    } else {
        // The buffer is cleared because bits are ORed in. Samples at half range or above set their
        // bit, with the most significant bit first.
        std::fill(lineBytes_.begin(), lineBytes_.end(), uint8_t{0});
        for (size_t i = 0; i < count; ++i)
            if (samples_[i] >= 8192)
                out[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    }
    cachedLine_ = line;
}

size_t ScanStream::read(uint8_t* out, size_t n) {
    const uint64_t bpl = geometry_.bytesPerLine;
    size_t done = 0;
    // Stops at the end of the scan, so the last read may return fewer than n bytes.
    while (done < n && delivered_ < totalBytes()) {
        const int line = static_cast<int>(delivered_ / bpl);
        const size_t offset = static_cast<size_t>(delivered_ % bpl);
        if (line != cachedLine_)
            encodeLine(line);
        // A chunk never crosses a line end, so a read that spans lines encodes each new line as it
        // reaches it.
        const size_t chunk = std::min<size_t>(n - done, bpl - offset);
        std::memcpy(out + done, lineBytes_.data() + offset, chunk);
        done += chunk;
        delivered_ += chunk;
    }
    return done;
}

}  // namespace scsi
