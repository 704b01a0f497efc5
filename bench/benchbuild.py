"""Builds the bench drivers a script needs when they are not there yet."""
import os
import subprocess
import sys


def ensure_built(root, build, program, *targets):
    """Configures `build` (Release, benchmarks on, tests off) and builds
    `targets` unless `program` already exists; cmake's output goes to
    standard error, so a script's own output stays as it is."""
    if os.path.exists(program):
        return
    subprocess.run(["cmake", "-S", root, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DSORVANE_BUILD_TESTS=OFF", "-DSORVANE_BUILD_BENCH=ON"], check=True, stdout=sys.stderr)
    subprocess.run(["cmake", "--build", build, "--target", *targets], check=True, stdout=sys.stderr)
