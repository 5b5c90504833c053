"""The viewer's inpainting sequence (fmm_bench BM_ViewerInpaintSequence) against OpenCV's Telea
inpainting with radius 1 on 4 x 4 tiles (as bench/../shared/bench/anchor_road.py tiles it), on
the same frames and masks, one core each, ours and OpenCV alternating.

Usage: /usr/bin/python3 bench/compare_fmm.py build/dev/bench/fmm_bench
           [--permille 1 5] [--rounds 3] [--core N] [--dir DIR]
Prints per round the milliseconds per call, wall and CPU (ours: the mean of the bench's timed
iterations, with its minor faults per call), then the medians and the ratios OpenCV time / our
time. On a machine shared with other work the CPU times are the steadier measure.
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

from tiled_telea import tiled_inpaint  # noqa: E402

W, H = 5904, 4000


def ours(bench, folder, permille, core):
    env = dict(os.environ, FMM_BENCH_DIR=folder, SUITE_THREADS="1")
    cmd = ["taskset", "-c", str(core), bench, "--benchmark_format=json",
           "--benchmark_filter=BM_ViewerInpaintSequence/%d/" % permille]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env).stdout
    b = json.loads(out)["benchmarks"][0]
    return b["real_time"], b["minor_faults"], b["cpu_time"]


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
            times_ours, faults, times_cv, cpu_ours, cpu_cv = [], [], [], [], []
            for r in range(args.rounds):
                t, f, c = ours(args.bench, folder, pm, args.core)
                times_ours.append(t)
                faults.append(f)
                cpu_ours.append(c)
                t0, c0 = time.perf_counter(), time.process_time()
                tiled_inpaint(img, m8)
                times_cv.append(1000 * (time.perf_counter() - t0))
                cpu_cv.append(1000 * (time.process_time() - c0))
                print("%.1f%% round %d: ours %8.1f ms (cpu %7.1f, %6.0f minor faults), "
                      "Telea r1 tiled %8.1f ms (cpu %7.1f)"
                      % (pm / 10, r, t, c, f, times_cv[-1], cpu_cv[-1]))
            mo, mc = statistics.median(times_ours), statistics.median(times_cv)
            co, cc = statistics.median(cpu_ours), statistics.median(cpu_cv)
            print("%.1f%% median: ours %.1f ms (%.0f faults), Telea r1 tiled %.1f ms: ratio %.2f;"
                  " cpu time ours %.1f ms, Telea %.1f ms: ratio %.2f"
                  % (pm / 10, mo, statistics.median(faults), mc, mc / mo, co, cc, cc / co))
    finally:
        if own_dir:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
