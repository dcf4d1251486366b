#!/usr/bin/env python3
"""Times the look-ups of a QUICK path in a big folder, the work a root run
does before it becomes the board's user, for one build or two side by side.

  python3 bench/lookup_bench.py --talvenor build/talvenor \\
      [--before OLD/talvenor] [--markdown bench/results-DATE-lookups.md]

Rounds (each a whole `talvenor --check` run, its median over --rounds):
  one stem   QUICK=C:\\BIG\\LONGFI~1 over a folder of N entries of one stem
             (longfilename00001.txt, ...): DOSBox's names of all N are made
  dot steps  QUICK=C:\\BIG\\x\\..\\x\\.. with S steps over a folder of N
             entries (the folder is x and QUICK is upper-cased, so each step is
             a case look-up)
A run that takes longer than --limit seconds is stopped and shown as such.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import time


def make_folder(path, n, name):
    if os.path.isdir(path) and len(os.listdir(path)) >= n:
        return
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    for i in range(n):
        os.close(os.open(os.path.join(path, name % i), os.O_CREAT | os.O_WRONLY))


def run(argv, cwd, env, limit):
    """Wall time of one run and its peak RSS in KiB (GNU time's, so that
    the forked Python's pages do not count); None on timeout."""
    report = os.path.join(cwd, "time.out")
    start = time.perf_counter()
    try:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv, cwd=cwd, env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=limit)
    except subprocess.TimeoutExpired:
        return None, None
    took = time.perf_counter() - start
    with open(report) as f:
        return took, int(f.read().split()[-1])


def median_run(argv, cwd, env, rounds, limit):
    times = []
    rss = None
    for _ in range(rounds):
        t, r = run(argv, cwd, env, limit)
        if t is None:
            return None, None
        times.append(t)
        rss = r
    return statistics.median(times), rss


def shown(t, limit):
    return "stopped at %d s" % limit if t is None else "%.2f s" % t


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--talvenor", required=True)
    p.add_argument("--before", help="an earlier build, run beside --talvenor")
    p.add_argument("--dir", default="/tmp/talvenor-lookup-bench")
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--limit", type=int, default=300)
    p.add_argument("--stems", default="5000,10000,20000,40000")
    p.add_argument("--steps", default="2000:50000")
    p.add_argument("--markdown")
    o = p.parse_args()
    builds = [("after", os.path.abspath(o.talvenor))]
    if o.before:
        builds.insert(0, ("before", os.path.abspath(o.before)))
    env = {"PATH": "/usr/bin:/bin", "TZ": "UTC", "HOME": "/tmp"}
    os.makedirs(o.dir, exist_ok=True)
    lines = ["date: %s; cores: %d; %d rounds (median); `talvenor --check`, one run at a time"
             % (time.strftime("%Y-%m-%d"), len(os.sched_getaffinity(0)), o.rounds), ""]
    head = "| " + " | ".join(name for name, _ in builds)
    lines += ["### one stem: QUICK=C:\\BIG\\LONGFI~1 over N long names of one stem", "",
              "| N " + head + " | peak RSS (after) |",
              "|---" * (len(builds) + 2) + "|"]
    for n in [int(x) for x in o.stems.split(",")]:
        root = os.path.join(o.dir, "stem-%d" % n)
        make_folder(os.path.join(root, "c", "BIG"), n, "longfilename%05d.txt")
        board = dict(env, TALVENOR_DRIVE_C=os.path.join(root, "c"), QUICK="C:\\BIG\\LONGFI~1")
        row = "| %s " % format(n, ",")
        rss = None
        for _, binary in builds:
            t, rss = median_run([binary, "--check"], root, board, o.rounds, o.limit)
            row += "| %s " % shown(t, o.limit)
        lines.append(row + "| %s KiB |" % (format(rss, ",") if rss else "-"))
        print(lines[-1], flush=True)
    lines += ["", "### dot steps: QUICK=C:\\BIG\\x\\..\\x\\.. (S steps) over N entries", "",
              "| S | N " + head + " | peak RSS (after) |",
              "|---" * (len(builds) + 3) + "|"]
    for pair in o.steps.split(","):
        steps, n = (int(x) for x in pair.split(":"))
        root = os.path.join(o.dir, "steps-%d" % n)
        make_folder(os.path.join(root, "c", "BIG"), n, "f%07d")
        os.makedirs(os.path.join(root, "c", "BIG", "x"), exist_ok=True)  # QUICK is upper-cased
        quick = "C:\\BIG" + "\\x\\.." * steps + "\\x"
        board = dict(env, TALVENOR_DRIVE_C=os.path.join(root, "c"), QUICK=quick)
        row = "| %s | %s " % (format(steps, ","), format(n, ","))
        rss = None
        for _, binary in builds:
            t, rss = median_run([binary, "--check"], root, board, o.rounds, o.limit)
            row += "| %s " % shown(t, o.limit)
        lines.append(row + "| %s KiB |" % (format(rss, ",") if rss else "-"))
        print(lines[-1], flush=True)
    if o.markdown:
        with open(o.markdown, "w") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
