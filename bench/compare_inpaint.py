"""Runs inpaint_models_bench with --dump and, in the same run, OpenCV's two inpainting methods
(cv2.inpaint with cv2.INPAINT_NS and cv2.INPAINT_TELEA, radius 3, one thread) on the same
damaged frames; prints one table of masked-pixel PSNR against the clean frame and time.

Usage: /usr/bin/python3 bench/compare_inpaint.py build/dev/bench/inpaint_models_bench
           [--dir DIR] [--filter REGEX]
DIR (default: a new folder under /dev/shm, removed afterwards) receives the dumped images.
Needs the packages of scripts/bench-packages.txt (python3-opencv, python3-numpy).
"""

import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

for var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[var] = "1"

import numpy as np  # noqa: E402

try:
    import cv2
except ImportError as missing:
    sys.exit("compare_inpaint.py: %s; install python3-opencv (scripts/bench-packages.txt)"
             % missing)


def masked_psnr(result, clean, mask):
    sel = mask != 0
    d = result[sel].astype(np.float64) - clean[sel].astype(np.float64)
    mse = float(np.mean(d * d))
    return 99.0 if mse == 0 else 10.0 * np.log10(255.0 * 255.0 / mse)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench")
    ap.add_argument("--dir")
    ap.add_argument("--filter", default="BM_InpaintingModel")
    args = ap.parse_args()
    own_dir = args.dir is None
    base = "/dev/shm" if os.path.isdir("/dev/shm") else None
    folder = args.dir or tempfile.mkdtemp(prefix="inpaint_cmp_", dir=base)
    os.makedirs(folder, exist_ok=True)
    try:
        run = subprocess.run([args.bench, "--dump", folder, "--benchmark_format=json",
                              "--benchmark_filter=" + args.filter],
                             check=True, capture_output=True, text=True)
        rows = []
        for b in json.loads(run.stdout)["benchmarks"]:
            model, _, frame = b["label"].partition(" | ")
            n = b["name"].split("/")[2]
            rows.append((frame, "model %s n=%s" % (b["name"].split("/")[1], n), model,
                         b["psnr_db"], b["seconds"], b["masked_px_per_s"]))
        cv2.setNumThreads(1)
        frames = sorted({r[0] for r in rows})
        for frame in frames:
            damaged = cv2.imread(os.path.join(folder, "damaged_%s.ppm" % frame))
            clean = cv2.imread(os.path.join(folder, "clean_%s.ppm" % frame))
            mask = cv2.imread(os.path.join(folder, "mask_%s.pgm" % frame), cv2.IMREAD_GRAYSCALE)
            masked = int(np.count_nonzero(mask))
            rows.append((frame, "damaged input", "", masked_psnr(damaged, clean, mask), 0.0, 0.0))
            for name, flag in (("cv2.INPAINT_NS", cv2.INPAINT_NS),
                               ("cv2.INPAINT_TELEA", cv2.INPAINT_TELEA)):
                start = time.perf_counter()
                out = cv2.inpaint(damaged, mask, 3, flag)
                seconds = time.perf_counter() - start
                rows.append((frame, name, "radius 3, one thread",
                             masked_psnr(out, clean, mask), seconds, masked / seconds))
        print("%-14s %-18s %8s %10s %14s  %s" % ("frame", "method", "PSNR dB", "seconds",
                                                "masked px/s", "model"))
        for frame in frames:
            for r in rows:
                if r[0] == frame:
                    print("%-14s %-18s %8.2f %10.3f %14.0f  %s" % (r[0], r[1], r[3], r[4],
                                                                   r[5], r[2]))
    finally:
        if own_dir:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
