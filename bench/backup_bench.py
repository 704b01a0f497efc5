#!/usr/bin/env python3
"""Times the device backup scan against du on one backup of 100,000 entries.

    bench/backup_bench.py [--repeat N] [--build FOLDER]

Builds sorvane_backup_bench (Release, -DSORVANE_BUILD_BENCH=ON) in
build/bench unless --build names a build folder that has it, makes once a
home under that build folder whose backup folder holds one finished backup
of 100,000 entries (the backup folder, its four files, 256 two-digit
folders and the files in them), warms the cache, then runs N times (default
5), alternating, `sorvane_backup_bench scan` (its own "milliseconds", the
wall time of scan()) and `du -s -B1` of the backup folder. Prints the
medians and the ratio scan / du (at most 3 is the goal) and checks that the
scan listed the backup without issues.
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
program = os.path.join(build, "bench", "sorvane_backup_bench")
ensure_built(root, build, program, "sorvane_backup_bench")

home = os.path.join(build, "backup-bench", "home")
backups = os.path.join(home, "Library", "Application Support", "MobileSync", "Backup")
backup = os.path.join(backups, "00008110-001A2B3C4D5E6F70")
entries = 100_000
done = os.path.join(build, "backup-bench", "made")
if not os.path.exists(done):
    os.makedirs(backup, exist_ok=True)
    for name in ("Manifest.plist", "Info.plist", "Manifest.db"):
        with open(os.path.join(backup, name), "wb") as f:
            f.write(b"x" * 512)
    with open(os.path.join(backup, "Status.plist"), "wb") as f:
        f.write(b'<plist version="1.0"><dict><key>SnapshotState</key><string>finished</string></dict></plist>')
    files = entries - 1 - 4 - 256
    for i in range(files):
        folder = os.path.join(backup, "%02x" % (i % 256))
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "%040x" % (i * 2654435761)), "wb") as f:
            f.write(b"d" * (i % 7 * 100))
    open(done, "w").close()

env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(build, "backup-bench", "config"),
           SORVANE_SYSTEM_ROOT=os.path.join(build, "backup-bench", "system"))


def scan():
    out = subprocess.run([program, "scan"], env=env, check=True, capture_output=True, text=True).stdout
    return json.loads(out)


def du():
    start = time.perf_counter()
    subprocess.run(["du", "-s", "-B1", backups], check=True, capture_output=True)
    return (time.perf_counter() - start) * 1000


first = scan()
du()
scans, dus = [], []
for _ in range(args.repeat):
    result = scan()
    scans.append(result["milliseconds"])
    dus.append(du())
ok = len(result["backups"]) == 1 and not result["issues"]
summary = {"entries": entries, "scanMilliseconds": statistics.median(scans), "duMilliseconds": statistics.median(dus)}
summary["ratio"] = summary["scanMilliseconds"] / summary["duMilliseconds"]
summary["listed"] = ok
print(json.dumps(summary))
sys.exit(0 if ok else 1)
