#!/usr/bin/env python3
"""Times two builds of talvenor side by side on one kind of storage, in
alternating pairs, and counts the threads each run starts.

  sudo taskset -c 6-14 python3 bench/pair_bench.py \\
      --before OLD/talvenor --after build-release/talvenor \\
      --make-filecfg build-release/make_filecfg \\
      --storage share --latency-fs build-release/latency_fs --latency 1000 \\
      --areas 200 --files 200 --jobs default,64 --rounds 7 \\
      --markdown bench/results-DATE-NAME.md

Storage (--storage), each on a board of --areas x --files made once in --dir
by census_bench.py's generator:
  warm   the machine's own file system, after one untimed run of each
  cold   an ext4 image on a direct-I/O loop device, unmounted and mounted
         again before every single run (census_bench.py --cold's image)
  share  bench/latency_fs waiting --latency µs in every call;
         --serial-lookups for libfuse 3.14's one lookup per folder at a time
  sshfs  sshfs to an sshd of its own on 127.0.0.1 (--sshfs-cache yes|no)

Every round runs each --jobs value once per build, the two builds one after
the other, the one that goes first swapped every round (before, after; after,
before; ...), so both meet the same load. Prints and appends to --markdown
one row per --jobs value: the medians of the wall time, their ratio, the
median of the paired ratios, the medians of the processor time (user +
system, all threads; on a loaded machine the run's own work, apart from its
waits for a processor) and their ratio, and the threads each build's run starts (the kernel's
task:task_newtask events in one more run under `perf stat`, which, unlike
strace, does not slow the calls the run times), with the load average before
and after.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import census_bench  # noqa: E402  (the board generator, the image, the mounts)


def argv_for(build, jobs):
    return [build, "--quiet"] + ([] if jobs == "default" else ["--jobs=" + jobs])


def run_timed(argv, cwd, env):
    """Wall time and processor time (user + system, every thread) of one run;
    on a loaded machine the processor time shows the run's own work apart
    from the time it waited for a processor."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit("benchmark command failed: %s" % " ".join(argv))
    return elapsed, usage.ru_utime + usage.ru_stime


def thread_starts(argv, cwd, env):
    """Threads and processes started by one run, counted by the kernel."""
    out = subprocess.run(["perf", "stat", "-x,", "-e", "task:task_newtask", "--"] + argv,
                         cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True, check=True).stderr
    for line in out.splitlines():
        if "task:task_newtask" in line:
            return int(line.split(",")[0])
    sys.exit("perf stat gave no task:task_newtask count:\n" + out)


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--before", required=True)
    p.add_argument("--after", required=True)
    p.add_argument("--make-filecfg", required=True)
    p.add_argument("--storage", choices=["warm", "cold", "share", "sshfs"], required=True)
    p.add_argument("--areas", type=int, default=200)
    p.add_argument("--files", type=int, default=1000)
    p.add_argument("--jobs", default="default,1", help="comma-separated: default or a number")
    p.add_argument("--rounds", type=int, default=7)
    p.add_argument("--dir", default="/tmp/talvenor-bench")
    p.add_argument("--latency-fs")
    p.add_argument("--latency", type=int, default=1000, help="µs a call (share)")
    p.add_argument("--serial-lookups", action="store_true")
    p.add_argument("--sshfs-cache", choices=["yes", "no"], default="no")
    p.add_argument("--markdown", help="append the rows to this file")
    o = p.parse_args()
    builds = {"before": os.path.abspath(o.before), "after": os.path.abspath(o.after)}
    make_filecfg = os.path.abspath(o.make_filecfg)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "HOME": "/tmp"}
    os.makedirs(o.dir, exist_ok=True)
    root = os.path.join(o.dir, "%s-%d-%d" % ("cold" if o.storage == "cold" else "tree",
                                              o.areas, o.files))
    image = share = None
    reset = None
    if o.storage == "cold":
        image = census_bench.ColdImage(root + ".img", root, inodes=o.areas * o.files + 100000,
                                       size=max(1 << 30, o.areas * o.files * 4096))
        reset = image.remount
    t0 = time.perf_counter()
    census_bench.generate(root, o.areas, o.files, make_filecfg)
    print("board %d x %d ready in %.1f s" % (o.areas, o.files, time.perf_counter() - t0))
    seen = root
    try:
        if o.storage == "share":
            share = census_bench.Share(o.latency_fs, root, os.path.join(o.dir, "pair-mount"),
                                       o.latency, o.serial_lookups)
            seen = share.mount
        elif o.storage == "sshfs":
            share = census_bench.Sshfs(root, os.path.join(o.dir, "pair-mount"),
                                       os.path.join(o.dir, "sshd"), o.sshfs_cache == "yes")
            seen = share.mount
        # The bulletins go to the local tree's run folder (mounts are read-only).
        board = dict(env, QUICK=seen, TALVENOR_DRIVE_C=os.path.join(seen, "c"))
        run_dir = os.path.join(root, "run")
        jobs = o.jobs.split(",")
        load_before = load()
        if o.storage != "cold":
            for j in jobs:
                for b in builds.values():
                    run_timed(argv_for(b, j), run_dir, board)
        times = {(b, j): [] for b in builds for j in jobs}
        cpu = {(b, j): [] for b in builds for j in jobs}
        for r in range(o.rounds):
            order = ["before", "after"] if r % 2 == 0 else ["after", "before"]
            for j in jobs:
                for b in order:
                    if reset:
                        reset()
                    wall, used = run_timed(argv_for(builds[b], j), run_dir, board)
                    times[(b, j)].append(wall)
                    cpu[(b, j)].append(used)
            print("round %d: %s (load %s)" % (r + 1, "  ".join(
                "%s %s %.3f (cpu %.3f)" % (b, j, times[(b, j)][-1], cpu[(b, j)][-1])
                for j in jobs for b in builds), load()))
        starts = {}
        for key in times:
            if reset:
                reset()
            starts[key] = thread_starts(argv_for(builds[key[0]], key[1]), run_dir, board)
        load_after = load()
    finally:
        if share:
            share.close()
        if image:
            image.close()
    what = {"warm": "local disk, warm", "cold": "local disk, cold (remounted)",
            "share": "latency_fs %g ms, lookups %s" % (o.latency / 1000.0,
                                                        "serial" if o.serial_lookups else
                                                        "parallel"),
            "sshfs": "sshfs, cache=%s" % o.sshfs_cache}[o.storage]
    rows = []
    for j in jobs:
        before, after = times[("before", j)], times[("after", j)]
        paired = statistics.median(a / b for a, b in zip(after, before))
        mb, ma = statistics.median(before), statistics.median(after)
        cb, ca = statistics.median(cpu[("before", j)]), statistics.median(cpu[("after", j)])
        rows.append("| %s | %d × %s | %s | %d | %.3f s | %.3f s | %.2f | %.2f | %.3f s | %.3f s "
                    "| %.2f | %d | %d | %s; %s |"
                    % (what, o.areas, format(o.files, ","),
                       "default" if j == "default" else "`--jobs=%s`" % j, o.rounds, mb, ma,
                       ma / mb, paired, cb, ca, ca / cb, starts[("before", j)],
                       starts[("after", j)], load_before, load_after))
    print("\n".join(rows))
    if o.markdown:
        with open(o.markdown, "a") as f:
            f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
