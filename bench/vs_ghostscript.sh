#!/bin/bash
# Whole plots beside Ghostscript's large-format HP-GL/2 and RTL raster
# device (dnj650c), a different program used only as a timing reference:
# the same pages for both sides (bench/plot/mkbenchpages: an A4 photo page
# at 600 dpi with PNG stored and at deflate level 1, an A0 photo page at
# 600 dpi, an A4 page of 100000 segments), each timed on both sides in one
# run, interleaved, RUNS times; prints the wall times (min and median), the
# ratio zvhost / Ghostscript (of the minima, and the median of the runs'
# ratios), the peak RSS of each side and each target met or not.
#
#   bench/vs_ghostscript.sh [BUILD_DIR [RUNS]]      (default: build 3)
#
# BUILD_DIR must hold out/zvhost and out/mkbenchpages (a normal build).
# Ghostscript comes from Debian: the script installs it when it is missing
# (as root). The tests never need it. ZV_BENCH_CASES picks cases (default
# "a4-stored a4-deflate a0 cad"); ZV_BENCH_CPUS the cores to pin both sides
# to with taskset (default 0-2, when taskset and three cores are there).
set -eu
build=${1:-build}
runs=${2:-3}
zvhost=$build/out/zvhost
mkpages=$build/out/mkbenchpages
for tool in "$zvhost" "$mkpages"; do
  [ -x "$tool" ] || { echo "vs_ghostscript: $tool is missing; build first" >&2; exit 2; }
done
if ! command -v gs >/dev/null 2>&1; then
  echo "vs_ghostscript: installing Ghostscript" >&2
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ghostscript >/dev/null
fi
gs -h 2>/dev/null | grep -qw dnj650c || { echo "vs_ghostscript: gs lacks the dnj650c device" >&2; exit 2; }

pin=()
cpus=${ZV_BENCH_CPUS:-0-2}
if command -v taskset >/dev/null 2>&1 && [ "$(nproc)" -ge 3 ]; then pin=(taskset -c "$cpus"); fi

work=$(mktemp -d /tmp/zv_vs_gs.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$mkpages" "$work"
mkdir -p "$work/temp"

ZVHOST=$(realpath "$zvhost") WORK=$work RUNS=$runs PIN="${pin[*]}" \
CASES=${ZV_BENCH_CASES:-a4-stored a4-deflate a0 cad} python3 - <<'PY'
import os
import statistics
import subprocess
import time

work, runs, pin = os.environ["WORK"], int(os.environ["RUNS"]), os.environ["PIN"].split()
zvhost = os.environ["ZVHOST"]
# case: (zvhost drawing, PostScript page, target of the wall-time ratio)
CASES = {
    "a4-stored": ("a4-l0.zvd", "a4.ps", 1.0),
    "a4-deflate": ("a4-l1.zvd", "a4.ps", 1.3),
    "a0": ("a0-l0.zvd", "a0.ps", 0.8),
    "cad": ("cad.zvd", "cad.ps", 0.25),
}
# The A0 page's decoded source pictures: 33 tiles of 2130 x 818, 4 bytes a
# pixel; its peak RSS may exceed them by 32 MiB.
A0_SOURCE = 33 * 2130 * 818 * 4
MIB = 1 << 20


def clear_outputs():
    """Both sides start without the files of earlier runs: replacing a job
    file or a spool of hundreds of MiB costs the next run the time its pages
    take to go."""
    for name in ("zv.prn", "gs.prn"):
        if os.path.exists(f"{work}/{name}"):
            os.remove(f"{work}/{name}")
    for name in os.listdir(f"{work}/temp"):
        path = f"{work}/temp/{name}"
        if os.path.isfile(path):
            os.remove(path)


def timed(argv):
    """Wall seconds and peak RSS (bytes) of one process."""
    clear_outputs()
    start = time.perf_counter()
    child = subprocess.Popen(pin + argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    err = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"vs_ghostscript: {argv[0]} failed:\n{err}")
    return wall, usage.ru_maxrss * 1024


def zv(drawing):
    return [zvhost, "plot", "--temp-dir", f"{work}/temp", "--out", f"{work}/zv.prn",
            f"{work}/{drawing}"]


def ghostscript(page):
    return ["gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", f"--permit-file-read={work}/",
            "-sDEVICE=dnj650c", "-r600", f"-sOutputFile={work}/gs.prn", f"{work}/{page}"]


cases = [c for c in os.environ["CASES"].split() if c in CASES]
times = {c: {"zv": [], "gs": [], "rss_zv": 0, "rss_gs": 0} for c in cases}
for run in range(runs):
    for c in cases:
        drawing, page, _ = CASES[c]
        # Alternate which side goes first, so neither always meets a warm cache.
        order = [("zv", zv(drawing)), ("gs", ghostscript(page))]
        for side, argv in (order if run % 2 == 0 else order[::-1]):
            wall, rss = timed(argv)
            times[c][side].append(wall)
            times[c]["rss_" + side] = max(times[c]["rss_" + side], rss)

print(f"{runs} runs, interleaved{', pinned to cores ' + pin[-1] if pin else ''}")
for c in cases:
    t = times[c]
    target = CASES[c][2]
    ratios = [a / b for a, b in zip(t["zv"], t["gs"])]
    ratio_min = min(t["zv"]) / min(t["gs"])
    print(f"{c}: zvhost min {min(t['zv']):.2f} s median {statistics.median(t['zv']):.2f} s; "
          f"gs min {min(t['gs']):.2f} s median {statistics.median(t['gs']):.2f} s")
    print(f"  zvhost / gs: min {ratio_min:.2f}  median {statistics.median(ratios):.2f}  "
          f"(target <= {target}: {'met' if ratio_min <= target else 'NOT met'})")
    print(f"  peak RSS: zvhost {t['rss_zv'] / MIB:.0f} MiB, gs {t['rss_gs'] / MIB:.0f} MiB")
    if c == "a0":
        limit = A0_SOURCE + 32 * MIB
        print(f"  zvhost peak RSS over the decoded source pictures: "
              f"{(t['rss_zv'] - A0_SOURCE) / MIB:.0f} MiB "
              f"(target <= 32: {'met' if t['rss_zv'] <= limit else 'NOT met'})")
PY
