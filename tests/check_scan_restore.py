"""Measures a restored frame against the same film scanned without dust and scratches.

usage: check_scan_restore.py restored.tif unrepaired.tif clean.tif
The three 48-bit TIFFs come from the same road: the restored one with detection and
inpainting, the unrepaired one without, the clean one from a scan of clean film. The defects
are where the unrepaired picture differs from the clean one."""

import sys

import numpy as np
import tifffile


def grown(mask, distance):
    out = mask.copy()
    for _ in range(distance):
        g = out.copy()
        g[1:, :] |= out[:-1, :]
        g[:-1, :] |= out[1:, :]
        g[:, 1:] |= out[:, :-1]
        g[:, :-1] |= out[:, 1:]
        out = g
    return out


def main():
    restored, unrepaired, clean = (tifffile.imread(p).astype(np.int64) for p in sys.argv[1:4])
    if not (restored.shape == unrepaired.shape == clean.shape) or restored.ndim != 3:
        print(f"shapes differ: {restored.shape} {unrepaired.shape} {clean.shape}")
        return 1
    defects = (unrepaired != clean).any(axis=2)
    before = np.abs(unrepaired - clean)[defects].mean()
    after = np.abs(restored - clean)[defects].mean()
    away = ~grown(defects, 8)
    changed = (restored != clean)[away].any(axis=-1).sum() if away.any() else 0
    print(f"{defects.sum()} defect pixels; mean error {before:.0f} before, {after:.0f} after; "
          f"{changed} pixels changed away from them")
    ok = defects.sum() >= 50 and after < 0.2 * before and changed == 0
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
