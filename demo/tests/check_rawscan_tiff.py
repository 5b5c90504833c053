"""Checks the 48-bit TIFF files of the raw-scan road with tools outside the project.

Arguments: restored.tif clean.tif defects.u8 restoredIR.tif expected_date [latest_date]
With latest_date, each file's DateTime may be any second from expected_date to latest_date: a save
by the system clock may write its two files on either side of a second boundary.
defects.u8 holds one byte per pixel of the restored picture (top row first), 1 on a pixel that
the scan's dust and scratches darkened. The clean TIFF is the same scene scanned without them.
"""
import subprocess
import sys
from datetime import datetime

import numpy as np
import tifffile


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def tag(page, name):
    return page.tags[name].value


DATE_FORMAT = "%m/%d/%y - %H:%M:%S"


def check_date(path, got, earliest, latest):
    try:
        when = datetime.strptime(got, DATE_FORMAT)
    except ValueError:
        fail(f"{path}: DateTime {got!r} is not MM/DD/YY - HH:MM:SS")
    if not datetime.strptime(earliest, DATE_FORMAT) <= when <= datetime.strptime(latest, DATE_FORMAT):
        fail(f"{path}: DateTime is {got!r}, expected from {earliest!r} to {latest!r}")


def check_tags(path, earliest_date, latest_date):
    with tifffile.TiffFile(path) as tif:
        if len(tif.pages) != 1:
            fail(f"{path}: {len(tif.pages)} pages")
        page = tif.pages[0]
        expected = {
            "BitsPerSample": (16, 16, 16),
            "SamplesPerPixel": 3,
            "Compression": 1,
            "PhotometricInterpretation": 2,
            "PlanarConfiguration": 1,
            "ResolutionUnit": 1,
            "XResolution": (4000, 1),
            "YResolution": (4000, 1),
            "RowsPerStrip": page.shape[0],
            "Make": "Canon",
            "DocumentName": "Roll7_1\n",
            "ImageDescription": "Synthetic frame\n",
            "Artist": "Test Author\n",
            "Copyright": "(c) Test Copyright\n",
        }
        for name, value in expected.items():
            got = tag(page, name)
            if hasattr(got, "value"):
                got = got.value
            if isinstance(got, str):
                # tifffile drops the line end that the descriptor lines carry.
                got, value = got.rstrip("\n"), value.rstrip("\n")
            if isinstance(value, tuple) and not isinstance(got, tuple):
                got = tuple(got) if hasattr(got, "__len__") else got
            if got != value:
                fail(f"{path}: {name} is {got!r}, expected {value!r}")
        check_date(path, tag(page, "DateTime"), earliest_date, latest_date)
        model = tag(page, "Model")
        if model.rstrip("\n") != "CanoScan FS4000US (CANON    IX-40015G\n) ROM: ?":
            fail(f"{path}: Model is {model!r}")
        if not tag(page, "Software").startswith("Fellcrest Scan Application for CanoScan FS4000 -"):
            fail(f"{path}: Software is {tag(page, 'Software')!r}")
        if len(page.dataoffsets) != 1:
            fail(f"{path}: {len(page.dataoffsets)} strips")


def check_tiffinfo(path, width, height):
    out = subprocess.run(["tiffinfo", path], capture_output=True, text=True, check=True).stdout
    for needle in (f"Image Width: {width} Image Length: {height}", "Bits/Sample: 16",
                   "Samples/Pixel: 3", "Compression Scheme: None",
                   "Photometric Interpretation: RGB color", "Resolution: 4000, 4000 (unitless)",
                   "Planar Configuration: single image plane"):
        if needle not in out:
            fail(f"tiffinfo {path}: no '{needle}' in\n{out}")


def near(mask, distance):
    """Pixels within `distance` (chessboard) of a mask pixel."""
    grown = mask.copy()
    for _ in range(distance):
        g = grown.copy()
        g[1:, :] |= grown[:-1, :]
        g[:-1, :] |= grown[1:, :]
        g[:, 1:] |= grown[:, :-1]
        g[:, :-1] |= grown[:, 1:]
        g[1:, 1:] |= grown[:-1, :-1]
        g[1:, :-1] |= grown[:-1, 1:]
        g[:-1, 1:] |= grown[1:, :-1]
        g[:-1, :-1] |= grown[1:, 1:]
        grown = g
    return grown


def main():
    restored_path, clean_path, mask_path, ir_path, expected_date = sys.argv[1:6]
    latest_date = sys.argv[6] if len(sys.argv) > 6 else expected_date
    restored = tifffile.imread(restored_path)
    clean = tifffile.imread(clean_path)
    if restored.dtype != np.uint16 or restored.ndim != 3 or restored.shape[2] != 3:
        fail(f"restored picture is {restored.dtype} {restored.shape}")
    if clean.shape != restored.shape:
        fail(f"shapes differ: {restored.shape} and {clean.shape}")
    height, width = restored.shape[:2]
    mask = np.fromfile(mask_path, dtype=np.uint8).reshape(height, width).astype(bool)
    if mask.sum() < 50:
        fail(f"only {mask.sum()} defect pixels")

    check_tags(restored_path, expected_date, latest_date)
    check_tags(ir_path, expected_date, latest_date)
    check_tiffinfo(restored_path, width, height)
    check_tiffinfo(ir_path, width, height)

    diff = np.abs(restored.astype(np.int32) - clean.astype(np.int32))
    worst = int(diff[mask].max())
    if worst > 4 * 256:
        y, x = np.argwhere(mask & (diff.max(axis=2) == worst))[0]
        fail(f"defect pixel ({x}, {y}) from the top is {restored[y, x]}, the clean scene "
             f"{clean[y, x]}")
    away = ~near(mask, 3)
    changed = int((diff[away] != 0).sum())
    if changed:
        fail(f"{changed} samples away from the defects differ from the clean scene")

    ir = tifffile.imread(ir_path)
    if ir.shape != restored.shape:
        fail(f"infrared picture is {ir.shape}")
    red = ir[..., 0] == 65535
    if not (ir[red][:, 1:] == 0).all():
        fail("an infrared sample of 65535 is not written red")
    grey = ~red
    if not ((ir[grey][:, 0] == ir[grey][:, 1]) & (ir[grey][:, 1] == ir[grey][:, 2])).all():
        fail("an infrared sample below 65535 is not written grey")
    if not (ir[mask] == 0).all():
        fail("a defect is not cleared in the infrared picture")
    print(f"ok: {width}x{height}, {int(mask.sum())} defect pixels, worst {worst}")


if __name__ == "__main__":
    main()
