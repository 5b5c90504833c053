/*
 * Keeps the colour table in three parallel 517-slot arrays: a used flag, the 0xRRGGBB key, and the
 * palette index each slot was given. addEntry and every colour lookup go through probe, which
 * returns either the slot holding a key or an encoded free slot. init(), called directly or
 * through evaluate, must run before lookups see the base colours at indices 0..7. Going from
 * palette index back to colour has no index of its own and scans every slot.
 */
#include "inpaint/model/files/ColorPaletteEvaluator.h"

#include "inpaint/model/images/AnImage.h"

namespace {

// Each row is red, green, blue in addEntry's argument order.
constexpr int kBaseColours[8][3] = {{0, 0, 0},   {255, 255, 255}, {255, 0, 0},   {0, 255, 0},
                                    {0, 0, 255}, {0, 255, 255},   {255, 0, 255}, {255, 255, 0}};

}  // namespace

// The arrays are sized by the literal 517, the same value slotCount starts with; clear() then
// marks every slot free.
ColorPaletteEvaluator::ColorPaletteEvaluator(int maxEntries)
    : slotUsed(new unsigned char[517]),
      slotKey(new int[517]),
      slotIndex(new int[517]),
      maxEntries(maxEntries) {
    clear();
}

ColorPaletteEvaluator::~ColorPaletteEvaluator() = default;

void ColorPaletteEvaluator::clear() {
    for (int i = 0; i < slotCount; ++i) {
        slotUsed[i] = 0;
        slotKey[i] = -1;
        slotIndex[i] = 0;
    }
    entryCount = 0;
}

void ColorPaletteEvaluator::init() {
    clear();
    for (const auto& c : kBaseColours) {
        addEntry(c[0], c[1], c[2]);
    }
}

int ColorPaletteEvaluator::makeKey(int red, int green, int blue) {
    return ((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF);
}

int ColorPaletteEvaluator::getKey(int key) {
    // C++ % keeps the dividend's sign, so a negative key's remainder is moved into 0..516; for
    // example, -1 becomes 516.
    const int r = key % slotCount;
    return r < 0 ? r + slotCount : r;
}

int ColorPaletteEvaluator::probe(int key) {
    int slot = getKey(key);
    for (int k = 1; k <= slotCount; ++k) {
        if (!slotUsed[slot]) {
            // A free slot ends the search. Encoding it as -2 - slot keeps it apart from -1 (no
            // free slot) and from found slots; slot 0 gives -2 and slot 5 gives -7.
            return -2 - slot;
        }
        if (slotKey[slot] == key) {
            return slot;
        }
        // From start s the probes visit s+1, s+5, s+14, and so on, modulo 517.
        slot = (slot + k * k) % slotCount;
    }
    // The quadratic sequence reaches only part of the table: scan all of it once.
    int firstFree = -1;
    for (int s = 0; s < slotCount; ++s) {
        if (slotUsed[s] && slotKey[s] == key) {
            return s;
        }
        if (!slotUsed[s] && firstFree < 0) {
            firstFree = s;
        }
    }
    return firstFree < 0 ? -1 : -2 - firstFree;
}

bool ColorPaletteEvaluator::addEntry(int red, int green, int blue) {
    const int key = makeKey(red, green, blue);
    const int found = probe(key);
    if (found >= 0) {
        return true;
    }
    // A colour already present returned above, so maxEntries limits only new colours.
    if (entryCount >= maxEntries || found == -1) {
        return false;
    }
    const int slot = -2 - found;
    slotKey[slot] = key;
    slotUsed[slot] = 1;
    // The nth new colour gets palette index n-1.
    slotIndex[slot] = entryCount++;
    return true;
}

bool ColorPaletteEvaluator::evaluate(AnImage* image) {
    init();
    for (int x = 0; x < image->width; ++x) {
        for (int y = 0; y < image->height; ++y) {
            if (!addEntry(image->getRed(x, y), image->getGreen(x, y), image->getBlue(x, y))) {
                return false;
            }
        }
    }
    return true;
}

int ColorPaletteEvaluator::getIndex(int key) {
    const int found = probe(key);
    return found >= 0 ? found : -1;
}

int ColorPaletteEvaluator::getPaletteIndex(int red, int green, int blue) {
    const int slot = getIndex(makeKey(red, green, blue));
    return slot < 0 ? -1 : slotIndex[slot];
}

int ColorPaletteEvaluator::getValue(int paletteIndex) {
    // Each call scans all 517 slots, and evaluatorPalette makes three such calls per entry.
    for (int s = 0; s < slotCount; ++s) {
        if (slotUsed[s] && slotIndex[s] == paletteIndex) {
            return slotKey[s];
        }
    }
    return -1;
}

int ColorPaletteEvaluator::getRed(int paletteIndex) {
    const int v = getValue(paletteIndex);
    // The shift and mask undo makeKey; for example, key 0x12AB34 gives red 0x12.
    return v < 0 ? -1 : (v >> 16) & 0xFF;
}

int ColorPaletteEvaluator::getGreen(int paletteIndex) {
    const int v = getValue(paletteIndex);
    return v < 0 ? -1 : (v >> 8) & 0xFF;
}

int ColorPaletteEvaluator::getBlue(int paletteIndex) {
    const int v = getValue(paletteIndex);
    return v < 0 ? -1 : v & 0xFF;
}
