"""Checks a raw scan file set written by the scan job from outside: the descriptors, the raw
sample files, and the frame TIFF, whose pixels are recomputed here from the raw samples.

usage: check_scan_files.py <output folder> <prefix> <gamma> <frame number>...
Exits 0 when every check holds; prints what failed otherwise."""

import re
import subprocess
import sys
from pathlib import Path

import numpy as np
import tifffile

SHIFTS = {500: (3, 2, 1), 1000: (6, 4, 2), 2000: (9, 6, 2), 4000: (18, 10, 2)}
MARKER_LEVEL = 15500  # the emulated film's corner marker, 14-bit
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
    return condition


def lines_of(path):
    data = path.read_bytes()
    check(data.endswith(b"\n") and b"\r" not in data, f"{path}: lines must end with LF")
    return data.decode().split("\n")[:-1]


def check_descriptor(path, name):
    lines = lines_of(path)
    if not check(len(lines) == 9, f"{path}: {len(lines)} lines, not 9"):
        return
    check(lines[0] == "2", f"{path}: line 1 {lines[0]!r}")
    check(re.fullmatch(r"\d\d/\d\d/\d\d - \d\d:\d\d:\d\d", lines[2]), f"{path}: date {lines[2]!r}")
    check(lines[4] == name, f"{path}: frame name {lines[4]!r}")
    check(lines[6] == "CANON    IX-40015G", f"{path}: line 7 {lines[6]!r}")
    check(lines[7] == "?" and lines[8] in ("0", "1", "2"), f"{path}: lines 8-9 {lines[7:]!r}")


def read_pass(folder, kind):
    text = lines_of(folder / f"{kind}.txt")
    check(len(text) == 4 and text[3] == "14", f"{folder}/{kind}.txt: {text!r}")
    count, per_line, dpi = (int(v) for v in text[:3])
    raw = np.fromfile(folder / f"{kind}.raw", dtype="<u2")
    check(raw.size * 2 == count * per_line, f"{folder}/{kind}.raw: {raw.size * 2} bytes")
    check(raw.size > 0 and int(raw.max()) <= 16383, f"{folder}/{kind}.raw: above 14 bits")
    return raw.reshape(count, per_line // 2), dpi


def expected_picture(raw, dpi, gamma):
    """The frame processing done independently: mirror, quarter turn, 16 bits, gamma."""
    lines = raw.shape[0]
    picture = raw.reshape(lines, -1, 3)[:, ::-1, :]  # each line mirrored
    picture = np.rot90(picture, k=-1)  # clockwise: raw line i becomes column lines-1-i
    wide = picture.astype(np.float64) * 4.0
    toned = np.trunc(65535.0 * (wide / 65535.0) ** (1.0 / gamma) + 1e-9)
    aligned = np.zeros_like(toned)
    width = toned.shape[1]
    for c, s in enumerate(SHIFTS[dpi]):
        aligned[:, : width - s, c] = toned[:, s:, c]
    return aligned, max(SHIFTS[dpi]), 65535.0 * ((MARKER_LEVEL * 4) / 65535.0) ** (1.0 / gamma)


def check_tiff(path, raw, dpi, number, gamma):
    with tifffile.TiffFile(path) as tif:
        page = tif.pages[0]
        tags = {t.name: t.value for t in page.tags.values()}
        picture = page.asarray()
    check(picture.dtype == np.uint16 and picture.ndim == 3, f"{path}: {picture.dtype} {picture.shape}")
    check(picture.shape == (raw.shape[1] // 3, raw.shape[0], 3), f"{path}: shape {picture.shape}")
    wanted = {"BitsPerSample": (16, 16, 16), "SamplesPerPixel": 3, "Compression": 1,
              "PhotometricInterpretation": 2, "PlanarConfiguration": 1, "ResolutionUnit": 1,
              "XResolution": (dpi, 1), "YResolution": (dpi, 1), "RowsPerStrip": picture.shape[0],
              "DocumentName": str(number), "Make": "Canon", "Model": "CanoScan FS4000US"}
    for name, value in wanted.items():
        got = tags.get(name)
        got = tuple(got) if isinstance(got, (tuple, list)) else getattr(got, "value", got)
        check(got == value, f"{path}: {name} {got!r}, wanted {value!r}")
    check(str(tags.get("Software", "")).startswith("Fellcrest Scan Application for CanoScan FS4000"),
          f"{path}: Software {tags.get('Software')!r}")
    check(re.fullmatch(r"\d\d/\d\d/\d\d - \d\d:\d\d:\d\d", str(tags.get("DateTime"))),
          f"{path}: DateTime {tags.get('DateTime')!r}")
    if picture.ndim != 3 or picture.shape[:2] != (raw.shape[1] // 3, raw.shape[0]):
        return
    expected, edge, marker = expected_picture(raw, dpi, gamma)
    difference = np.abs(picture[:, :-edge, :].astype(np.float64) - expected[:, :-edge, :])
    check(difference.max() <= 1, f"{path}: pixels differ from the raw samples by {difference.max()}")
    # The marker must land in the same columns in red, green and blue.
    columns = []
    for c in range(3):
        near = np.abs(picture[:, :, c].astype(np.float64) - marker) <= 1
        columns.append(tuple(np.nonzero(near.sum(axis=0) >= 20)[0]))
    check(len(columns[0]) > 0, f"{path}: marker not found")
    check(columns[0] == columns[1] == columns[2], f"{path}: channels out of register {columns}")


def check_tiffinfo(path, number):
    out = subprocess.run(["tiffinfo", str(path)], capture_output=True, text=True).stdout
    for text in ("Bits/Sample: 16", "Samples/Pixel: 3", "Make: Canon", "Model: CanoScan FS4000US",
                 f"DocumentName: {number}", "Planar Configuration: single image plane"):
        check(text in out, f"tiffinfo {path}: no {text!r}")


def check_calibration(folder):
    """An infrared calibration TIFF: the raw samples mirrored, turned, widened to 16 bits and
    stretched by 6 × (s - 15360) into 0 .. 65535, written as grey (red = green = blue)."""
    raw, dpi = read_pass(folder, "ir")
    picture = tifffile.imread(folder / "ir.tif")
    turned = np.rot90(raw[:, ::-1], k=-1).astype(np.int64) * 4
    expected = np.clip(6 * (turned - 15360), 0, 65535)
    if check(picture.shape == expected.shape + (3,), f"{folder}/ir.tif: shape {picture.shape}"):
        for c in range(3):
            check(np.array_equal(picture[:, :, c], expected), f"{folder}/ir.tif: channel {c}")
    check_descriptor(folder.parent / f"{folder.name}.nbx", f"Cal\\{folder.name}")
    check_tiffinfo(folder / "ir.tif", dpi)


def main():
    folder, prefix, gamma = Path(sys.argv[1]), sys.argv[2], float(sys.argv[3])
    for number in (int(n) for n in sys.argv[4:]):
        name = f"{prefix}{number}"
        frame = folder / "Img" / prefix / name
        check_descriptor(folder / "Img" / prefix / f"{name}.nbx", name)
        raw, dpi = read_pass(frame, "vs")
        check_tiff(frame / "vs.tif", raw, dpi, number, gamma)
        check_tiffinfo(frame / "vs.tif", number)
        if (frame / "ir.raw").exists():
            read_pass(frame, "ir")
    for calibration in sorted((folder / "Cal").glob("Cal*/")):
        check_calibration(calibration)
    for text in failures:
        print(text)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
