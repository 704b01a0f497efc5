#!/usr/bin/env python3
"""Times the related-file search against GNU find on the same catalog.

    bench/related_files_bench.py [--repeat N] [--build FOLDER]

Builds the two bench programs (Release, -DSORVANE_BUILD_BENCH=ON) in
build/bench unless --build names a build folder that has them, makes the
bench Library once under that build folder (sorvane_related_files_tree,
seeded), then runs sorvane_related_files_bench for "Sample Editor" with
--repeat N, and GNU find over the catalog that the bench printed, with the
same depths: `-mindepth 1 -maxdepth 3 -iname '*<key>*'` for the two Library
roots, `-maxdepth 2` for the rest, N times, after one warm-up run each.
Prints both medians and their ratio (search / find; at most 1.0 is the goal).
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

from benchbuild import ensure_built

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--repeat", type=int, default=15)
parser.add_argument("--build", default=os.path.join(root, "build", "bench"))
args = parser.parse_args()

build = os.path.abspath(args.build)
programs = os.path.join(build, "bench")
ensure_built(root, build, os.path.join(programs, "sorvane_related_files_bench"),
             "sorvane_related_files_bench", "sorvane_related_files_tree")

tree = os.path.join(build, "related-files-tree")
if not os.path.exists(tree + ".done"):
    subprocess.run(["rm", "-rf", tree], check=True)
    subprocess.run([os.path.join(programs, "sorvane_related_files_tree"), tree], check=True, stdout=sys.stderr)
    open(tree + ".done", "w").close()

environment = dict(os.environ, HOME=os.path.join(tree, "home"),
                   SORVANE_SYSTEM_ROOT=os.path.join(tree, "root"), TMPDIR=os.path.join(tree, "tmp"))
bundle = os.path.join(tree, "root", "Applications", "Sample Editor.app")
bench = [os.path.join(programs, "sorvane_related_files_bench"), "--repeat", str(args.repeat), bundle]

subprocess.run(bench[:1] + [bundle], env=environment, check=True, stdout=subprocess.DEVNULL)  # warm
report = json.loads(subprocess.run(bench, env=environment, check=True, capture_output=True, text=True).stdout)

key = "*sampleeditor*"
libraries = [environment["HOME"] + "/Library", environment["SORVANE_SYSTEM_ROOT"] + "/Library"]
catalog = [path for path in report["catalog"] if path.startswith("/")]
rest = [path for path in catalog if path not in libraries]
finds = [["find"] + libraries + ["-mindepth", "1", "-maxdepth", "3", "-iname", key],
         ["find"] + rest + ["-maxdepth", "2", "-iname", key]]


def run_find():
    start = time.perf_counter()
    for command in finds:
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


run_find()  # warm
find_seconds = [run_find() for _ in range(args.repeat)]
search = report["median_seconds"]
found = statistics.median(find_seconds)
print(f"catalog paths: {len(catalog)}, found: {len(report['found'])}, runs: {args.repeat}")
print(f"search median: {search:.4f} s")
print(f"find median:   {found:.4f} s")
print(f"ratio search/find: {search / found:.2f}")
