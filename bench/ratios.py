#!/usr/bin/env python3
"""Every speed ratio of the program against its peers, side by side in one run.

    bench/ratios.py [--rounds N] [--build FOLDER [--as-built]] [--data FOLDER] [--only NAME,...]

Run by scripts/bench-ratios, which installs the peer tools first. Builds the
program and the bench drivers (Release) in build/bench (with --as-built it
takes them as they are from the --build folder),
makes the trees once (the 1,000,000-file tree of scripts/bench, the duplicate
corpus C1), then for each comparison runs the commands in turn, A B C A B C
..., N rounds (default 5) after one warm-up round, every run a whole process
with its output discarded. For each command it prints the median wall time,
the median processor time (user + system) and the largest peak resident
memory, and for each peer the ratio of the medians (the program's over the
peer's). The load average is printed before and after every comparison, as
the figures follow it on a shared machine.

Comparisons (NAME):
  version     `sorvane version` against `du --version`
  size        `sorvane scan --category 'User Cache' --json` over the tree
              against `du -s`, `gdu -n -p -s` and `ncdu -0 -x -o /dev/null`
  size2       the same on two processors (taskset -c 0,1), against du
  explorer    sorvane_explorer_bench on the tree against ncdu and gdu
  duplicates  `sorvane_duplicate_bench --summary` on C1 against `jdupes -r -q`
              and `fdupes -r -q` (processor time is the figure to watch)
  orphans     the search (its median inside sorvane_orphans_bench) against
              `find ... | grep -F -i -v -f ...` under LC_ALL=C (see
              bench/orphans_bench.py)
  clean       `sorvane_clean_bench <road> <copy>` for the roads engine,
              overview and quick against `rm -rf <copy>`, each run on a fresh
              copy (`cp -a`, not timed) of one tree of 100,000 files in 10,000
              folders; the ratio takes the removal seconds the driver prints
              (its scan and start-up left out) over rm's whole-process time,
              and the driver's whole-process time is printed beside it
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

from benchbuild import generated_tree

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--rounds", type=int, default=5)
parser.add_argument("--build", default=os.path.join(root, "build", "bench"))
parser.add_argument("--only", default="")
parser.add_argument("--data", default=os.path.join(root, "build", "bench"),
                    help="where the trees are made (once)")
parser.add_argument("--as-built", action="store_true",
                    help="take the programs from the build folder as they are (one with the benchmarks on)")
args = parser.parse_args()
wanted = set(filter(None, args.only.split(",")))

build = os.path.abspath(args.build)
data = os.path.abspath(args.data)
os.makedirs(data, exist_ok=True)
programs = os.path.join(build, "bench")
sorvane = os.path.join(build, "src", "sorvane")
targets = ["sorvane", "sorvane_tree_generator", "sorvane_size_bench", "sorvane_explorer_bench",
           "sorvane_duplicate_bench", "sorvane_duplicate_corpus", "sorvane_orphans_bench"]
if not wanted or "clean" in wanted:
    targets.append("sorvane_clean_bench")
if not args.as_built:
    # Release, benchmarks on; without the desktop library, which no figure here needs.
    subprocess.run(["cmake", "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DSORVANE_BUILD_TESTS=OFF", "-DSORVANE_BUILD_BENCH=ON", "-DSORVANE_BUILD_VIEWS=OFF"],
                   check=True, stdout=sys.stderr)
    subprocess.run(["cmake", "--build", build, "--target", *targets], check=True, stdout=sys.stderr)


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def say(text):
    print(text, flush=True)


def tree():
    """The size benchmark's tree, inside a fixture home's cache folder so that
    the scan command measures it (scripts/bench uses the same tree)."""
    caches = os.path.join(data, "home", "Library", "Caches")
    folder = os.path.join(caches, "tree")
    old = os.path.join(data, "tree")
    done = os.path.join(data, "home-tree.done")
    if not os.path.exists(done):
        os.makedirs(caches, exist_ok=True)
        if os.path.exists(os.path.join(data, "tree.done")) and os.path.isdir(old):
            os.rename(old, folder)
        else:
            subprocess.run(["rm", "-rf", folder], check=True)
            print("Generating %s (once) ..." % folder, file=sys.stderr)
            subprocess.run([os.path.join(programs, "sorvane_tree_generator"), folder], check=True,
                           stdout=sys.stderr)
        open(done, "w").close()
    return folder


peak_file = os.path.join(data, "peak.txt")


def run_once(command, environment):
    """Wall seconds, processor seconds and peak resident KiB of one whole
    process. /usr/bin/time reads the peak of the program alone (a child
    forked from Python would count Python's pages too); its own start and
    processor time are in the other two figures, alike for every command."""
    start = time.perf_counter()
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file] + command, env=environment,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit("failed (%d): %s" % (child.returncode, " ".join(command)))
    with open(peak_file) as peak:
        return elapsed, usage.ru_utime + usage.ru_stime, int(peak.read().split()[-1])


def compare(name, commands, environment=None):
    """Runs `commands` (label -> argument list; the first is the program)
    round after round and prints the figures and the ratios."""
    if wanted and name not in wanted:
        return
    environment = environment or dict(os.environ)
    before = load()
    for command in commands.values():
        run_once(command, environment)  # warm
    figures = {label: [] for label in commands}
    for _ in range(args.rounds):
        for label, command in commands.items():
            figures[label].append(run_once(command, environment))
    after = load()
    say("== %s (%d rounds, load %s -> %s)" % (name, args.rounds, before, after))
    medians = {}
    for label, runs in figures.items():
        wall = statistics.median(r[0] for r in runs)
        cpu = statistics.median(r[1] for r in runs)
        peak = max(r[2] for r in runs)
        medians[label] = (wall, cpu)
        say("  %-10s wall %8.3f s  cpu %8.3f s  peak %8.1f MiB" % (label, wall, cpu, peak / 1024))
    program = next(iter(commands))
    for label in list(commands)[1:]:
        say("  %s / %-8s wall %.3f  cpu %.3f" % (program, label, medians[program][0] / medians[label][0],
                                                 medians[program][1] / medians[label][1]))


say("bench/ratios.py: %d processors, load %s" % (len(os.sched_getaffinity(0)), load()))

compare("version", {"sorvane": [sorvane, "version"], "du": ["du", "--version"]})

if not wanted or wanted & {"size", "size2", "explorer"}:
    folder = tree()
    home = os.path.join(data, "home")
    system = os.path.join(data, "system")
    os.makedirs(system, exist_ok=True)
    # The macOS layout under an empty system root: the user caches are the
    # home's Library/Caches, and nothing of the machine is read.
    scan_environment = dict(os.environ, HOME=home, SORVANE_SYSTEM_ROOT=system,
                            XDG_CONFIG_HOME=os.path.join(home, ".config"))
    scan = [sorvane, "scan", "--category", "User Cache", "--json"]
    size = {"sorvane": scan, "du": ["du", "-s", folder]}
    if shutil.which("gdu"):
        size["gdu"] = ["gdu", "-n", "-p", "-s", folder]
    if shutil.which("ncdu"):
        size["ncdu"] = ["ncdu", "-0", "-x", "-o", "/dev/null", folder]
    compare("size", size, scan_environment)
    if shutil.which("taskset") and len(os.sched_getaffinity(0)) >= 2:
        compare("size2", {"sorvane": ["taskset", "-c", "0,1"] + scan,
                          "du": ["taskset", "-c", "0,1", "du", "-s", folder]}, scan_environment)
    explorer = {"explorer": [os.path.join(programs, "sorvane_explorer_bench"), folder]}
    if shutil.which("ncdu"):
        explorer["ncdu"] = ["ncdu", "-0", "-x", "-o", "/dev/null", folder]
    if shutil.which("gdu"):
        explorer["gdu"] = ["gdu", "-n", "-p", folder]
    compare("explorer", explorer)

if (not wanted or "duplicates" in wanted) and shutil.which("jdupes"):
    corpora = os.path.join(data, "duplicate-corpora")
    c1 = os.path.join(corpora, "c1")
    if not os.path.exists(c1 + ".done"):
        os.makedirs(corpora, exist_ok=True)
        subprocess.run(["rm", "-rf", c1], check=True)
        subprocess.run([os.path.join(programs, "sorvane_duplicate_corpus"), "c1", c1], check=True, stdout=sys.stderr)
        open(c1 + ".done", "w").close()
    home = os.path.join(corpora, "home")
    os.makedirs(home, exist_ok=True)
    duplicates = {"finder": [os.path.join(programs, "sorvane_duplicate_bench"), "--summary", c1],
                  "jdupes": ["jdupes", "-r", "-q", c1]}
    if shutil.which("fdupes"):
        duplicates["fdupes"] = ["fdupes", "-r", "-q", c1]
    compare("duplicates", duplicates, dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config")))

if not wanted or "orphans" in wanted:
    before = load()
    report = json.loads(subprocess.run([sys.executable, os.path.join(root, "bench", "orphans_bench.py"), "--build",
                                        build, "--repeat", str(max(args.rounds, 5) * 3)],
                                       check=True, capture_output=True, text=True).stdout)
    say("== orphans (%d runs each, load %s -> %s)" % (max(args.rounds, 5) * 3, before, load()))
    say("  search     median %8.4f s" % report["search_median_seconds"])
    say("  find|grep  median %8.4f s  (LC_ALL=C)" % report["find_grep_median_seconds"])
    say("  search / find|grep  %.3f" % report["ratio"])

if not wanted or "clean" in wanted:
    master = os.path.join(data, "clean-tree")
    generated_tree(programs, master, 100000, 10000)
    copy = os.path.join(data, "clean-copy")

    def fresh():
        subprocess.run(["rm", "-rf", copy, copy + ".bench"], check=True)
        subprocess.run(["cp", "-a", master, copy], check=True)
        subprocess.run(["sync"], check=True)

    def road_once(road):
        fresh()
        start = time.perf_counter()
        out = subprocess.run([os.path.join(programs, "sorvane_clean_bench"), road, copy], check=True,
                             capture_output=True, text=True).stdout
        return json.loads(out), time.perf_counter() - start

    def rm_once():
        fresh()
        return run_once(["rm", "-rf", copy], dict(os.environ))[0]

    roads = ["engine", "overview", "quick"]
    before = load()
    rm_runs = []
    road_runs = {road: [] for road in roads}
    for _ in range(args.rounds + 1):  # the first round warms
        rm_runs.append(rm_once())
        for road in roads:
            road_runs[road].append(road_once(road))
    rm_runs = rm_runs[1:]
    say("== clean (%d rounds, load %s -> %s)" % (args.rounds, before, load()))
    rm_median = statistics.median(rm_runs)
    say("  rm -rf    wall %8.3f s" % rm_median)
    for road in roads:
        runs = road_runs[road][1:]
        removal = statistics.median(r[0]["seconds"] for r in runs)
        whole = statistics.median(r[1] for r in runs)
        say("  %-9s removal %8.3f s  whole %8.3f s  files %d  removal / rm -rf %.3f"
            % (road, removal, whole, runs[0][0]["files"], removal / rm_median))

say("load at the end %s" % load())
