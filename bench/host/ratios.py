#!/usr/bin/env python3
"""Runs bench_host three times and prints each of the host's image steps as
a ratio of its CPU time to a memcpy of the bytes it writes, measured in the
same run (min and median over the runs).

  bench/host/ratios.py build/out/bench_host [runs]
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from best_times import best_cpu_times  # noqa: E402


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    ratios, times = {}, {}
    for _ in range(runs):
        best, size = best_cpu_times(binary, "^BM_", 3, min_time=0.2, counter="bytes")
        for name, t in best.items():
            # Each step against the memcpy of as many bytes as it writes.
            ref = best.get(f"BM_Memcpy/{int(size.get(name, 0))}")
            if ref and not name.startswith("BM_Memcpy"):
                ratios.setdefault(name, []).append(t / ref)
                times.setdefault(name, []).append(t)
    print(f"{'step':24} {'ms min':>8} {'/ memcpy min':>13} {'median':>8}")
    for name in sorted(ratios):
        r = ratios[name]
        print(f"{name:24} {min(times[name]):8.2f} {min(r):13.2f} {statistics.median(r):8.2f}")


if __name__ == "__main__":
    main()
