#!/usr/bin/env python3
"""Times the duplicate finder against jdupes and fdupes on two seeded corpora.

    bench/duplicate_bench.py [--repeat N] [--build FOLDER]

Builds sorvane_duplicate_bench and sorvane_duplicate_corpus (Release,
-DSORVANE_BUILD_BENCH=ON) in build/bench unless --build names a build folder
that has them, makes the corpora C1 and C2 once under that folder, checks
that the finder and `jdupes -r -q` find the same duplicate sets, then times,
side by side in one run and after one warm-up each, `sorvane_duplicate_bench
--summary`, `jdupes -r -q` and `fdupes -r -q` N times per corpus (wall time
of the whole process). Prints per corpus the medians, the two ratios (goals:
at most 1.25 (C1) and 2.5 (C2) times jdupes, at most 1.0 times fdupes) and
the peak resident memory of each program. jdupes and fdupes are Debian
packages of the same names.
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
parser.add_argument("--repeat", type=int, default=5)
parser.add_argument("--build", default=os.path.join(root, "build", "bench"))
args = parser.parse_args()

build = os.path.abspath(args.build)
programs = os.path.join(build, "bench")
ensure_built(root, build, os.path.join(programs, "sorvane_duplicate_bench"),
             "sorvane_duplicate_bench", "sorvane_duplicate_corpus")

corpora = os.path.join(build, "duplicate-corpora")
os.makedirs(corpora, exist_ok=True)
for name in ("c1", "c2"):
    folder = os.path.join(corpora, name)
    if not os.path.exists(folder + ".done"):
        subprocess.run(["rm", "-rf", folder], check=True)
        subprocess.run([os.path.join(programs, "sorvane_duplicate_corpus"), name, folder], check=True)
        open(folder + ".done", "w").close()

# The finder reads HOME (its Trash) and XDG_CONFIG_HOME (the exclusion list) as the program does.
home = os.path.join(corpora, "home")
os.makedirs(home, exist_ok=True)
environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))


def timed(command):
    """Wall seconds and peak resident KiB of one run, output discarded."""
    peak_file = os.path.join(corpora, "peak.txt")
    start = time.perf_counter()
    # /usr/bin/time reads the peak of the program alone (a child forked from
    # Python would count Python's pages too).
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file] + command, env=environment,
                   stdout=subprocess.DEVNULL, check=True)
    elapsed = time.perf_counter() - start
    with open(peak_file) as peak:
        return elapsed, int(peak.read().split()[-1])


def jdupes_sets(folder):
    output = subprocess.run(["jdupes", "-r", "-q", folder], capture_output=True, text=True, check=True).stdout
    return sorted(sorted(block.split("\n")) for block in output.strip().split("\n\n") if block)


report = {}
for name in ("c1", "c2"):
    folder = os.path.join(corpora, name)
    finder = [os.path.join(programs, "sorvane_duplicate_bench"), "--summary", folder]
    full = json.loads(subprocess.run(finder[:1] + [folder], env=environment, capture_output=True, text=True,
                                     check=True).stdout)
    # jdupes leaves empty files out unless asked (-z); the finder groups them.
    empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
    ours = sorted(sorted(group["files"]) for group in full["groups"] if group["digest"] != empty)
    # jdupes shows one name of a hard-linked file, not always the one the
    # finder counted: compare the physical files.
    def physical(groups):
        sets = (frozenset((os.lstat(path).st_dev, os.lstat(path).st_ino) for path in names) for names in groups)
        return sorted(sorted(files) for files in sets if len(files) > 1)
    if physical(ours) != physical(jdupes_sets(folder)):
        sys.exit(name + ": the finder and jdupes disagree on the duplicate sets")
    commands = {"finder": finder, "jdupes": ["jdupes", "-r", "-q", folder], "fdupes": ["fdupes", "-r", "-q", folder]}
    for command in commands.values():
        timed(command)  # warm
    seconds = {key: [] for key in commands}
    memory = {key: 0 for key in commands}
    for _ in range(args.repeat):
        for key, command in commands.items():
            elapsed, peak = timed(command)
            seconds[key].append(elapsed)
            memory[key] = max(memory[key], peak)
    medians = {key: statistics.median(values) for key, values in seconds.items()}
    report[name] = {
        "files": full["filesInspected"],
        "bytesHashed": full["bytesHashed"],
        "groups": len(full["groups"]),
        "median_seconds": medians,
        "finder_over_jdupes": medians["finder"] / medians["jdupes"],
        "finder_over_fdupes": medians["finder"] / medians["fdupes"],
        "peak_kib": memory,
    }
print(json.dumps(report, indent=2))
