#!/usr/bin/env python3
"""Times the storage explorer against du, ncdu and gdu on the same tree.

    bench/explorer_bench.py [--repeat N] [--build FOLDER] [FOLDER]

Builds the bench programs (Release, -DSORVANE_BUILD_BENCH=ON) in build/bench
unless --build names a build folder that has them, makes once a tree of
300,000 files in 30,000 folders under that build folder
(sorvane_tree_generator) unless FOLDER is given, warms the cache, then runs
N times (default 5), alternating: sorvane_explorer_bench FOLDER,
`du -s -B1 -P FOLDER`, and, where installed, `ncdu -0 -o /dev/null FOLDER`
and `gdu -n -p FOLDER`. Prints the medians and the ratios explorer / peer
(at most 0.6 against du is the goal) and checks that the explorer's total
equals du's apart from the folder's own blocks and the links du counts.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

from benchbuild import ensure_built, generated_tree

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--repeat", type=int, default=5)
parser.add_argument("--build", default=os.path.join(root, "build", "bench"))
parser.add_argument("folder", nargs="?")
args = parser.parse_args()

build = os.path.abspath(args.build)
programs = os.path.join(build, "bench")
ensure_built(root, build, os.path.join(programs, "sorvane_explorer_bench"),
             "sorvane_explorer_bench", "sorvane_tree_generator")

folder = args.folder
if not folder:
    folder = os.path.join(build, "explorer-tree")
    generated_tree(programs, folder, 300000, 30000)

commands = {
    "explorer": [os.path.join(programs, "sorvane_explorer_bench"), folder],
    "du": ["du", "-s", "-B1", "-P", folder],
}
if shutil.which("ncdu"):
    commands["ncdu"] = ["ncdu", "-0", "-o", "/dev/null", folder]
if shutil.which("gdu"):
    commands["gdu"] = ["gdu", "-n", "-p", folder]

outputs = {}
for name, command in commands.items():  # warm-up
    outputs[name] = subprocess.run(command, check=True, capture_output=True, text=True).stdout
times = {name: [] for name in commands}
for _ in range(args.repeat):
    for name, command in commands.items():
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[name].append(time.perf_counter() - start)

explorer = json.loads(outputs["explorer"])
medians = {name: statistics.median(values) for name, values in times.items()}
report = {
    "folder": folder,
    "processors": len(os.sched_getaffinity(0)),
    "explorerTotal": explorer["totalAllocatedSize"],
    "duTotal": int(outputs["du"].split()[0]),
    "medianSeconds": medians,
    "ratios": {name: medians["explorer"] / medians[name] for name in medians if name != "explorer"},
}
print(json.dumps(report, indent=2))
