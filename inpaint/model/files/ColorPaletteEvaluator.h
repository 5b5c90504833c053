#pragma once

#include <memory>

class AnImage;

// Open-addressing colour table of 517 slots that decides whether an image fits an 8-bit
// palette and gives its colours palette indices in order of entry: 0..7 are the base colours
// black, white, red, green, blue, cyan, magenta, yellow, then the image's colours as
// `evaluate` meets them (x outer, y inner). A key is 0xRRGGBB from the low 8 bits of each
// channel. Probing adds 1, 4, 9, ... to the previous slot; after one round of 517 probes the
// search falls back to a scan of every slot, so it always ends.
class ColorPaletteEvaluator {
  public:
    explicit ColorPaletteEvaluator(int maxEntries);
    ~ColorPaletteEvaluator();
    ColorPaletteEvaluator(const ColorPaletteEvaluator&) = delete;
    ColorPaletteEvaluator& operator=(const ColorPaletteEvaluator&) = delete;

    // Empties the table and enters the eight base colours.
    void init();
    // Enters the colour when absent; false when it is new and the table already holds
    // maxEntries colours (a colour already present is always accepted).
    bool addEntry(int red, int green, int blue);
    // init(), then every pixel's colour; false as soon as one does not fit.
    bool evaluate(AnImage* image);
    // Slot holding the key, or -1.
    int getIndex(int key);
    // Palette index of the colour, or -1 when it is not in the table.
    int getPaletteIndex(int red, int green, int blue);
    // Key of the colour with that palette index, or -1.
    int getValue(int paletteIndex);
    int getRed(int paletteIndex);
    int getGreen(int paletteIndex);
    int getBlue(int paletteIndex);
    // First probe slot of a key: key modulo slotCount, never negative.
    int getKey(int key);

    int getEntryCount() const { return entryCount; }
    static int makeKey(int red, int green, int blue);

  private:
    void clear();
    // Slot holding key, else the first empty slot met (as -2 - slot), else -1.
    int probe(int key);

    int slotCount = 517;
    std::unique_ptr<unsigned char[]> slotUsed;
    std::unique_ptr<int[]> slotKey;
    std::unique_ptr<int[]> slotIndex;
    int entryCount = 0;
    int maxEntries;
};
