#!/usr/bin/env python3
"""Times talvenor's file census against a find pipeline on the same tree.

Generates a board of AREAS areas x N files (sparse files; 8.3 and long
names; several extensions) once, then runs, alternating and with warm
caches:

  talvenor with FILESPECS *.ZIP                 (1 pattern)
  talvenor with 30 patterns                     (one listing per area still)
  find DIRS -maxdepth 1 -type f -printf '%s\\n' | awk '{s+=$1} END {print NR, s}'

and prints the median wall time of each, the ratio of talvenor with 30
patterns to the find pipeline, and each program's peak resident memory.

  bench/census_bench.py --talvenor build/talvenor --make-filecfg build/make_filecfg
      [--files 10000] [--areas 200] [--runs 7] [--dir /tmp/talvenor-bench]
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import time

EXTENSIONS = ["ZIP", "zip", "ARC", "LZH", "EXE", "TXT", "gif", "jpeg"]
THIRTY = ("*.ZIP *.ARC *.LZH *.EXE *.TXT *.GIF *.JPG *.PAK *.ZOO *.ARJ *.RAR *.DOC "
          "*.COM *.BAT *.PCX *.MOD *.S3M *.WAV *.MID *.DAT A*.* B*.* C*.* FILE????.* "
          "*.TAR.GZ *.BIN *.IMG *.ISO *.HTM *.JPE").split()
assert len(THIRTY) == 30


def generate(root, areas, files, make_filecfg):
    stamp = os.path.join(root, "done-%d-%d" % (areas, files))
    if os.path.exists(stamp):
        return
    subprocess.run(["rm", "-rf", root], check=True)
    os.makedirs(root)
    lines = []
    for a in range(1, areas + 1):
        d = os.path.join(root, "c", "files", "area%03d" % a)
        os.makedirs(d)
        lines.append("Area number %d | C:\\FILES\\AREA%03d" % (a, a))
        for i in range(files):
            ext = EXTENSIONS[i % len(EXTENSIONS)]
            name = ("F%07d.%s" % (i, ext)) if i % 3 else ("Long file name %d.%s" % (i, ext))
            fd = os.open(os.path.join(d, name), os.O_CREAT | os.O_WRONLY, 0o644)
            os.ftruncate(fd, 1000 + (i * 7919) % 500000)
            os.close(fd)
    with open(os.path.join(root, "areas.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    os.makedirs(os.path.join(root, "one"))
    os.makedirs(os.path.join(root, "thirty"))
    subprocess.run([make_filecfg, os.path.join(root, "areas.txt"),
                    os.path.join(root, "FILECFG.DAT")], check=True)
    for name, specs in (("one", ["*.ZIP"]), ("thirty", THIRTY)):
        with open(os.path.join(root, name, "TALVENOR.CTL"), "w") as f:
            f.write("PATH OUT\nFILESPECS " + " ".join(specs) + "\n")
    open(stamp, "w").close()


def timed(argv, cwd, env, shell=False):
    """Wall time and peak RSS (KiB) of one run. GNU time reports the peak of
    the program itself (for the pipeline: of its largest process)."""
    if shell:
        argv = ["/bin/sh", "-c", argv]
    report = os.path.join(cwd, ".rss")
    start = time.perf_counter()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv, cwd=cwd, env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit("benchmark command failed: %s" % argv)
    with open(report) as f:
        return elapsed, int(f.read().split()[-1])


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--talvenor", required=True)
    p.add_argument("--make-filecfg", required=True)
    p.add_argument("--files", type=int, default=10000)
    p.add_argument("--areas", type=int, default=200)
    p.add_argument("--runs", type=int, default=7)
    p.add_argument("--dir", default="/tmp/talvenor-bench")
    o = p.parse_args()
    talvenor = os.path.abspath(o.talvenor)
    root = os.path.abspath(o.dir)

    t0 = time.perf_counter()
    generate(root, o.areas, o.files, os.path.abspath(o.make_filecfg))
    print("tree: %d areas x %d files in %s (ready in %.1f s)" %
          (o.areas, o.files, root, time.perf_counter() - t0))

    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC",
           "QUICK": root, "TALVENOR_DRIVE_C": os.path.join(root, "c")}
    dirs = " ".join(os.path.join(root, "c", "files", "area%03d" % a)
                    for a in range(1, o.areas + 1))
    find = "find %s -maxdepth 1 -type f -printf '%%s\\n' | awk '{s+=$1} END {print NR, s}'" % dirs
    commands = {
        "talvenor, 1 pattern": ([talvenor], os.path.join(root, "one"), False),
        "talvenor, 30 patterns": ([talvenor], os.path.join(root, "thirty"), False),
        "find | awk, 1 pass": (find, root, True),
    }
    times = {k: [] for k in commands}
    rss = {k: 0 for k in commands}
    for k, (argv, cwd, shell) in commands.items():  # warm the caches
        timed(argv, cwd, env, shell)
    for _ in range(o.runs):
        for k, (argv, cwd, shell) in commands.items():
            t, m = timed(argv, cwd, env, shell)
            times[k].append(t)
            rss[k] = max(rss[k], m)

    print("cores: %d, date: %s, runs: %d" % (os.cpu_count(), time.strftime("%Y-%m-%d"), o.runs))
    for k in commands:
        print("%-24s median %8.3f s   peak RSS %7d KiB" % (k, statistics.median(times[k]), rss[k]))
    ratio = statistics.median(times["talvenor, 30 patterns"]) / statistics.median(
        times["find | awk, 1 pass"])
    print("ratio talvenor (30 patterns) / find pipeline: %.2f" % ratio)


if __name__ == "__main__":
    main()
