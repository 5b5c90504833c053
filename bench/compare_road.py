"""The raw-scan road against the scripted anchor road (numpy + OpenCV + tifffile, tiled Telea),
in the same run on the same frame files, ours and the anchor alternating.

Usage: /usr/bin/python3 bench/compare_road.py build/dev/bench/rawscan_bench ANCHOR_ROAD_PY
           [--dpi 4000] [--rounds 3] [--core N] [--dir DIR] [--warm 1] [--all-cores]
The anchor runs on one core (taskset -c N, OpenCV with one thread); ours on the same core with
SUITE_THREADS=1, and with --all-cores also on every core. Prints per round the seconds and
minor faults, then the medians and the ratio anchor time / our time (above 1: ours is faster),
in wall time and in CPU time (the anchor's less its interpreter's start and imports); on a
machine shared with other work the CPU times are the steadier measure.
DIR (default: a new folder under /dev/shm, removed afterwards) holds the frame files.
Needs the packages of scripts/bench-packages.txt (python3-opencv, python3-numpy, python3-tifffile).
"""

import argparse
import json
import os
import resource
import shutil
import statistics
import subprocess
import tempfile


def ours(bench, folder, dpi, warm, core, threads):
    env = dict(os.environ, RAWSCAN_BENCH_DIR=folder)
    cmd = [bench, "--benchmark_format=json",
           "--benchmark_filter=BM_RawScanRoad/dpi:%d/warm:%d/" % (dpi, warm)]
    if threads == 1:
        env["SUITE_THREADS"] = "1"
        cmd = ["taskset", "-c", str(core)] + cmd
    else:
        env.pop("SUITE_THREADS", None)
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, env=env).stdout
    b = json.loads(out)["benchmarks"][0]
    if b.get("error_occurred"):
        raise SystemExit("rawscan_bench: " + b.get("error_message", "failed"))
    return b["total_s"], b["minor_faults"], b


def child_cpu():
    r = resource.getrusage(resource.RUSAGE_CHILDREN)
    return r.ru_utime + r.ru_stime


def import_cpu(core):
    """CPU seconds of starting the anchor's interpreter with its imports, to take off its time."""
    c0 = child_cpu()
    subprocess.run(["taskset", "-c", str(core), "/usr/bin/python3", "-c",
                    "import numpy, cv2, tifffile, json, resource"], check=True)
    return child_cpu() - c0


def anchor(script, folder, dpi, core):
    frame = os.path.join(folder, str(dpi), "Img", "Bench_", "Bench_1")
    out_tif = os.path.join(folder, "anchor_%d.tif" % dpi)
    cmd = ["taskset", "-c", str(core), "/usr/bin/python3", script, frame, out_tif, str(dpi),
           "--tiled"]
    # The anchor's faults are those of its whole process (imports included), for reference.
    r0 = resource.getrusage(resource.RUSAGE_CHILDREN).ru_minflt
    c0 = child_cpu()
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    cpu = child_cpu() - c0 - import_cpu(core)
    r1 = resource.getrusage(resource.RUSAGE_CHILDREN).ru_minflt
    result = json.loads(out.strip().splitlines()[-1])
    return result["total"], r1 - r0, cpu


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bench")
    ap.add_argument("anchor")
    ap.add_argument("--dpi", type=int, default=4000)
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--core", type=int, default=os.cpu_count() - 1)
    ap.add_argument("--dir")
    ap.add_argument("--warm", type=int, default=1)
    ap.add_argument("--all-cores", action="store_true")
    args = ap.parse_args()
    own_dir = args.dir is None
    base = "/dev/shm" if os.path.isdir("/dev/shm") else None
    folder = args.dir or tempfile.mkdtemp(prefix="road_cmp_", dir=base)
    try:
        ours(args.bench, folder, args.dpi, args.warm, args.core, 1)  # writes the frame files
        rows = {"ours_1": [], "anchor": [], "ours_all": []}
        cpu = {"ours_1": [], "anchor": []}
        for r in range(args.rounds):
            t, f, b = ours(args.bench, folder, args.dpi, args.warm, args.core, 1)
            rows["ours_1"].append((t, f))
            cpu["ours_1"].append(b["cpu_time"])
            print("round %d ours 1 core : %6.3f s (cpu %6.3f)  %8.0f minor faults  %s" % (
                r, t, b["cpu_time"], f,
                " ".join("%s=%.3f" % (k, b[k]) for k in sorted(b) if k.endswith("_s"))))
            t, f, c = anchor(args.anchor, folder, args.dpi, args.core)
            rows["anchor"].append((t, f))
            cpu["anchor"].append(c)
            print("round %d anchor 1 core: %6.3f s (cpu %6.3f less imports)  %8.0f minor faults"
                  " (whole process)" % (r, t, c, f))
            if args.all_cores:
                t, f, b = ours(args.bench, folder, args.dpi, args.warm, args.core, 0)
                rows["ours_all"].append((t, f))
                print("round %d ours all cores: %6.3f s  %8.0f minor faults" % (r, t, f))
        med = {k: statistics.median(t for t, _ in v) for k, v in rows.items() if v}
        fl = {k: statistics.median(f for _, f in v) for k, v in rows.items() if v}
        print("median ours 1 core %.3f s (%.0f faults), anchor %.3f s: ratio anchor/ours %.2f" % (
            med["ours_1"], fl["ours_1"], med["anchor"], med["anchor"] / med["ours_1"]))
        co, ca = statistics.median(cpu["ours_1"]), statistics.median(cpu["anchor"])
        print("median cpu time ours %.3f s, anchor %.3f s: ratio %.2f" % (co, ca, ca / co))
        if "ours_all" in med:
            print("median ours all cores %.3f s (%.0f faults): %.2f of the one-core time" % (
                med["ours_all"], fl["ours_all"], med["ours_all"] / med["ours_1"]))
    finally:
        if own_dir:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
