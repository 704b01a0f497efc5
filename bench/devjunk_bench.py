#!/usr/bin/env python3
"""Times the project artifact search against find and du on the same tree.

    bench/devjunk_bench.py [--repeat N] [--build FOLDER]

Builds sorvane_devjunk_bench (Release, -DSORVANE_BUILD_BENCH=ON) in
build/bench unless --build names a build folder that has it, makes a seeded
tree of 240 projects (about 200,000 files: sources, version-control folders
and the four kinds of artifact folder, nested node_modules included) once
under that build folder, then runs, alternately and N times each after one
warm-up run, `sorvane_devjunk_bench artifacts <tree>` and

    find <tree> ( -name .git -o -name .svn -o -name .hg ) -prune -o -type d
         ( -name node_modules -o -name .build -o -name target -o -name DerivedData ) -print0 -prune
      | xargs -0 du -s -B1

Prints both medians and their ratio (search / find+du; at most 0.5 is the
goal). HOME and XDG_CONFIG_HOME point into the build folder.
"""
import argparse
import json
import os
import random
import statistics
import subprocess
import sys
import time

from benchbuild import ensure_built

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--repeat", type=int, default=5)
parser.add_argument("--build", default=os.path.join(root, "build", "bench"))
args = parser.parse_args()

build = os.path.abspath(args.build)
program = os.path.join(build, "bench", "sorvane_devjunk_bench")
ensure_built(root, build, program, "sorvane_devjunk_bench")

tree = os.path.join(build, "devjunk-tree")
projects = os.path.join(tree, "projects")


def write(path, size, rng):
    with open(path, "wb") as f:
        f.write(b"x" * rng.randrange(size + 1))


def files(folder, count, rng, size=3000):
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        write(os.path.join(folder, "f%03d" % i), size, rng)


def artifact(folder, rng):
    # 26 packages of 20 files, each with a nested node_modules of 5: 650 files.
    for p in range(26):
        package = os.path.join(folder, "pkg%02d" % p)
        files(os.path.join(package, "lib"), 20, rng)
        files(os.path.join(package, "node_modules", "inner"), 5, rng)


def make_tree():
    rng = random.Random(42)
    kinds = ["node_modules"] * 12 + ["target"] * 4 + [".build"] * 2 + ["DerivedData"] * 2
    for n in range(240):
        project = os.path.join(projects, "project%03d" % n)
        for d in range(10):
            files(os.path.join(project, "src", "module%d" % d), 10, rng)
        for d in range(8):
            files(os.path.join(project, ".git", "objects", "%02x" % d), 10, rng)
        artifact(os.path.join(project, kinds[n % len(kinds)]), rng)


if not os.path.exists(tree + ".done"):
    subprocess.run(["rm", "-rf", tree], check=True)
    make_tree()
    os.makedirs(os.path.join(tree, "home"), exist_ok=True)
    open(tree + ".done", "w").close()

environment = dict(os.environ, HOME=os.path.join(tree, "home"), XDG_CONFIG_HOME=os.path.join(tree, "config"))
finder = ("find '%s' \\( -name .git -o -name .svn -o -name .hg \\) -prune -o -type d "
          "\\( -name node_modules -o -name .build -o -name target -o -name DerivedData \\) -print0 -prune "
          "| xargs -0 du -s -B1" % projects)


def run_search():
    start = time.perf_counter()
    out = subprocess.run([program, "artifacts", projects], env=environment, check=True, capture_output=True).stdout
    return time.perf_counter() - start, json.loads(out)


def run_find():
    start = time.perf_counter()
    out = subprocess.run(["sh", "-c", finder], check=True, capture_output=True).stdout
    return time.perf_counter() - start, out


_, report = run_search()
_, found = run_find()
searches, finds = [], []
for _ in range(args.repeat):
    searches.append(run_search()[0])
    finds.append(run_find()[0])
search, find = statistics.median(searches), statistics.median(finds)
print(json.dumps({"artifacts": len(report["items"]), "findLines": len(found.splitlines()),
                  "searchSeconds": round(search, 4), "findSeconds": round(find, 4),
                  "ratio": round(search / find, 3)}))
