#!/usr/bin/env python3
"""Times the orphan search against find | grep on the same folders.

    bench/orphans_bench.py [--repeat N] [--build FOLDER]

Makes (once) a seeded tree under the build folder: 400 installed
applications under <root>/system/Applications and 20,000 entries spread over
the 22 folders of the reverse-search catalog, half of them named after an
installed application. Runs sorvane_orphans_bench --repeat N with HOME,
SORVANE_SYSTEM_ROOT and XDG_CONFIG_HOME pointed at the tree, then
`find <the 22 folders> -mindepth 1 -maxdepth 1 -printf '%f\\n' | grep -F -i -v
-f <installed names and identifiers>` N times under LC_ALL=C (grep -i is many
times slower in a UTF-8 locale), after one warm-up run each, and prints both
medians and their ratio.
"""
import argparse
import json
import os
import random
import statistics
import subprocess
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--repeat", type=int, default=15)
parser.add_argument("--build", default=os.path.join(root, "build", "test"))
args = parser.parse_args()

build = os.path.abspath(args.build)
tree = os.path.join(build, "orphans-bench")
home = os.path.join(tree, "home")
system = os.path.join(tree, "system")
config = os.path.join(tree, "config")
home_folders = ["Application Scripts", "Application Support", "Application Support/Caches",
                "Application Support/com.apple.sharedfilelist/com.apple.LSSharedFileList.ApplicationRecentDocuments",
                "Containers", "Caches", "HTTPStorages", "Internet Plug-Ins", "LaunchAgents", "Logs", "Preferences",
                "PreferencePanes", "Preferences/ByHost", "Saved Application State", "WebKit"]
system_folders = ["Users/Shared/Library/Application Support", "Library/Application Support",
                  "Library/Application Support/CrashReporter", "Library/Internet Plug-Ins", "Library/LaunchAgents",
                  "Library/LaunchDaemons", "Library/PrivilegedHelperTools"]
folders = [os.path.join(home, "Library", f) for f in home_folders] + [os.path.join(system, f) for f in system_folders]

rng = random.Random(7)
words = ["alpha", "bravo", "cobalt", "delta", "ember", "fjord", "garnet", "harbor", "indigo", "juniper", "kestrel",
         "lumen", "meadow", "nimbus", "onyx", "pylon", "quartz", "raven", "sable", "tundra"]
apps = []
for i in range(400):
    name = "%s %s %d" % (rng.choice(words).title(), rng.choice(words).title(), i)
    ident = "com.vendor%d.%s" % (i, name.lower().replace(" ", ""))
    apps.append((name, ident))

if not os.path.isdir(tree):
    for name, ident in apps:
        contents = os.path.join(system, "Applications", name + ".app", "Contents")
        os.makedirs(contents)
        with open(os.path.join(contents, "Info.plist"), "w") as f:
            f.write('<?xml version="1.0"?><plist version="1.0"><dict><key>CFBundleIdentifier</key><string>%s'
                    '</string><key>CFBundleName</key><string>%s</string></dict></plist>' % (ident, name))
    for f in folders:
        os.makedirs(f, exist_ok=True)
    for n in range(20000):
        folder = folders[n % len(folders)]
        if n % 2:
            name, ident = rng.choice(apps)
            entry = rng.choice([ident, ident + ".plist", name, ident + ".savedState"]) + ".%d" % n
        else:
            entry = "org.leftover%d.%s" % (n, rng.choice(words))
        open(os.path.join(folder, entry), "w").close()
    os.makedirs(config, exist_ok=True)

env = dict(os.environ, HOME=home, SORVANE_SYSTEM_ROOT=system, XDG_CONFIG_HOME=config, TMPDIR="")
program = os.path.join(build, "bench", "sorvane_orphans_bench")
subprocess.run([program], env=env, check=True, stdout=subprocess.DEVNULL)
summary = json.loads(subprocess.run([program, "--repeat", str(args.repeat)], env=env, check=True,
                                    capture_output=True, text=True).stdout)
patterns = os.path.join(tree, "patterns.txt")
with open(patterns, "w") as f:
    for item in summary["installed"]:
        f.write(item["name"] + "\n" + item["identifier"] + "\n")
existing = [f for f in folders if os.path.isdir(f)]
command = "find %s -mindepth 1 -maxdepth 1 -printf '%%f\\n' | grep -F -i -v -f '%s' > /dev/null" % (
    " ".join("'%s'" % f for f in existing), patterns)
peer_environment = dict(os.environ, LC_ALL="C")
subprocess.run(command, shell=True, env=peer_environment)
times = []
for _ in range(args.repeat):
    start = time.perf_counter()
    subprocess.run(command, shell=True, env=peer_environment)
    times.append(time.perf_counter() - start)
peer = statistics.median(times)
print(json.dumps({"installed": len(summary["installed"]), "orphans": len(summary["orphans"]),
                  "search_median_seconds": summary["median_seconds"], "find_grep_median_seconds": peer,
                  "ratio": summary["median_seconds"] / peer}))
