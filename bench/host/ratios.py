#!/usr/bin/env python3
"""Runs bench_host three times and prints each of the host's image steps as
a ratio of its CPU time to a memcpy of the bytes it writes, measured in the
same run (min and median over the runs).

  bench/host/ratios.py build/out/bench_host [runs]
"""
import json
import statistics
import subprocess
import sys


def one_run(binary):
    out = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.2",
                          "--benchmark_repetitions=3", "--benchmark_enable_random_interleaving=true"],
                         check=True, capture_output=True, text=True).stdout
    best, size = {}, {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"]
        best[name] = min(best.get(name, b["cpu_time"]), b["cpu_time"])
        if "bytes" in b:
            size[name] = int(b["bytes"])
    return best, size


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    ratios, times = {}, {}
    for _ in range(runs):
        best, size = one_run(binary)
        for name, t in best.items():
            if name.startswith("BM_Memcpy"):
                continue
            ref = best.get(f"BM_Memcpy/{size.get(name, 0)}")
            if ref:
                ratios.setdefault(name, []).append(t / ref)
                times.setdefault(name, []).append(t)
    print(f"{'step':32} {'ms min':>8} {'/ memcpy min':>13} {'median':>8}")
    for name in sorted(ratios):
        r = ratios[name]
        print(f"{name:32} {min(times[name]):8.2f} {min(r):13.2f} {statistics.median(r):8.2f}")


main()
