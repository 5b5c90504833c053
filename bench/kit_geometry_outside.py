#!/usr/bin/python3
"""Times OpenCV and PIL on the frame of kit_geometry_bench, on one thread.

/usr/bin/python3 bench/kit_geometry_outside.py [BENCH [CORE [ROUNDS]]]
Without BENCH: their times alone (run it pinned: taskset -c 2 ...). With BENCH
(build/dev/bench/kit_geometry_bench): ours and theirs alternating on core CORE (default 2),
ROUNDS rounds (default 3), with the ratios their time / ours and our minor page faults.
"""
import sys
import time

import cv2
import numpy as np
from PIL import Image

W, H = 5904, 4000


def frame():
    y, x = np.mgrid[0:H, 0:W].astype(np.uint64)
    r = x * 255 // W + (x * 7 + y * 13) % 17
    g = y * 255 // H + (x * 11 + y * 5) % 23
    b = (x + y) * 255 // (W + H) + (x * y) % 29
    return np.minimum(np.dstack([r, g, b]), 255).astype(np.uint8)


def best(fn, runs=3):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times) * 1000.0


def main():
    cv2.setNumThreads(1)
    a = frame()
    img = Image.fromarray(a)
    centre = (W / 2.0, H / 2.0)
    m = cv2.getRotationMatrix2D(centre, 12.345, 1.0)
    cos, sin = abs(m[0, 0]), abs(m[0, 1])
    nw, nh = int(np.ceil(W * cos + H * sin)), int(np.ceil(W * sin + H * cos))
    m[0, 2] += nw / 2.0 - centre[0]
    m[1, 2] += nh / 2.0 - centre[1]
    small = (W * 7 // 10, H * 7 // 10)
    large = (W * 3 // 2, H * 3 // 2)
    its = "/iterations:3/real_time"
    rows = [
        ("Rotate2 12.345 bilinear (cv2.warpAffine)", "Rotate2Bilinear" + its,
         lambda: cv2.warpAffine(a, m, (nw, nh), flags=cv2.INTER_LINEAR, borderValue=(255, 255, 255))),
        ("Rotate2 12.345 bicubic (cv2.warpAffine)", "Rotate2Bicubic" + its,
         lambda: cv2.warpAffine(a, m, (nw, nh), flags=cv2.INTER_CUBIC, borderValue=(255, 255, 255))),
        ("Resample2 x0.7 bilinear averaging (PIL)", "Resample2ShrinkBilinear" + its,
         lambda: img.resize(small, Image.BILINEAR)),
        ("Resample2 x0.7 Lanczos (PIL)", "Resample2ShrinkLanczos" + its,
         lambda: img.resize(small, Image.LANCZOS)),
        ("Resample2 x1.5 bicubic (cv2.resize)", "Resample2GrowBicubic" + its,
         lambda: cv2.resize(a, large, interpolation=cv2.INTER_CUBIC)),
        ("RotateRight (cv2.rotate)", "RotateRight" + its,
         lambda: cv2.rotate(a, cv2.ROTATE_90_CLOCKWISE)),
        ("DecreaseBpp 8, quantiser, diffusion (PIL)", "DecreaseBppQuantizedDiffused" + its,
         lambda: img.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.FLOYDSTEINBERG)),
    ]
    if len(sys.argv) > 1:
        sys.path.insert(0, __file__.rpartition("/")[0] or ".")
        from outside_alternate import compare
        compare(sys.argv[1], rows, core=int(sys.argv[2]) if len(sys.argv) > 2 else 2,
                rounds=int(sys.argv[3]) if len(sys.argv) > 3 else 3)
        return
    for name, _, fn in rows:
        print(f"{name:48s} {best(fn):8.0f} ms")


if __name__ == "__main__":
    main()
