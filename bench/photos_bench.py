#!/usr/bin/env python3
"""Times the similar-photo finder against vipsthumbnail and findimagedupes.

    bench/photos_bench.py [--repeat N] [--build FOLDER] [--threads N]

Builds sorvane_photos_bench (Release, -DSORVANE_BUILD_BENCH=ON) in build/bench
unless --build names a build folder that has it, makes once (with `vips`,
from libvips-tools) a tree of 10,000 entries under that build folder:
48 albums of 10 photos of 3000 x 2000 (each album one picture saved at
several JPEG qualities, every fifth photo a PNG) among 9,520 small other
files, warms the cache, then runs N times (default 5), alternating:
the finder on the tree beside `vipsthumbnail -s 256` over the same photos,
and the finder on one album beside `findimagedupes` on it. Prints the
medians and the ratios (goals: at most 0.4 and at most 0.1).
"""
import argparse
import glob
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

from benchbuild import ensure_built

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
parser = argparse.ArgumentParser()
parser.add_argument("--repeat", type=int, default=5)
parser.add_argument("--build", default=os.path.join(root, "build", "bench"))
parser.add_argument("--threads", type=int, default=4)
args = parser.parse_args()

build = os.path.abspath(args.build)
bench = os.path.join(build, "bench", "sorvane_photos_bench")
ensure_built(root, build, bench, "sorvane_photos_bench")
for tool in ("vips", "vipsthumbnail", "findimagedupes"):
    if not shutil.which(tool):
        sys.exit(f"{tool} is missing: apt-get install libvips-tools findimagedupes")

tree = os.path.join(build, "photos-tree")
scratch = os.path.join(build, "photos-scratch")
done = os.path.join(tree, ".complete")
if not os.path.exists(done):
    shutil.rmtree(tree, ignore_errors=True)
    os.makedirs(scratch, exist_ok=True)
    print("making the photo tree ...", file=sys.stderr)
    for album in range(48):
        folder = os.path.join(tree, f"album {album + 1}")
        os.makedirs(folder)
        small = os.path.join(scratch, "small.v")
        big = os.path.join(scratch, "big.v")
        subprocess.run(["vips", "gaussnoise", small, "30", "20", "--sigma", "60", "--mean", "128"], check=True)
        subprocess.run(["vips", "resize", small, big, "100", "--kernel", "linear"], check=True)
        for photo in range(10):
            name = os.path.join(folder, f"IMG_{album * 10 + photo + 1:04d}")
            if photo % 5 == 4:
                subprocess.run(["vips", "pngsave", big, name + ".png", "--compression", "1"], check=True)
            else:
                subprocess.run(["vips", "jpegsave", big, name + ".jpg", "--Q", str(70 + photo * 3)], check=True)
    # 48 albums and their 480 photos, "documents", 94 folders of notes and
    # 9,377 notes: 10,000 entries.
    for i in range(9377):
        folder = os.path.join(tree, "documents", f"folder {i // 100}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"note {i}.txt"), "w") as f:
            f.write("x")
    open(done, "w").close()

photos = sorted(glob.glob(os.path.join(tree, "album *", "IMG_*")))
album = os.path.join(tree, "album 1")
album_photos = sorted(glob.glob(os.path.join(album, "IMG_*")))
thumbs = os.path.join(scratch, "thumbs")
os.makedirs(thumbs, exist_ok=True)


def timed(command):
    start = time.perf_counter()
    completed = subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return time.perf_counter() - start, completed.stdout


def finder(folder):
    seconds, output = timed([bench, folder, "--threads", str(args.threads)])
    return seconds, json.loads(output)


# Warm the cache and check the figures once.
_, figures = finder(tree)
subprocess.run(["cat"] + photos, stdout=subprocess.DEVNULL, check=True)
print(json.dumps({k: figures[k] for k in ("entriesVisited", "candidatesFound", "photosAnalyzed", "skippedItems",
                                          "photoLimitReached", "entryLimitReached")}
                 | {"groups": len(figures["groups"])}), file=sys.stderr)

times = {"finder": [], "vipsthumbnail": [], "finder album": [], "findimagedupes": []}
for _ in range(args.repeat):
    times["finder"].append(finder(tree)[0])
    times["vipsthumbnail"].append(timed(["vipsthumbnail", "-s", "256", "-o", os.path.join(thumbs, "%s.jpg")]
                                        + photos)[0])
    times["finder album"].append(finder(album)[0])
    times["findimagedupes"].append(timed(["findimagedupes", "-q", "-t", "90%"] + album_photos)[0])

medians = {name: statistics.median(values) for name, values in times.items()}
report = {
    "medians": medians,
    "finder / vipsthumbnail": medians["finder"] / medians["vipsthumbnail"],
    "album finder / findimagedupes": medians["finder album"] / medians["findimagedupes"],
}
print(json.dumps(report, indent=2))
