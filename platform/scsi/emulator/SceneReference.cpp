/*
 * Builds reference data for a scan window from the same `scanGeometry` that the scan command uses,
 * so its grid matches a real scan pixel for pixel. Each function renders a film scene of the given
 * frame and samples pixel centres, which start half a step (`0.5 * g.dx`) past `x0`. It then walks
 * every line at `lineCentre`, filling a row-major buffer sized from the geometry.
 */
#include "platform/scsi/emulator/SceneReference.h"

#include "platform/scsi/emulator/FilmScene.h"
#include "platform/scsi/emulator/ScanStream.h"

namespace scsi {

std::vector<uint16_t> cleanVisibleScene(int frame, const ScanWindow& window, uint16_t divisor) {
    const ScanGeometry g = scanGeometry(window, divisor);
    const FilmScene scene(SceneContent::Film, frame);
    const SceneRowRenderer renderer(scene, g.x0 + 0.5 * g.dx, g.dx, g.pixels);
    std::vector<uint16_t> out(size_t(g.lines) * g.pixels * 3);
    for (int line = 0; line < g.lines; ++line)
        for (int c = 0; c < 3; ++c)
            renderer.visible(c, g.lineCentre(line), false, &out[size_t(line) * g.pixels * 3 + c],
                             3);
    return out;
}

std::vector<uint8_t> defectMask(int frame, const ScanWindow& window, uint16_t divisor) {
    const ScanGeometry g = scanGeometry(window, divisor);
    const FilmScene scene(SceneContent::Film, frame);
    const SceneRowRenderer renderer(scene, g.x0 + 0.5 * g.dx, g.dx, g.pixels);
    std::vector<uint8_t> out(size_t(g.lines) * g.pixels);
    for (int line = 0; line < g.lines; ++line)
        renderer.defects(g.lineCentre(line), &out[size_t(line) * g.pixels]);
    return out;
}

}  // namespace scsi
