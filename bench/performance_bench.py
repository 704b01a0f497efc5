#!/usr/bin/env python3
"""Compares the process list's sampling cost with top's on this machine.

Runs `sorvane_performance_bench processes --passes 30` and reads its CPU
time per pass, then measures the CPU time of one `top -b -d 0.1` refresh
(the difference between 31 and 1 refreshes, divided by 30), and prints both
and their ratio as JSON. The goal is a ratio of at most 0.8.

usage: bench/performance_bench.py <sorvane_performance_bench> [--runs N]
"""

import json
import resource
import statistics
import subprocess
import sys


def child_cpu_seconds(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    completed = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    spent = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return spent, completed.stdout


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    bench = sys.argv[1]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[2] == "--runs" else 5
    ours = []
    top = []
    for _ in range(runs):
        _, output = child_cpu_seconds([bench, "processes", "--passes", "30"])
        ours.append(json.loads(output)["cpuMicrosecondsPerPass"])
        one, _ = child_cpu_seconds(["top", "-b", "-d", "0.1", "-n", "1"])
        many, _ = child_cpu_seconds(["top", "-b", "-d", "0.1", "-n", "31"])
        top.append((many - one) / 30 * 1e6)
    ours_median = statistics.median(ours)
    top_median = statistics.median(top)
    print(json.dumps({
        "cpuMicrosecondsPerPass": round(ours_median, 1),
        "topCpuMicrosecondsPerRefresh": round(top_median, 1),
        "ratio": round(ours_median / top_median, 3) if top_median > 0 else None,
        "goal": 0.8,
    }))
    return 0


if __name__ == "__main__":
    sys.exit(main())
