#!/usr/bin/env python3
"""Runs bench_colour three times and prints each target as a ratio to its
reference measured in the same run (min and median over the runs); within a
run each benchmark counts with the best of five shuffled repetitions.

  bench/colour/ratios.py build/out/bench_colour [runs]
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from best_times import best_cpu_times  # noqa: E402

# (name, measured benchmark, reference benchmarks: the better one counts)
RATIOS = []
for n in (17, 33):
    for prec in ("prec8", "prec14"):
        RATIOS.append((f"csc1 {prec} noise {n}^3 / Little CMS",
                       f"BM_Csc1Xform/{prec}/{n}/1",
                       [f"BM_LcmsDoTransform/cache/{n}/1", f"BM_LcmsDoTransform/nocache/{n}/1"]))
    for kind, row in (("gradient", 0), ("cad", 2), ("white", 3)):
        RATIOS.append((f"csc1 prec8 {kind} {n}^3 / plain reference run",
                       f"BM_Csc1Xform/prec8/{n}/{row}", [f"BM_Csc1Reference/{n}/{row}"]))
RATIOS.append(("csc2 container decode, word reader / bit-at-a-time reader",
               "BM_Csc2Decode/words", ["BM_Csc2Decode/bits"]))


def one_run(binary):
    """One process: every benchmark five times in shuffled order."""
    names = {r[1] for r in RATIOS} | {x for r in RATIOS for x in r[2]}
    pattern = "|".join(sorted(n.replace("/", ".") for n in names))
    best, _ = best_cpu_times(binary, f"^({pattern})$", 5, min_time=0.1)
    return best


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    results = [one_run(binary) for _ in range(runs)]
    for name, measured, refs in RATIOS:
        ratios = []
        for r in results:
            if measured in r and all(x in r for x in refs):
                ratios.append(r[measured] / min(r[x] for x in refs))
        if ratios:
            print(f"{name}: min {min(ratios):.3f}  median {statistics.median(ratios):.3f}")


if __name__ == "__main__":
    main()
