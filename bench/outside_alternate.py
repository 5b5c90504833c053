"""Same-run comparison of one of our benchmarks with an outside tool, shared by the
*_outside.py scripts: both run on the same single core, ours and theirs alternating round by
round, so that the load of a shared machine falls on both alike.

Ours: the benchmark binary, run under `taskset -c CORE` with SUITE_THREADS=1 and a filter that
selects one benchmark, three repetitions in one process; the best repetition's CPU time and its
`minor_faults` counter are read from the JSON output (the first repetition of a fresh process
also pays for mapping its first result; theirs is the best of three calls too). Theirs: a Python callable timed in this process, pinned to the same core. Both are
process CPU times (user and system, so page faults count): on a machine shared with other
work, the wall time of a pinned process also holds the time it waited for its core.
Ratio = their time / our time (above 1: ours is faster).
"""

import json
import os
import statistics
import subprocess
import time

for _var in ("OMP_NUM_THREADS", "OPENBLAS_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_var] = "1"


def pin(core):
    os.sched_setaffinity(0, {core})


def ours(bench, name, core, extra=()):
    """(milliseconds, minor faults per iteration) of the benchmark called exactly `name`."""
    env = dict(os.environ, SUITE_THREADS="1")
    out = subprocess.run(
        ["taskset", "-c", str(core), bench, "--benchmark_format=json",
         "--benchmark_filter=^%s$" % name, "--benchmark_repetitions=3", *extra],
        check=True, capture_output=True, text=True, env=env).stdout
    rows = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") == "iteration"]
    if not rows:
        raise SystemExit("no benchmark named %s in %s" % (name, bench))
    row = min(rows, key=lambda r: r["cpu_time"])
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[row["time_unit"]]
    return row["cpu_time"] * scale, row.get("minor_faults", float("nan"))


def theirs(fn, runs=3):
    """Best of `runs` calls, in CPU milliseconds."""
    best = float("inf")
    for _ in range(runs):
        start = time.process_time()
        fn()
        best = min(best, time.process_time() - start)
    return best * 1000.0


def compare(bench, pairs, core=2, rounds=3, extra=()):
    """pairs: (label, our benchmark name, their callable). Prints one line per pair: the medians
    over the rounds, the median ratio with its range, and our minor faults."""
    pin(core)
    results = {label: ([], [], []) for label, _, _ in pairs}
    for r in range(rounds):
        for label, name, fn in pairs:
            first_ours = r % 2 == 0
            if first_ours:
                o, faults = ours(bench, name, core, extra)
                t = theirs(fn)
            else:
                t = theirs(fn)
                o, faults = ours(bench, name, core, extra)
            results[label][0].append(o)
            results[label][1].append(t)
            results[label][2].append(faults)
    print("%-44s %10s %10s %7s %15s %12s" %
          ("operation", "ours cpu ms", "theirs ms", "ratio", "ratio range", "our faults"))
    for label, _, _ in pairs:
        o, t, f = results[label]
        ratios = [b / a for a, b in zip(o, t)]
        print("%-44s %10.1f %10.1f %7.2f %7.2f-%-7.2f %12.0f" %
              (label, statistics.median(o), statistics.median(t), statistics.median(ratios),
               min(ratios), max(ratios), statistics.median(f)))
