#!/usr/bin/env python3
"""Compares the system sampler's CPU per sample with one refresh of top.

    bench/monitor_bench.py [--rounds N] [--build FOLDER] [--nice N]

Builds sorvane_monitor_bench (Release, -DSORVANE_BUILD_BENCH=ON) in
build/bench unless --build names a build folder that has it, then runs N
rounds (default 7), each of them in turn and under `nice -n NICE` (default
-10, which needs root; 0 leaves the priority alone):

  sorvane_monitor_bench system --samples 51 --interval-ms 100
      its own figure, cpuMicrosecondsPerSample: the process CPU from the
      first sample to the end divided by the 50 samples after the first;
      its lines are read through a pipe, as an outside reader would;
  top -b -d 0.1 -n 51 and top -b -d 0.1 -n 1
      the CPU (user + system) of the whole child, from its resource usage.

One refresh of top costs (CPU of 51 refreshes - CPU of 1) / 50, which
leaves top's start-up out; the plain CPU of 51 refreshes / 50 is printed
beside it. Prints the load average before and after, every round and the
medians, and the ratio sampler / refresh (at most 0.05 is the goal).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys

from benchbuild import ensure_built

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--rounds", type=int, default=7)
parser.add_argument("--build", default=os.path.join(root, "build", "bench"))
parser.add_argument("--nice", type=int, default=-10)
args = parser.parse_args()

build = os.path.abspath(args.build)
program = os.path.join(build, "bench", "sorvane_monitor_bench")
ensure_built(root, build, program, "sorvane_monitor_bench")


def niced(command):
    return ["nice", "-n", str(args.nice)] + command if args.nice else command


def child_cpu_seconds(command):
    """Runs the command with its output read through a pipe; answers its
    CPU seconds (user + system, the whole child) and its output."""
    process = subprocess.Popen(niced(command), stdout=subprocess.PIPE)
    output = process.stdout.read()
    process.stdout.close()
    _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        sys.exit(f"{command[0]} failed ({status})")
    return usage.ru_utime + usage.ru_stime, output


def sampler():
    _, output = child_cpu_seconds([program, "system", "--samples", "51", "--interval-ms", "100"])
    summary = json.loads(output.decode().splitlines()[-1])
    return summary["cpuMicrosecondsPerSample"]


def top(refreshes):
    seconds, _ = child_cpu_seconds(["top", "-b", "-d", "0.1", "-n", str(refreshes)])
    return seconds * 1e6


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


print(f"load average before: {load()}")
rows = []
for round_number in range(1, args.rounds + 1):
    sample = sampler()
    top51 = top(51)
    top1 = top(1)
    refresh = (top51 - top1) / 50
    rows.append((sample, top51 / 50, refresh))
    print(f"round {round_number}: sampler {sample:.0f} us/sample, top {top51 / 50:.0f} us/refresh "
          f"({refresh:.0f} without its start), ratio {sample / refresh:.3f}")
print(f"load average after: {load()}")

sample = statistics.median(r[0] for r in rows)
plain = statistics.median(r[1] for r in rows)
refresh = statistics.median(r[2] for r in rows)
print(f"median: sampler {sample:.0f} us/sample; top {refresh:.0f} us/refresh without its start "
      f"({plain:.0f} with it)")
print(f"ratio sampler / refresh: {sample / refresh:.3f} ({sample / plain:.3f} against the plain figure); "
      f"goal at most 0.05")
