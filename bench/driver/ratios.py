#!/usr/bin/env python3
"""Runs the pen-move benchmarks of bench_driver three times and prints each
form of move_pen as a ratio of CPU times to its reference measured in the
same run (min and median over the runs), with the target of the encoded
forms: at most 1.5 times the buffered std::to_chars writer of the same
points.

  bench/driver/ratios.py build/out/bench_driver [runs]
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from best_times import best_cpu_times  # noqa: E402

# (name, measured, reference, target or None)
RATIOS = [
    ("move_pen PE8 / buffered to_chars", "BM_MovePenPe8", "BM_BufferedToChars", 1.5),
    ("move_pen PE7 / buffered to_chars", "BM_MovePenPe7", "BM_BufferedToChars", 1.5),
    ("move_pen PE8 / PA with our formatter and fwrite", "BM_MovePenPe8", "BM_FormattedPa", None),
    ("move_pen plain / PA through stdio", "BM_MovePenPlain", "BM_StdioPa", None),
]


def one_run(binary):
    best, _ = best_cpu_times(binary, "^BM_(MovePen|BufferedToChars|FormattedPa|StdioPa)", 3)
    return best


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    results = [one_run(binary) for _ in range(runs)]
    for name, measured, ref, target in RATIOS:
        ratios = [t[measured] / t[ref] for t in results if measured in t and ref in t]
        if not ratios:
            continue
        line = f"{name}: min {min(ratios):.3f}  median {statistics.median(ratios):.3f}"
        if target is not None:
            line += f"  (target <= {target}: {'met' if min(ratios) <= target else 'NOT met'})"
        print(line)


if __name__ == "__main__":
    main()
