#!/usr/bin/python3
"""Off-the-shelf figures beside bench/fmm_bench and bench/byteops_bench, one core.

anchor_ops.py FMM_DIR: FMM_DIR holds the frames fmm_bench writes with FMM_BENCH_DIR set
(frame_5.rgb, mask_5.raw: 5904 x 4000). Times cv2.inpaint TELEA r1 on 4 x 4 tiles of the
0.5 % frame (the viewer's sequence), cv2.threshold, cv2.dilate (3 x 3 cross) and a numpy copy
of a 5904 x 4000 byte frame. Prints one JSON line of median seconds over five runs."""
import json, statistics, sys, time
import numpy as np, cv2
from tiled_telea import tiled_inpaint

cv2.setNumThreads(1)
W, H = 5904, 4000


def median_time(call, runs=5):
    times = []
    for _ in range(runs):
        t = time.perf_counter(); call(); times.append(time.perf_counter() - t)
    return statistics.median(times)


folder = sys.argv[1]
img = np.fromfile(f"{folder}/frame_5.rgb", np.uint8).reshape(H, W, 3)
mask = np.fromfile(f"{folder}/mask_5.raw", np.uint8).reshape(H, W)
grey = np.random.default_rng(1).integers(0, 256, (H, W), dtype=np.uint8)
cross = cv2.getStructuringElement(cv2.MORPH_CROSS, (3, 3))
print(json.dumps({
    "telea_tiled_r1_s": median_time(lambda: tiled_inpaint(img, mask)),
    "threshold_s": median_time(lambda: cv2.threshold(grey, 128, 255, cv2.THRESH_BINARY)),
    "dilate_cross_s": median_time(lambda: cv2.dilate(grey, cross)),
    "numpy_copy_s": median_time(lambda: grey.copy()),
}))
