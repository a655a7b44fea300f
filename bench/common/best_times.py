"""One process of a Google Benchmark program for the ratio scripts: every
benchmark the filter picks, repeated in shuffled order, each taken at its
best (least disturbed) CPU time; on a shared machine the CPU time leaves out
the time the process waits."""
import json
import subprocess


def best_cpu_times(binary, pattern, repetitions, min_time=None, counter=None):
    """Best CPU time per benchmark (by run name) and, when `counter` names
    one, that counter's value per benchmark."""
    argv = [binary, f"--benchmark_filter={pattern}", "--benchmark_format=json",
            f"--benchmark_repetitions={repetitions}", "--benchmark_enable_random_interleaving=true"]
    if min_time is not None:
        argv.append(f"--benchmark_min_time={min_time}")
    out = subprocess.run(argv, check=True, capture_output=True, text=True).stdout
    best, counted = {}, {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"]
        best[name] = min(best.get(name, b["cpu_time"]), b["cpu_time"])
        if counter is not None and counter in b:
            counted[name] = b[counter]
    return best, counted
