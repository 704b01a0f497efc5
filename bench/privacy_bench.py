#!/usr/bin/env python3
"""Checks the privacy driver against an outside reading and times its scan
against GNU du on the same candidate paths.

    bench/privacy_bench.py [--repeat N] [--build FOLDER]

Builds sorvane_privacy_bench (Release, -DSORVANE_BUILD_BENCH=ON) in
build/bench unless --build names a build folder that has it.

1. Check: makes a small home under the build folder (Safari, Chrome with two
   profiles and a "System Profile", Firefox, a link into "Mobile Documents",
   shell history, saved window state), runs the driver with an --exclude, an
   --exclude-before-clear and --clear, and compares every item, size and
   outcome with what this script reads itself: allocated bytes (st_blocks x
   512) of regular files not starting with ".", links counted as themselves;
   moved paths must be in the home's .Trash, protected ones in place, the
   freed bytes the sizes of the moved paths.
2. Speed: makes once a warm home of about 150,000 cache files, then runs the
   driver (one scan run) and `du -s -B1` over the same existing candidate
   paths alternately, N times each after a warm-up, and prints both medians
   and their ratio (driver / du; at most 0.8 is the goal). The driver is
   timed as a whole process.
"""
import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

from benchbuild import ensure_built

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--repeat", type=int, default=11)
parser.add_argument("--build", default=os.path.join(root, "build", "bench"))
args = parser.parse_args()

build = os.path.abspath(args.build)
driver = os.path.join(build, "bench", "sorvane_privacy_bench")
ensure_built(root, build, driver, "sorvane_privacy_bench")


def write(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"x" * size)


def allocated(path):
    """Bytes on disk as the program counts them, read without it."""
    st = os.lstat(path)
    if not os.path.isdir(path) or os.path.islink(path):
        return st.st_blocks * 512
    total = 0
    for folder, dirs, files in os.walk(path):
        dirs[:] = [d for d in dirs if not d.startswith(".") and not os.path.islink(os.path.join(folder, d))]
        for name in files:
            if name.startswith("."):
                continue
            full = os.path.join(folder, name)
            info = os.lstat(full)
            if os.path.isfile(full) and not os.path.islink(full):
                total += info.st_blocks * 512
    return total


def run_driver(home, *options):
    out = subprocess.run([driver, home, *options], check=True, capture_output=True, text=True).stdout
    return json.loads(out)


failures = []


def expect(condition, text):
    if not condition:
        failures.append(text)


# ---- 1. check on a small home ----
home = os.path.join(build, "privacy-check-home")
shutil.rmtree(home, ignore_errors=True)
lib = os.path.join(home, "Library")
chrome = os.path.join(lib, "Application Support", "Google", "Chrome")
firefox = os.path.join(lib, "Application Support", "Firefox", "Profiles", "abc.default")
write(os.path.join(lib, "Caches", "com.apple.Safari", "Cache.db"), 70_000)
write(os.path.join(lib, "Caches", "com.apple.Safari", ".hidden"), 90_000)
write(os.path.join(lib, "Safari", "History.db"), 30_000)
write(os.path.join(lib, "Safari", "Downloads.plist"), 900)
write(os.path.join(chrome, "Default", "Cache", "data_0"), 40_000)
write(os.path.join(chrome, "Default", "Cookies"), 12_000)
write(os.path.join(chrome, "Profile 2", "Network", "Cookies"), 8_000)
write(os.path.join(chrome, "Profile 2", "History"), 22_000)
write(os.path.join(chrome, "System Profile", "Cookies"), 5_000)
write(os.path.join(lib, "Caches", "Google", "Chrome", "extra"), 16_000)
write(os.path.join(firefox, "cache2", "entries", "a"), 33_000)
write(os.path.join(firefox, "cookies.sqlite"), 6_000)
write(os.path.join(firefox, "sessionstore-backups", "recovery.jsonlz4"), 3_000)
cloud = os.path.join(lib, "Mobile Documents", "com~example~app", "Arc")
write(os.path.join(cloud, "Cache", "x"), 1_000)
os.makedirs(os.path.join(lib, "Application Support", "Arc"), exist_ok=True)
os.symlink(cloud, os.path.join(lib, "Application Support", "Arc", "User Data"))
write(os.path.join(cloud, "Default", "History"), 1_000)
write(os.path.join(home, ".zsh_history"), 2_000)
write(os.path.join(home, ".bash_history"), 1_500)
write(os.path.join(lib, "Saved Application State", "com.example.App.savedState", "data.data"), 9_000)

excluded = os.path.join(lib, "Safari", "Downloads.plist")
later = os.path.join(chrome, "Profile 2")
# A scan alone first, read against the files before anything moves.
report = run_driver(home, "--exclude", excluded)

expected_browser = [
    ("safari", "caches", [os.path.join(lib, "Caches", "com.apple.Safari")]),
    ("safari", "history", [os.path.join(lib, "Safari", "History.db")]),
    ("chrome", "caches", [os.path.join(lib, "Caches", "Google", "Chrome"), os.path.join(chrome, "Default", "Cache")]),
    ("chrome", "cookies", [os.path.join(chrome, "Default", "Cookies"), os.path.join(chrome, "Profile 2", "Network", "Cookies")]),
    ("chrome", "history", [os.path.join(chrome, "Profile 2", "History")]),
    ("firefox", "caches", [os.path.join(firefox, "cache2")]),
    ("firefox", "cookies", [os.path.join(firefox, "cookies.sqlite")]),
    ("firefox", "sessions", [os.path.join(firefox, "sessionstore-backups")]),
]
got = [(i["browser"], i["kind"], i["paths"]) for i in report["browser"]]
expect(got == expected_browser, f"browser items differ:\n{got}\n{expected_browser}")
sizes_before = {}
for item in report["browser"]:
    # Profile folders listed in a different order give the same set of paths.
    sizes_before.update({p: allocated(p) for p in item["paths"]})
    expect(item["size"] == sum(allocated(p) for p in item["paths"]),
           f"size of {item['browser']}/{item['kind']}: {item['size']}")
    expect(item["logsOut"] == (item["kind"] in ("cookies", "sessions")), "logsOut")
    expect(item["isSelected"] is False, "isSelected")
kinds = [i["kind"] for i in report["system"]]
expect(kinds == ["quickLookCache", "savedAppState", "shellHistory", "clipboard"], f"system kinds {kinds}")
system_sizes = {}
for item in report["system"]:
    expect(item["size"] == sum(allocated(p) for p in item["paths"]), f"size of {item['kind']}")
    system_sizes[item["kind"]] = sum(allocated(p) for p in item["paths"])
expect(report["system"][-1]["formattedSize"] == "\u2014", "clipboard formatted size")
expect(report["system"][0]["paths"] == [] and report["system"][0]["size"] == 0, "thumbnail cache without folder")

cleared = run_driver(home, "--exclude", excluded, "--exclude-before-clear", later, "--clear")
expect([(i["browser"], i["kind"], i["paths"]) for i in cleared["browser"]] == got, "the clearing run scanned alike")
expect([i["size"] for i in cleared["browser"]] == [i["size"] for i in report["browser"]], "sizes alike")
report = cleared
clear = report["browserClear"]
protected = [os.path.join(chrome, "Profile 2", "Network", "Cookies"), os.path.join(chrome, "Profile 2", "History")]
everything = [p for _, _, paths in expected_browser for p in paths]
expect(clear["protectedURLs"] == protected, f"protected {clear['protectedURLs']}")
expect(clear["clearedURLs"] == [p for p in everything if p not in protected], "cleared")
expect(clear["failedURLs"] == [], "failed")
expect(clear["freedBytes"] == sum(sizes_before[p] for p in clear["clearedURLs"]), "freed bytes")
trash = os.path.join(home, ".Trash")
for path in clear["clearedURLs"]:
    expect(not os.path.lexists(path), f"still in place: {path}")
for path in protected:
    expect(os.path.exists(path), f"moved although protected: {path}")
expect(os.path.exists(os.path.join(lib, "Safari", "Downloads.plist")), "excluded file moved")
expect(os.path.exists(os.path.join(cloud, "Default", "History")), "provider file moved")
expect(len(os.listdir(trash)) >= 9, "items in the Trash")
sclear = report["systemClear"]
ids = [i["id"] for i in report["system"]]
expect(sclear["clearedIDs"] == ids[1:], f"system cleared {sclear}")
expect(sclear["failedIDs"] == [ids[0]], "thumbnail reset fails without qlmanage")
expect(sclear["freedBytes"] == system_sizes["savedAppState"] + system_sizes["shellHistory"], "system freed bytes")
expect(not os.path.exists(os.path.join(home, ".zsh_history")), "shell history moved")

print("check:", "ok" if not failures else "FAILED")
for failure in failures:
    print("  ", failure)

# ---- 2. speed on a warm home of about 150,000 cache files ----
big = os.path.join(build, "privacy-speed-home")
if not os.path.exists(big + ".done"):
    shutil.rmtree(big, ignore_errors=True)
    rng = random.Random(30)
    lib = os.path.join(big, "Library")
    roots = [
        (os.path.join(lib, "Application Support", "Google", "Chrome", "Default", "Cache", "Cache_Data"), 40_000),
        (os.path.join(lib, "Application Support", "Google", "Chrome", "Profile 1", "Code Cache", "js"), 20_000),
        (os.path.join(lib, "Application Support", "Microsoft Edge", "Default", "Service Worker", "CacheStorage"), 15_000),
        (os.path.join(lib, "Application Support", "BraveSoftware", "Brave-Browser", "Default", "GPUCache"), 5_000),
        (os.path.join(lib, "Caches", "Google", "Chrome", "Default", "Cache"), 20_000),
        (os.path.join(lib, "Application Support", "Firefox", "Profiles", "x.default", "cache2", "entries"), 25_000),
        (os.path.join(lib, "Caches", "com.apple.Safari", "WebKitCache"), 25_000),
    ]
    for folder, count in roots:
        for n in range(count):
            sub = os.path.join(folder, f"{n // 500:03x}")
            if n % 500 == 0:
                os.makedirs(sub, exist_ok=True)
            with open(os.path.join(sub, f"f_{n:06x}"), "wb") as f:
                f.write(b"c" * rng.randint(200, 9000))
    write(os.path.join(lib, "Application Support", "Google", "Chrome", "Default", "Cookies"), 20_000)
    write(os.path.join(lib, "Safari", "History.db"), 40_000)
    write(os.path.join(big, ".zsh_history"), 4_000)
    open(big + ".done", "w").close()

first = run_driver(big)
paths = [p for item in first["browser"] + first["system"] for p in item["paths"]]
files = sum(len(fs) for p in paths if os.path.isdir(p) for _, _, fs in os.walk(p))


def time_driver():
    start = time.perf_counter()
    subprocess.run([driver, big], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def time_du():
    start = time.perf_counter()
    subprocess.run(["du", "-s", "-B1", *paths], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


time_driver(), time_du()  # warm
driver_seconds, du_seconds = [], []
for _ in range(args.repeat):
    driver_seconds.append(time_driver())
    du_seconds.append(time_du())
d, u = statistics.median(driver_seconds), statistics.median(du_seconds)
print(f"candidate paths: {len(paths)}, files below them: {files}, runs: {args.repeat}")
print(f"driver median (whole process): {d:.4f} s, its own scan: {first['scanSeconds']:.4f} s")
print(f"du -s -B1 median:              {u:.4f} s")
print(f"ratio driver/du: {d / u:.2f} (goal: at most 0.80)")
sys.exit(1 if failures else 0)
