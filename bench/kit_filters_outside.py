#!/usr/bin/python3
"""Times OpenCV and numpy on the frame of kit_filters_bench (5904 x 4000, 24-bit), one thread.

/usr/bin/python3 bench/kit_filters_outside.py [BENCH [CORE [ROUNDS]]]
Without BENCH: OpenCV's and numpy's times alone (run it pinned: taskset -c 2 ...). With BENCH
(build/dev/bench/kit_filters_bench): ours and theirs alternating on core CORE (default 2),
ROUNDS rounds (default 3), with the ratios their time / ours and our minor page faults.
"""
import sys
import time

import cv2
import numpy as np

cv2.setNumThreads(1)
W, H = 5904, 4000
rng = np.random.default_rng(1)
y, x = np.mgrid[0:H, 0:W]
n = rng.integers(-12, 13, size=(H, W))
frame = np.stack([
    np.clip(128 + (100 * np.sin((x + y) / 700.0)).astype(int) + n, 0, 255),   # blue
    np.clip((200 - 150.0 * y / H).astype(int) + n, 0, 255),                   # green
    np.clip((40 + 170.0 * x / W).astype(int) + n, 0, 255),                    # red
], axis=2).astype(np.uint8)
grey = cv2.cvtColor(frame, cv2.COLOR_BGR2GRAY)


def timed(name, fn, repeat=5):
    best = min(_once(fn) for _ in range(repeat))
    print(f"{name:28s} {best * 1000:8.1f} ms")


def _once(fn):
    t = time.perf_counter()
    fn()
    return time.perf_counter() - t


g3 = np.array([[1, 2, 1], [2, 4, 2], [1, 2, 1]], np.float32) / 16
g5 = np.array([[0, 1, 2, 1, 0], [1, 3, 4, 3, 1], [2, 4, 8, 4, 2], [1, 3, 4, 3, 1], [0, 1, 2, 1, 0]],
              np.float32) / 52
pairs = [
    ("Median 3 / medianBlur 3", "BM_Median3/real_time", lambda: cv2.medianBlur(frame, 3)),
    ("Filter 3x3 / filter2D", "BM_Filter3x3/real_time",
     lambda: cv2.filter2D(frame, -1, g3, borderType=cv2.BORDER_REPLICATE)),
    ("Filter 5x5 / filter2D", "BM_Filter5x5/real_time",
     lambda: cv2.filter2D(frame, -1, g5, borderType=cv2.BORDER_REPLICATE)),
    ("Erode 2 / erode 2x2", "BM_Erode2/real_time",
     lambda: cv2.erode(frame, np.ones((2, 2), np.uint8), borderType=cv2.BORDER_REPLICATE)),
    ("Split YUV / cvtColor YCrCb", "BM_SplitYUV/real_time",
     lambda: cv2.cvtColor(frame, cv2.COLOR_BGR2YCrCb)),
    ("Split HSL / cvtColor HLS", "BM_SplitHSL/real_time",
     lambda: cv2.cvtColor(frame, cv2.COLOR_BGR2HLS)),
]
if len(sys.argv) > 1:
    sys.path.insert(0, __file__.rpartition("/")[0] or ".")
    from outside_alternate import compare
    compare(sys.argv[1], pairs, core=int(sys.argv[2]) if len(sys.argv) > 2 else 2,
            rounds=int(sys.argv[3]) if len(sys.argv) > 3 else 3)
else:
    for label, _, fn in pairs:
        timed(label.split(" / ")[1], fn)
    timed("numpy fft2 grey", lambda: np.fft.fft2(grey), repeat=2)
