#!/usr/bin/python3
"""PIL beside kit_decode_outside_bench on the 4000 x 4000 colour TIFFs whose picture is one
strip: flat CMYK in deflate, and a photo as baseline JPEG (quality 90, 2 x 2 chroma) in YCbCr.

/usr/bin/python3 bench/tiff_strip_outside.py BENCH [CORE [ROUNDS]]
BENCH is build/dev/bench/kit_decode_outside_bench. Ours and PIL's alternate round by round on
core CORE (default 2), ROUNDS rounds (default 3), on the same files (the bench writes them into
a folder kept for the run). Ours: the bench's CPU time of one in-process decode and of one
decode in the helper (the helper's own CPU time), averaged over its iterations, with their
minor page faults; PIL's: the best of three calls of open, load and conversion to RGB (what
the kit gives), in CPU time. Ratio = PIL's time / ours (above 1: ours is faster).
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from outside_alternate import pin, theirs  # noqa: E402

PAIRS = [("CMYK 4000^2, one deflate strip", "CmykOneStrip4000", "cmyk_one_strip.tif"),
         ("JPEG photo 4000^2, one YCbCr strip", "JpegPhotoOneStrip4000",
          "jpeg_photo_one_strip.tif")]


def ours(bench, name, core, folder):
    env = dict(os.environ, SUITE_THREADS="1", KIT_DECODE_BENCH_FOLDER=folder)
    out = subprocess.run(["taskset", "-c", str(core), bench, "--benchmark_format=json",
                          "--benchmark_filter=^%s(/|$)" % name],
                         check=True, capture_output=True, text=True, env=env).stdout
    row = json.loads(out)["benchmarks"][0]
    if row.get("error_occurred"):
        raise SystemExit("%s: %s" % (name, row.get("error_message")))
    return (row["in_process_cpu_ms"], row["helper_cpu_ms"], row["in_process_faults"],
            row["helper_faults"])


def pil(path):
    Image.open(path).convert("RGB")


def main():
    bench = sys.argv[1]
    core = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    pin(core)
    folder = tempfile.mkdtemp(prefix="tiff_strip_outside.")
    try:
        results = {label: [] for label, _, _ in PAIRS}
        for r in range(rounds):
            for label, name, file in PAIRS:
                path = os.path.join(folder, file)
                if r % 2 == 0 or not os.path.exists(path):
                    o = ours(bench, name, core, folder)
                    t = theirs(lambda: pil(path))
                else:
                    t = theirs(lambda: pil(path))
                    o = ours(bench, name, core, folder)
                results[label].append((o, t))
        print("%-36s %12s %10s %9s %11s %11s %13s" %
              ("file", "in proc ms", "helper ms", "PIL ms", "PIL/inproc", "PIL/helper",
               "faults in/hp"))
        for label, _, _ in PAIRS:
            rows = results[label]
            inside = statistics.median(o[0] for o, _ in rows)
            helper = statistics.median(o[1] for o, _ in rows)
            theirs_ms = statistics.median(t for _, t in rows)
            print("%-36s %12.1f %10.1f %9.1f %11.2f %11.2f %6.0f/%-6.0f" %
                  (label, inside, helper, theirs_ms, theirs_ms / inside, theirs_ms / helper,
                   statistics.median(o[2] for o, _ in rows),
                   statistics.median(o[3] for o, _ in rows)))
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
