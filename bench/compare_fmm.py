"""The viewer's inpainting sequence (fmm_bench BM_ViewerInpaintSequence) against OpenCV's Telea
inpainting with radius 1 on 4 x 4 tiles (as bench/../shared/bench/anchor_road.py tiles it), on
the same frames and masks, one core each, ours and OpenCV alternating.

Usage: /usr/bin/python3 bench/compare_fmm.py build/dev/bench/fmm_bench
           [--permille 1 5] [--rounds 3] [--core N] [--dir DIR]
Prints per round the milliseconds per call (ours: the mean of the bench's timed iterations,
with its minor faults per call), then the medians and the ratio OpenCV time / our time.
DIR (default: a new folder under /dev/shm, removed afterwards) receives the dumped frames.
Needs the packages of scripts/bench-packages.txt (python3-opencv, python3-numpy).
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import tempfile
import time

for var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[var] = "1"

import numpy as np  # noqa: E402

try:
    import cv2
except ImportError as missing:
    raise SystemExit("compare_fmm.py: %s; install python3-opencv (scripts/bench-packages.txt)"
                     % missing)

W, H = 5904, 4000


def tiled_telea(img, m8, n=4, ctx=8):
    h, w = m8.shape
    out = img.copy()
    th, tw = h // n, w // n
    for ty in range(n):
        for tx in range(n):
            y0, x0 = ty * th, tx * tw
            y1, x1 = (h if ty == n - 1 else y0 + th), (w if tx == n - 1 else x0 + tw)
            Y0, X0, Y1, X1 = max(0, y0 - ctx), max(0, x0 - ctx), min(h, y1 + ctx), min(w, x1 + ctx)
            r = cv2.inpaint(img[Y0:Y1, X0:X1], m8[Y0:Y1, X0:X1], 1, cv2.INPAINT_TELEA)
            out[y0:y1, x0:x1] = r[y0 - Y0:y1 - Y0, x0 - X0:x1 - X0]
    return out


def ours(bench, folder, permille, core):
    env = dict(os.environ, FMM_BENCH_DIR=folder, SUITE_THREADS="1")
    cmd = ["taskset", "-c", str(core), bench, "--benchmark_format=json",
           "--benchmark_filter=BM_ViewerInpaintSequence/%d/" % permille]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env).stdout
    b = json.loads(out)["benchmarks"][0]
    return b["real_time"], b["minor_faults"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench")
    ap.add_argument("--permille", type=int, nargs="+", default=[1, 5])
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--core", type=int, default=os.cpu_count() - 1)
    ap.add_argument("--dir")
    args = ap.parse_args()
    own_dir = args.dir is None
    base = "/dev/shm" if os.path.isdir("/dev/shm") else None
    folder = args.dir or tempfile.mkdtemp(prefix="fmm_cmp_", dir=base)
    cv2.setNumThreads(1)
    os.sched_setaffinity(0, {args.core})
    try:
        for pm in args.permille:
            ours(args.bench, folder, pm, args.core)  # dumps the frame and its mask
            img = np.fromfile(os.path.join(folder, "frame_%d.rgb" % pm), np.uint8).reshape(H, W, 3)
            m8 = np.fromfile(os.path.join(folder, "mask_%d.raw" % pm), np.uint8).reshape(H, W)
            m8 = (m8 != 0).astype(np.uint8)
            times_ours, faults, times_cv = [], [], []
            for r in range(args.rounds):
                t, f = ours(args.bench, folder, pm, args.core)
                times_ours.append(t)
                faults.append(f)
                t0 = time.perf_counter()
                tiled_telea(img, m8)
                times_cv.append(1000 * (time.perf_counter() - t0))
                print("%.1f%% round %d: ours %8.1f ms (%6.0f minor faults), Telea r1 tiled %8.1f ms"
                      % (pm / 10, r, times_ours[-1], f, times_cv[-1]))
            mo, mc = statistics.median(times_ours), statistics.median(times_cv)
            print("%.1f%% median: ours %.1f ms (%.0f faults), Telea r1 tiled %.1f ms: ratio %.2f"
                  % (pm / 10, mo, statistics.median(faults), mc, mc / mo))
    finally:
        if own_dir:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
