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


def generated_tree(programs, folder, files, folders):
    """Makes `folder` with sorvane_tree_generator (`files` files in `folders`
    folders) unless an earlier run finished it ("<folder>.done")."""
    if os.path.exists(folder + ".done"):
        return
    subprocess.run(["rm", "-rf", folder], check=True)
    subprocess.run([os.path.join(programs, "sorvane_tree_generator"), folder, "--files", str(files),
                    "--folders", str(folders)], check=True, stdout=sys.stderr)
    open(folder + ".done", "w").close()
