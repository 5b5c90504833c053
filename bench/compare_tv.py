"""Compares the AOS steps of aos_bench with two outside total-variation denoisers on the same
5904 x 4000 frame, one thread each, in pixel-iterations per second: OpenCV's TV-L1
(cv2.denoise_TVL1, uint8, 10 iterations) and scikit-image's Chambolle TV
(denoise_tv_chambolle, float32 and float64, eps 0, 10 iterations). The bench and the outside
calls run interleaved, three rounds; the median of each is reported with the ratios.

Usage: /usr/bin/python3 bench/compare_tv.py build/dev/bench/aos_bench [rounds]
Needs the packages listed in scripts/bench-packages.txt (python3-opencv, python3-skimage).
"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

for var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[var] = "1"

import numpy as np  # noqa: E402

try:
    import cv2
    from skimage.restoration import denoise_tv_chambolle
except ImportError as missing:
    sys.exit("compare_tv.py: %s; install the packages of scripts/bench-packages.txt "
             "(python3-opencv, python3-skimage)" % missing)

WIDTH, HEIGHT = 5904, 4000
ITERATIONS = 10
STEPS = ["BM_FAosPerona1Op", "BM_F4AosPerona1Op", "BM_FAosPeronaOp", "BM_FAosRofOp",
         "BM_FAosTvOp"]


def frame():
    """The grey frame of aos_bench (frameValue), as uint8 rows."""
    x = np.arange(WIDTH, dtype=np.uint32)[None, :]
    y = np.arange(HEIGHT, dtype=np.uint32)[:, None]
    h = ((x * np.uint32(73856093)) ^ (y * np.uint32(19349663))) * np.uint32(2654435761)
    noise = (h >> np.uint32(8)).astype(np.float64) / float(1 << 24) * 40.0 - 20.0
    xf, yf = x.astype(np.float64), y.astype(np.float64)
    blocks = np.where(((x // 400) + (y // 300)) % 2 == 1, 25.0, -25.0)
    v = 128.0 + 60.0 * np.sin(xf * 0.013) * np.cos(yf * 0.021) + blocks + noise
    return np.clip(np.floor(v), 0, 255).astype(np.uint8)


def run_bench(binary, pattern):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([binary, "--benchmark_filter=" + pattern, "--benchmark_out=" + out.name,
                        "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        data = json.load(open(out.name))
    return {b["name"].split("/")[0] + ("/" + b["name"].split("/")[1]
                                       if b["name"].startswith("BM_doAOS") else ""):
            b["items_per_second"] for b in data["benchmarks"]}


def timed(call):
    start = time.perf_counter()
    call()
    return WIDTH * HEIGHT * ITERATIONS / (time.perf_counter() - start)


def main():
    binary = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    cv2.setNumThreads(1)
    grey = frame()
    f32 = grey.astype(np.float32) / 255
    f64 = grey.astype(np.float64) / 255
    outside = {
        "cv2.denoise_TVL1 uint8": lambda: cv2.denoise_TVL1([grey], np.zeros_like(grey), 1.0,
                                                             ITERATIONS),
        "denoise_tv_chambolle float32": lambda: denoise_tv_chambolle(
            f32, weight=0.1, eps=0, max_num_iter=ITERATIONS),
        "denoise_tv_chambolle float64": lambda: denoise_tv_chambolle(
            f64, weight=0.1, eps=0, max_num_iter=ITERATIONS),
    }
    rates = {}
    for r in range(rounds):
        for name, rate in run_bench(binary, "^BM_F").items():
            rates.setdefault(name, []).append(rate)
        for name, call in outside.items():
            rates.setdefault(name, []).append(timed(call))
        print("round %d done" % (r + 1), file=sys.stderr)
    for name, rate in run_bench(binary, "^BM_doAOS").items():
        rates.setdefault(name, []).append(rate)
    med = {name: statistics.median(v) for name, v in rates.items()}
    print("%-36s %14s" % ("pixel-iterations per second", "median"))
    for name in STEPS + list(outside) + sorted(n for n in med if n.startswith("BM_doAOS")):
        print("%-36s %12.1f M" % (name, med[name] / 1e6))
    ratios = [
        ("four-lane / scalar FAosPerona1Op", med["BM_F4AosPerona1Op"], med["BM_FAosPerona1Op"], 1.8),
        ("scalar FAosPerona1Op / TV-L1", med["BM_FAosPerona1Op"], med["cv2.denoise_TVL1 uint8"], 1.0),
        ("four-lane / chambolle float64", med["BM_F4AosPerona1Op"],
         med["denoise_tv_chambolle float64"], 1.0),
        ("four-lane / chambolle float32", med["BM_F4AosPerona1Op"],
         med["denoise_tv_chambolle float32"], None),
    ]
    print()
    for name, a, b, target in ratios:
        goal = "" if target is None else ("  (target >= %.1f)" % target)
        print("%-36s %6.2f%s" % (name, a / b, goal))


if __name__ == "__main__":
    main()
