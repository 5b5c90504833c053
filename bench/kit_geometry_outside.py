#!/usr/bin/python3
"""Times OpenCV and PIL on the frame of kit_geometry_bench, on one thread (run it pinned:
taskset -c 2 /usr/bin/python3 bench/kit_geometry_outside.py)."""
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
    rows = [
        ("Rotate2 12.345 bilinear (cv2.warpAffine)",
         lambda: cv2.warpAffine(a, m, (nw, nh), flags=cv2.INTER_LINEAR, borderValue=(255, 255, 255))),
        ("Rotate2 12.345 bicubic (cv2.warpAffine)",
         lambda: cv2.warpAffine(a, m, (nw, nh), flags=cv2.INTER_CUBIC, borderValue=(255, 255, 255))),
        ("Resample2 x0.7 bilinear averaging (PIL)", lambda: img.resize(small, Image.BILINEAR)),
        ("Resample2 x0.7 Lanczos (PIL)", lambda: img.resize(small, Image.LANCZOS)),
        ("Resample2 x1.5 bicubic (cv2.resize)", lambda: cv2.resize(a, large, interpolation=cv2.INTER_CUBIC)),
        ("RotateRight (cv2.rotate)", lambda: cv2.rotate(a, cv2.ROTATE_90_CLOCKWISE)),
        ("DecreaseBpp 8, quantiser, diffusion (PIL)",
         lambda: img.quantize(256, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.FLOYDSTEINBERG)),
    ]
    for name, fn in rows:
        print(f"{name:48s} {best(fn):8.0f} ms")


if __name__ == "__main__":
    main()
