// Loading one half of a raw scan (the visible pass from "vs.txt" or the infrared pass from
// "ir.txt") into the raw-scan record: descriptors, samples, the quarter turn into the picture,
// widening to 16 bits and, for infrared, levelling against the folder's "Cal.raw".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "demo/rawscan/RawScanError.h"
#include "platform/kit/RawScanState.h"

// True when the last component of `fileName` names the infrared description ("ir.txt").
bool rawScanNameIsInfrared(const std::filesystem::path& fileName);

// The scan folder of a record: `fileName` without its last component.
std::filesystem::path rawScanFolder(const RawScanState& state);

// The steps of a load, each on the record (all throw RawScanError):
// LoadMeta: the pass description of `path` (its last 4 characters replaced by ".txt") into
// the sizes; the picture is then `height` = lineCount scanner lines of `width` pixels.
void rawScanLoadMeta(RawScanState& state, const std::string& path);
// LoadRaw: new `samples` filled from `path` (".raw" in place of its last 4 characters);
// returns the whole lines the file held (the missing ones stay zero).
int32_t rawScanLoadRaw(RawScanState& state, const std::string& path);
// Rotate90: the quarter turn of the width x height picture; width and height swap.
void rawScanRotate90(RawScanState& state);
// Convert14To16Bit: samples shifted left by 2, bitsPerSample raised by 2.
void rawScanConvert14To16Bit(RawScanState& state, const RawScanHooks& hooks);
// Rotate90 and Convert14To16Bit in one pass over the samples.
void rawScanRotate90Widened(RawScanState& state, const RawScanHooks& hooks);
// FindIRCropArea: the film box of the infrared picture into the crop fields.
void rawScanFindIRCropArea(RawScanState& state);
// CalculateIRCalibrationData: row levels and mean level of the (calibration) picture.
void rawScanCalculateIRCalibrationData(RawScanState& state);
// CompensateIRWithCalibration: levels the infrared picture with the kept row levels.
void rawScanCompensateIRWithCalibration(RawScanState& state);

// Fills `state` from the files named by state.fileName: ".nbx" lines, pass description,
// samples (turned and widened) and, for infrared, the film box and the calibration levels.
// Missing files throw "Error encountered while opening NBX file" (a missing "Cal.raw" fails an
// infrared load); invalid descriptions throw a text naming the file; a ".raw" file (the pass's
// own or the calibration copy "Cal.raw") holding fewer lines than the pass description gives
// throws damagedRawScanText.
void loadRawScan(RawScanState& state, const RawScanHooks& hooks);

// The whole decode without the 8-bit view: load, remember the loaded size, and write the
// ".tmp" copy of the samples from which every "Defaults" run starts again. True when the copy
// is new (no regular file stood at its name before).
bool decodeRawScan(RawScanState& state, const RawScanHooks& hooks);

// Writes the `bufferBytes` loaded bytes of `samples` to stemPath + ".tmp", replacing whatever
// entry stands at that name (a folder there is refused). True when no regular file stood there
// before.
bool writeRawScanReloadCopy(const RawScanState& state);
// Removes the ".tmp" copy of the record, if any.
void removeRawScanReloadCopy(const RawScanState& state);

// One row of the 8-bit view, three bytes per pixel in the bitmap's B, G, R order: the high
// bytes of blue, green, red, or the infrared high byte three times.
void renderRawScanRow(const RawScanState& state, int32_t y, uint8_t* bgr);
