#!/usr/bin/env python3
"""Runs the raster benchmarks of bench_draw three times and prints each
target as a ratio of CPU times to its reference measured in the same run
(min and median over the runs), with the compressed sizes beside deflate's,
and the targets of the path against memcpy on rows of A0 width: cad rows
(most repeat) 1.5, cadall rows (every row changes) 8, photo and noise rows
30.

  bench/draw/ratios.py build/out/bench_draw [runs]

Kinds: 0 cad (most rows equal the one before), 1 cadall (every row
changes), 2 photo, 3 noise; widths 4096 and 19866 pixels.
"""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "common"))
from best_times import best_cpu_times  # noqa: E402

KINDS = {0: "cad", 1: "cadall", 2: "photo", 3: "noise"}
WIDTHS = (4096, 19866)

# (name, measured, reference): measured time / reference time.
RATIOS = []
for w in WIDTHS:
    for k in (0, 1, 2, 3):
        for colour, label in ((1, "colour"), (0, "mono")):
            for job, objects in ((0, "8-bit objects"), (1, "job's objects")):
                RATIOS.append((f"path {label} {KINDS[k]} {w} / memcpy, {objects}",
                               f"BM_RasterPath/{k}/{w}/{colour}/{job}", f"BM_Memcpy/{k}/{w}"))
    for k in (2, 3):
        RATIOS.append((f"path colour {KINDS[k]} {w} / conversion alone",
                       f"BM_RasterPath/{k}/{w}/1/0", f"BM_Conversion/{k}/{w}"))
    for k in (0, 1, 2, 3):
        RATIOS.append((f"path mono {KINDS[k]} {w} / path colour",
                       f"BM_RasterPath/{k}/{w}/0/1", f"BM_RasterPath/{k}/{w}/1/1"))
    for k in (0, 1, 2, 3):
        for per_row, label in ((1, "each row"), (0, "one stream")):
            # Speed: deflate's time over the encoders' (higher is better).
            RATIOS.append((f"deflate-1 {label} / encoders {KINDS[k]} {w} (speed-up)",
                           f"BM_Deflate1/{k}/{w}/{per_row}", f"BM_Encoders/{k}/{w}"))
# Targets: the whole raster path on rows of A0 width at 600 dpi, with the
# job's objects, against a memcpy of the same rows, at most this many times
# its time.
TARGETS = [(f"path {label} {KINDS[k]} 19866 / memcpy", f"BM_RasterPath/{k}/19866/{colour}/1",
            f"BM_Memcpy/{k}/19866", limit)
           for k, limit in ((0, 1.5), (1, 8.0), (2, 30.0), (3, 30.0))
           for colour, label in ((1, "colour"), (0, "mono"))]
SIZES = [(f"encoders / deflate-1 {label} {KINDS[k]} {w} (size)", f"BM_Encoders/{k}/{w}",
          f"BM_Deflate1/{k}/{w}/{per_row}")
         for w in WIDTHS for k in (0, 1, 2, 3) for per_row, label in ((1, "each row"), (0, "one stream"))]


def one_run(binary):
    """One process: every benchmark three times in shuffled order."""
    return best_cpu_times(binary, "^BM_(RasterPath|Memcpy|Conversion|Encoders|Deflate1)/", 3,
                          min_time=0.1, counter="bytes/pixel")


def main():
    binary = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    results = [one_run(binary) for _ in range(runs)]
    for name, measured, ref in RATIOS:
        ratios = [t[measured] / t[ref] for t, _ in results if measured in t and ref in t]
        if ratios:
            print(f"{name}: min {min(ratios):.3f}  median {statistics.median(ratios):.3f}")
    print("targets (min of the runs):")
    for name, measured, ref, limit in TARGETS:
        ratios = [t[measured] / t[ref] for t, _ in results if measured in t and ref in t]
        if ratios:
            verdict = "met" if min(ratios) <= limit else "NOT met"
            print(f"  {name} <= {limit}: min {min(ratios):.2f}  median "
                  f"{statistics.median(ratios):.2f}  {verdict}")
    _, size = results[0]
    for name, ours, theirs in SIZES:
        if ours in size and theirs in size and size[theirs] > 0:
            print(f"{name}: {size[ours] / size[theirs]:.3f}")


if __name__ == "__main__":
    main()
