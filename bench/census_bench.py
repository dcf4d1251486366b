#!/usr/bin/env python3
"""Times talvenor's census against a floor program and disk-usage tools.

Builds a board of AREAS areas x N files (sparse files; 8.3 and long names;
eight extensions in mixed case) once per N, and runs on it, in alternating
rounds (every command once per round, the order rotated each round):

  talvenor --jobs=1, 2, 4, 8 and the default, with 30 patterns that match
      every file, so every file is stat'ed
  floor      bench/floor.cc: getdents64 + fstatat of every name, one thread
  find       find DIR -mindepth 2 -maxdepth 2 -type f -printf '%s\\n' | awk
  du         du -sb DIR
  gdu        gdu -n -p -s -a DIR (Debian package gdu; uses every core)
  before     --before BUILD: an earlier build's --jobs=1 and default (and
             --jobs=64 on shares), in the same rounds, for a before/after
             table from one run

Warm: the tree on the machine's own file system, after one run of each
command. Cold (--cold, needs root): the tree in an ext4 image attached with
`losetup --direct-io=on` (so the host's page cache holds none of it), and
the image unmounted and mounted again before every single run, which drops
that file system's caches and nothing else on the machine.

Prints, per tree and cache state, the median of each command, its ratio to
the floor and to gdu, and talvenor's peak memory; --markdown writes the
same as a table, --plot a PNG of time against workers (needs gnuplot).

  python3 bench/census_bench.py --talvenor build-release/talvenor \\
      --make-filecfg build-release/make_filecfg --floor build-release/floor \\
      --files 1000,10000 --rounds 5 --cold --plot docs/census-workers.png

More rounds, each chosen by its option (--only NAME skips the local trees):
  --share-latency 1000,5000  200 x 200 files through bench/latency_fs (a
      share whose every call waits); --serial-lookups for libfuse 3.14's
      one lookup per folder at a time
  --sshfs        the same tree through sshfs to an sshd of its own on
                 127.0.0.1, with and without sshfs's cache
  --big-parent N areas below a folder of N entries, against one listing
  --sweep        time and peak memory against files per area, areas, the
                 wait per call and the workers; --sweep-plot draws them
  --new-files D  NEWFILES D against the same run without it, side by side:
                 --areas x the last of --files files, each area with a
                 FILES.BBS of all its files, on two boards: modified over
                 the last 14 days (NEWFILES 7 finds half of them) and over
                 the last year (about 2 %); warm, and through
                 bench/latency_fs with --share-latency on boards of
                 --new-files-share-files files per area
All but the local trees need root (FUSE mounts, sshd).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

EXTENSIONS = ["ZIP", "zip", "ARC", "LZH", "EXE", "TXT", "gif", "jpeg"]
THIRTY = ("*.ZIP *.ARC *.LZH *.EXE *.TXT *.GIF *.JPG *.PAK *.ZOO *.ARJ *.RAR *.DOC "
          "*.COM *.BAT *.PCX *.MOD *.S3M *.WAV *.MID *.DAT A*.* B*.* C*.* FILE????.* "
          "*.TAR.GZ *.BIN *.IMG *.ISO *.HTM *.JPE").split()
assert len(THIRTY) == 30
WORKERS = [1, 2, 4, 8]


def generate(root, areas, files, make_filecfg):
    """The board under root, made once (a stamp file marks it done)."""
    stamp = os.path.join(root, "done-%d-%d" % (areas, files))
    if os.path.exists(stamp):
        return
    for entry in os.listdir(root) if os.path.isdir(root) else []:
        path = os.path.join(root, entry)
        if entry != "lost+found":
            shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
    os.makedirs(root, exist_ok=True)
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
    os.makedirs(os.path.join(root, "run"))
    subprocess.run([make_filecfg, os.path.join(root, "areas.txt"),
                    os.path.join(root, "FILECFG.DAT")], check=True)
    with open(os.path.join(root, "run", "TALVENOR.CTL"), "w") as f:
        f.write("PATH OUT\nFILESPECS " + " ".join(THIRTY) + "\n")
    open(stamp, "w").close()


# An earlier build to run side by side with --talvenor (--before): its
# commands are named "before --jobs=1" and "before (default)".
BEFORE = None


def commands_for(root, areas, talvenor, floor):
    files_dir = os.path.join(root, "c", "files")
    dirs = [os.path.join(files_dir, "area%03d" % a) for a in range(1, areas + 1)]
    run_dir = os.path.join(root, "run")
    cmds = {}
    for w in WORKERS:
        cmds["talvenor --jobs=%d" % w] = ([talvenor, "--quiet", "--jobs=%d" % w], run_dir)
    cmds["talvenor (default)"] = ([talvenor, "--quiet"], run_dir)
    if BEFORE:
        cmds["before --jobs=1"] = ([BEFORE, "--quiet", "--jobs=1"], run_dir)
        cmds["before (default)"] = ([BEFORE, "--quiet"], run_dir)
    cmds["floor"] = ([floor] + dirs, root)
    cmds["find + awk"] = (["/bin/sh", "-c", "find %s -mindepth 2 -maxdepth 2 -type f "
                           "-printf '%%s\\n' | awk '{s+=$1} END {print NR, s}'" % files_dir],
                          root)
    cmds["du -sb"] = (["du", "-sb", files_dir], root)
    if shutil.which("gdu"):
        cmds["gdu -n"] = (["gdu", "-n", "-p", "-s", "-a", "--no-prefix", files_dir], root)
    return cmds


def run_once(argv, cwd, env):
    """Wall time of one run."""
    start = time.perf_counter()
    proc = subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit("benchmark command failed: %s" % " ".join(argv))
    return elapsed


def peak_rss(argv, cwd, env):
    """Peak resident memory (KiB) of one run, as GNU time reports it (for a
    pipeline: of its largest process); a separate run, not a timed one."""
    if not os.path.exists("/usr/bin/time"):
        return 0
    report = os.path.join(tempfile.gettempdir(), "talvenor-bench-rss")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report] + argv, cwd=cwd, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(report) as f:
        return int(f.read().split()[-1])


def measure(cmds, env, rounds, before_each=None, raw=None):
    """Medians and peak RSS of each command; `raw`, a dict: also every
    round's times, by command."""
    times = {k: [] for k in cmds}
    names = list(cmds)
    for r in range(rounds):
        order = names[r % len(names):] + names[:r % len(names)]
        for k in order:
            if before_each:
                before_each()
            times[k].append(run_once(cmds[k][0], cmds[k][1], env))
    rss = {k: peak_rss(cmds[k][0], cmds[k][1], env) for k in cmds}
    if raw is not None:
        raw.update(times)
    return {k: statistics.median(v) for k, v in times.items()}, rss


class ColdImage:
    """An ext4 image on a direct-I/O loop device, remounted to drop its cache."""

    def __init__(self, path, mount, inodes, size):
        self.path, self.mount = path, mount
        if not os.path.exists(path):
            with open(path, "wb") as f:
                f.truncate(size)
            subprocess.run(["mkfs.ext4", "-q", "-F", "-N", str(inodes), path], check=True)
        self.device = subprocess.run(["losetup", "--direct-io=on", "--find", "--show", path],
                                     check=True, capture_output=True, text=True).stdout.strip()
        os.makedirs(mount, exist_ok=True)
        subprocess.run(["mount", self.device, mount], check=True)

    def remount(self):
        subprocess.run(["umount", self.mount], check=True)
        subprocess.run(["mount", self.device, self.mount], check=True)

    def close(self):
        subprocess.run(["umount", self.mount])
        subprocess.run(["losetup", "-d", self.device])


def report(title, medians, rss, lines):
    floor = medians["floor"]
    gdu = medians.get("gdu -n")
    lines.append("")
    lines.append("### " + title)
    lines.append("")
    lines.append("| command | median | / floor | / gdu | peak RSS |")
    lines.append("|---|---|---|---|---|")
    for k, t in medians.items():
        lines.append("| %s | %.3f s | %.2f | %s | %s KiB |" % (
            k, t, t / floor, "%.2f" % (t / gdu) if gdu else "-", format(rss[k], ",")))
    print("\n".join(lines[-len(medians) - 4:]))


def plot(results, path, cores):
    """Time against workers, one line per tree and cache state, gdu dashed."""
    if not shutil.which("gnuplot"):
        print("no gnuplot: no plot")
        return
    data = tempfile.NamedTemporaryFile("w", suffix=".dat", delete=False)
    for title, medians in results:
        data.write("# %s\n" % title)
        for w in WORKERS:
            data.write("%d %.4f %.4f\n" % (w, medians["talvenor --jobs=%d" % w],
                                           medians.get("gdu -n", 0)))
        data.write("%d %.4f %.4f\n\n\n" % (cores, medians["talvenor (default)"],
                                             medians.get("gdu -n", 0)))
    data.close()
    script = ["set terminal pngcairo size 1000,700 noenhanced font ',11'",
              "set output '%s'" % path,
              'set title "talvenor census, 200 areas, 30 patterns: median time against workers\\n'
              '(the last point is the default, %d workers; dashed: gdu -n on the same tree)"'
              % cores,
              "set xrange [0.9:%d]" % (cores * 1.3),
              "set xlabel 'workers (--jobs)'", "set ylabel 'seconds'",
              "set logscale xy", "set xtics (1, 2, 4, 8, %d)" % cores, "set grid",
              "set key outside bottom center horizontal maxrows 2"]
    colours = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b"]
    parts = []
    for i, (title, _) in enumerate(results):
        colour = colours[i % len(colours)]
        parts.append("'%s' index %d using 1:2 with linespoints lw 2 lc rgb '%s' title '%s'" %
                     (data.name, i, colour, title))
        parts.append("'%s' index %d using 1:3 with lines dashtype 2 lc rgb '%s' notitle" %
                     (data.name, i, colour))
    script.append("plot " + ", ".join(parts))
    subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True)
    os.unlink(data.name)
    print("plot: " + path)


def read_markdown(path):
    """The results of an earlier --markdown file, for --replot."""
    results, title, medians = [], None, {}
    for line in open(path):
        if line.startswith("### "):
            if title:
                results.append((title, medians))
            title, medians = line[4:].strip(), {}
        elif line.startswith("| ") and " s |" in line:
            cells = [x.strip() for x in line.strip().strip("|").split(" | ")]
            medians[cells[0]] = float(cells[1].split()[0])
    if title:
        results.append((title, medians))
    return results


def share_limit(areas, files, latency_us, threads=256):
    """The least time the census can take through bench/latency_fs: two
    calls a file (the lookup, and the kernel's check of the folder's
    permissions, both round trips with attributes never cached), as many
    calls at once as there are threads (256 here and in the pass-through),
    and one area's files after its listing (four round trips: lookup,
    permission, opendir, readdir)."""
    calls = areas * files * 2
    return (calls / min(threads, calls or 1) + 4) * latency_us / 1e6


class Share:
    """A tree seen through bench/latency_fs, which waits `latency_us` in
    every call, as a share without attribute caching does."""

    def __init__(self, latency_fs, source, mount, latency_us, serial=False):
        self.mount = mount
        os.makedirs(mount, exist_ok=True)
        subprocess.run([latency_fs] + (["--serial-lookups"] if serial else []) +
                       [source, mount, str(latency_us)], check=True)
        time.sleep(0.3)

    def close(self):
        subprocess.run(["fusermount3", "-u", self.mount])


def mounted_commands(mount, root, o, talvenor, floor, env, keep):
    """The commands named in `keep`, and `talvenor --jobs=64`, on the tree
    `root` seen at `mount`; the board's environment for them. The mount is
    read-only: talvenor writes its bulletins in the local tree."""
    board = dict(env, QUICK=mount, TALVENOR_DRIVE_C=os.path.join(mount, "c"))
    run_dir = os.path.join(root, "run")
    chosen = {}
    for k, (argv, cwd) in commands_for(mount, o.areas, talvenor, floor).items():
        if k in keep:
            chosen[k] = (argv, run_dir if k.startswith(("talvenor", "before")) else cwd)
    chosen["talvenor --jobs=64"] = ([talvenor, "--quiet", "--jobs=64"], run_dir)
    if BEFORE:
        chosen["before --jobs=64"] = ([BEFORE, "--quiet", "--jobs=64"], run_dir)
    return board, chosen


def builds():
    """The builds a share's table has rows for: (row label, command prefix)."""
    return [("", "talvenor")] + ([(", before", "before")] if BEFORE else [])


def share_rows(o, talvenor, floor, make_filecfg, env, lines):
    """The 200 x 200 board through the latency file system, side by side."""
    if os.geteuid() != 0:
        print("share: needs root (a FUSE mount others may read); skipped")
        return
    root = os.path.join(o.dir, "share-200")
    generate(root, o.areas, 200, make_filecfg)
    lines.append("")
    lines.append("### shares: %d x 200 files through bench/latency_fs%s" % (
        o.areas, ", lookups in one folder one at a time" if o.serial_lookups else ""))
    lines.append("")
    lines.append("| wait per call | default | `--jobs=1` | `--jobs=64` | floor | find | gdu -n "
                 "| limit | default / limit | gdu / default |")
    lines.append("|---|---|---|---|---|---|---|---|---|---|")
    for latency in [int(x) for x in o.share_latency.split(",")]:
        share = Share(o.latency_fs, root, os.path.join(o.dir, "share-mount"), latency,
                      o.serial_lookups)
        try:
            # One thread in all takes minutes at a few milliseconds a call:
            # those run once, and only at the shortest wait.
            slow = {"talvenor --jobs=1", "before --jobs=1", "floor", "find + awk", "du -sb"}
            keep = {"talvenor (default)", "before (default)", "gdu -n"} | (
                slow - {"du -sb"} if latency <= o.slow_upto else set())
            board, chosen = mounted_commands(share.mount, root, o, talvenor, floor, env, keep)
            fast = {k: v for k, v in chosen.items() if k not in slow}
            medians, _ = measure(fast, board, o.rounds)
            for k in set(chosen) - set(fast):
                medians[k] = run_once(chosen[k][0], chosen[k][1], board)
        finally:
            share.close()
        limit = share_limit(o.areas, 200, latency)
        cell = lambda k: "%.2f s" % medians[k] if k in medians else "-"
        for label, build in builds():
            lines.append("| %d µs%s | %s | %s | %s | %s | %s | %s | %.2f s | %.2f | %.1f |" % (
                latency, label, cell(build + " (default)"), cell(build + " --jobs=1"),
                cell(build + " --jobs=64"), cell("floor"), cell("find + awk"), cell("gdu -n"),
                limit, medians[build + " (default)"] / limit,
                medians["gdu -n"] / medians[build + " (default)"] if "gdu -n" in medians else 0))
            print(lines[-1])


class Sshfs:
    """The tree through sshfs to an sshd of its own on 127.0.0.1 (root only:
    a host key, a key pair and the authorized key live in `work`)."""

    def __init__(self, source, mount, work, cache):
        self.mount = mount
        os.makedirs(work, exist_ok=True)
        os.makedirs(mount, exist_ok=True)
        os.makedirs("/run/sshd", exist_ok=True)
        for name in ("host", "client"):
            key = os.path.join(work, name)
            if not os.path.exists(key):
                subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key],
                               check=True)
        shutil.copy(os.path.join(work, "client.pub"), os.path.join(work, "authorized_keys"))
        self.pidfile = os.path.join(work, "sshd.pid")
        subprocess.run(["/usr/sbin/sshd", "-p", "2222", "-o", "ListenAddress=127.0.0.1",
                        "-h", os.path.join(work, "host"), "-o", "PidFile=" + self.pidfile,
                        "-o", "AuthorizedKeysFile=" + os.path.join(work, "authorized_keys"),
                        "-o", "StrictModes=no", "-o", "PermitRootLogin=prohibit-password"],
                       check=True)
        time.sleep(0.5)
        options = ["IdentityFile=" + os.path.join(work, "client"), "StrictHostKeyChecking=no",
                   "UserKnownHostsFile=/dev/null", "allow_other", "ro",
                   "cache=" + ("yes" if cache else "no")]
        subprocess.run(["sshfs", "-p", "2222", "-o", ",".join(options),
                        "root@127.0.0.1:" + source, mount], check=True)

    def close(self):
        subprocess.run(["fusermount3", "-u", self.mount])
        with open(self.pidfile) as f:
            os.kill(int(f.read().split()[0]), 15)


def sshfs_rows(o, talvenor, floor, make_filecfg, env, lines):
    """The 200 x 200 board through sshfs to localhost, with and without
    sshfs's cache: a real network file system client, side by side."""
    if os.geteuid() != 0 or not shutil.which("sshfs") or not os.path.exists("/usr/sbin/sshd"):
        print("sshfs: needs root, sshfs and openssh-server; skipped")
        return
    root = os.path.join(o.dir, "share-200")
    generate(root, o.areas, 200, make_filecfg)
    lines.append("")
    lines.append("### sshfs to localhost: %d x 200 files" % o.areas)
    lines.append("")
    lines.append("| sshfs cache | default | `--jobs=1` | `--jobs=64` | floor | find | gdu -n "
                 "| gdu / default |")
    lines.append("|---|---|---|---|---|---|---|---|")
    for cache in (False, True):
        share = Sshfs(root, os.path.join(o.dir, "sshfs-mount"), os.path.join(o.dir, "sshd"), cache)
        try:
            keep = {"talvenor (default)", "talvenor --jobs=1", "before (default)",
                    "before --jobs=1", "floor", "find + awk", "gdu -n"}
            board, chosen = mounted_commands(share.mount, root, o, talvenor, floor, env, keep)
            measure(chosen, board, 1)
            medians, _ = measure(chosen, board, o.rounds)
        finally:
            share.close()
        cell = lambda k: "%.2f s" % medians[k] if k in medians else "-"
        for label, build in builds():
            lines.append("| %s%s | %s | %s | %s | %s | %s | %s | %.2f |" % (
                "yes" if cache else "no", label, cell(build + " (default)"),
                cell(build + " --jobs=1"), cell(build + " --jobs=64"), cell("floor"),
                cell("find + awk"), cell("gdu -n"),
                medians["gdu -n"] / medians[build + " (default)"] if "gdu -n" in medians else 0))
            print(lines[-1])


def time_and_memory(argv, cwd, env, rounds):
    """The median wall time of `rounds` runs and the peak RSS of one more."""
    times = [run_once(argv, cwd, env) for _ in range(rounds)]
    return statistics.median(times), peak_rss(argv, cwd, env)


def sweep_rows(o, talvenor, make_filecfg, env, lines):
    """How the cost grows: the default run's time and peak memory against
    the files per area and the areas (local, warm), the wait per call
    (through bench/latency_fs) and the workers (--jobs). Returns the points
    for the plot."""
    points = {"size": [], "wait": [], "workers": []}
    lines.append("")
    lines.append("### growth: areas and files per area (local disk, warm; default run)")
    lines.append("")
    lines.append("| areas | files per area | files | default | `--jobs=1` | peak RSS |")
    lines.append("|---|---|---|---|---|---|")
    for areas in (1, 20, 200):
        for files in (1000, 10000, 100000):
            if areas * files > 2000000:
                continue
            root = os.path.join(o.dir, "sweep-%d-%d" % (areas, files))
            generate(root, areas, files, make_filecfg)
            board = dict(env, QUICK=root, TALVENOR_DRIVE_C=os.path.join(root, "c"))
            run_dir = os.path.join(root, "run")
            run_once([talvenor, "--quiet"], run_dir, board)  # warm the caches
            t, rss = time_and_memory([talvenor, "--quiet"], run_dir, board, o.rounds)
            t1, _ = time_and_memory([talvenor, "--quiet", "--jobs=1"], run_dir, board, o.rounds)
            lines.append("| %d | %s | %s | %.3f s | %.3f s | %s KiB |" % (
                areas, format(files, ","), format(areas * files, ","), t, t1, format(rss, ",")))
            print(lines[-1])
            points["size"].append((areas, files, t, t1, rss))
    if os.geteuid() != 0 or not o.latency_fs:
        print("wait and workers through latency_fs: need root and --latency-fs; skipped")
        return points
    lines.append("")
    lines.append("### growth: the wait per call (through bench/latency_fs; default run)")
    lines.append("")
    lines.append("| wait per call | areas × files | default | limit | peak RSS |")
    lines.append("|---|---|---|---|---|")
    for areas, files in ((200, 200), (1, 10000)):
        root = os.path.join(o.dir, "sweep-%d-%d" % (areas, files))
        generate(root, areas, files, make_filecfg)
        for latency in (0, 200, 1000, 5000):
            share = Share(o.latency_fs, root, os.path.join(o.dir, "share-mount"), latency)
            try:
                mroot = share.mount
                board = dict(env, QUICK=mroot, TALVENOR_DRIVE_C=os.path.join(mroot, "c"))
                t, rss = time_and_memory([talvenor, "--quiet"], os.path.join(root, "run"), board,
                                         o.rounds)
            finally:
                share.close()
            limit = share_limit(areas, files, latency)
            lines.append("| %d µs | %d × %s | %.3f s | %.3f s | %s KiB |" % (
                latency, areas, format(files, ","), t, limit, format(rss, ",")))
            print(lines[-1])
            points["wait"].append((areas, files, latency, t, limit, rss))
    lines.append("")
    lines.append("### growth: workers (`--jobs`; 200 × 200 files)")
    lines.append("")
    lines.append("| workers | local, warm | through latency_fs, 1 ms | peak RSS (1 ms) |")
    lines.append("|---|---|---|---|")
    root = os.path.join(o.dir, "sweep-200-200")
    local = dict(env, QUICK=root, TALVENOR_DRIVE_C=os.path.join(root, "c"))
    run_dir = os.path.join(root, "run")
    share = Share(o.latency_fs, root, os.path.join(o.dir, "share-mount"), 1000)
    try:
        mroot = share.mount
        board = dict(env, QUICK=mroot, TALVENOR_DRIVE_C=os.path.join(mroot, "c"))
        for jobs in (1, 4, 16, 64, 256, 0):
            argv = [talvenor, "--quiet"] + (["--jobs=%d" % jobs] if jobs else [])
            rounds = 1 if jobs == 1 else o.rounds
            tl, _ = time_and_memory(argv, run_dir, local, o.rounds)
            ts, rss = time_and_memory(argv, run_dir, board, rounds)
            lines.append("| %s | %.3f s | %.3f s | %s KiB |" % (
                jobs or "default", tl, ts, format(rss, ",")))
            print(lines[-1])
            points["workers"].append((jobs, tl, ts, rss))
    finally:
        share.close()
    return points


def read_sweep_markdown(path):
    """The sweep's points from an earlier --markdown file, for --replot-sweep."""
    points = {"size": [], "wait": [], "workers": []}
    number = lambda text: float(text.split()[0].replace(",", ""))
    for line in open(path):
        if not line.startswith("| ") or line.startswith("|---"):
            continue
        cells = [x.strip() for x in line.strip().strip("|").split(" | ")]
        if len(cells) == 6 and cells[0].isdigit() and cells[1][0].isdigit():
            points["size"].append((int(cells[0]), int(number(cells[1])), number(cells[3]),
                                   number(cells[4]), int(number(cells[5]))))
        elif len(cells) == 5 and cells[0].endswith("µs"):
            areas, files = [int(number(x)) for x in cells[1].split(" × ")]
            points["wait"].append((areas, files, int(number(cells[0])), number(cells[2]),
                                   number(cells[3]), int(number(cells[4]))))
        elif len(cells) == 4 and (cells[0].isdigit() or cells[0] == "default"):
            jobs = 0 if cells[0] == "default" else int(cells[0])
            points["workers"].append((jobs, number(cells[1]), number(cells[2]),
                                      int(number(cells[3]))))
    return points


def plot_sweep(points, path):
    """Four panels: time against files (local), against the wait, against
    workers, and peak memory against files."""
    if not shutil.which("gnuplot"):
        print("no gnuplot: no plot")
        return
    colours = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728"]
    data = tempfile.NamedTemporaryFile("w", suffix=".dat", delete=False)
    index = 0
    size_blocks = []
    for areas in (1, 20, 200):
        rows = [p for p in points["size"] if p[0] == areas]
        if rows:
            size_blocks.append((index, "%d area%s" % (areas, "" if areas == 1 else "s")))
            for a, f, t, t1, rss in rows:
                data.write("%d %.4f %.4f %d\n" % (a * f, t, t1, rss))
            data.write("\n\n")
            index += 1
    wait_blocks = []
    for shape in ((200, 200), (1, 10000)):
        rows = [p for p in points["wait"] if (p[0], p[1]) == shape]
        if rows:
            wait_blocks.append((index, "%d x %s files" % (shape[0], format(shape[1], ","))))
            for a, f, lat, t, limit, rss in rows:
                data.write("%.3f %.4f %.4f\n" % (max(lat, 10) / 1000.0, t, limit))
            data.write("\n\n")
            index += 1
    jobs_index = index
    for jobs, tl, ts, rss in points["workers"]:
        if jobs:
            data.write("%d %.4f %.4f\n" % (jobs, tl, ts))
    data.write("\n\n")
    default = [p for p in points["workers"] if not p[0]]
    data.close()
    d = data.name

    def series(blocks, using, dashed=None):
        parts = []
        for k, (i, title) in enumerate(blocks):
            c = colours[k % len(colours)]
            parts.append("'%s' index %d using %s with linespoints lw 2 lc rgb '%s' title '%s'" %
                         (d, i, using, c, title))
            if dashed:
                parts.append("'%s' index %d using %s with lines dashtype 2 lc rgb '%s' "
                             "title '%s: limit'" % (d, i, dashed, c, title))
        return ", ".join(parts)

    cores = len(os.sched_getaffinity(0))
    script = ["set terminal pngcairo size 1200,900 noenhanced font ',10'",
              "set output '%s'" % path, "set multiplot layout 2,2", "set grid",
              "set logscale xy", "set key top left",
              "set title 'time against files, local disk, warm (default run)'",
              "set xlabel 'files in all'", "set ylabel 'seconds'",
              "plot " + series(size_blocks, "1:2"),
              "set title 'time against the wait per call, bench/latency_fs (default run)'",
              "set xlabel 'wait per call, ms (no wait drawn at 0.01)'",
              "plot " + series(wait_blocks, "1:2", "1:3"),
              "set title 'time against --jobs, 200 x 200 files (points: the default)'",
              "set xlabel 'workers (--jobs)'"]
    workers = ["'%s' index %d using 1:2 with linespoints lw 2 lc rgb '%s' title 'local, warm'"
               % (d, jobs_index, colours[0]),
               "'%s' index %d using 1:3 with linespoints lw 2 lc rgb '%s' title 'latency_fs, 1 ms'"
               % (d, jobs_index, colours[1])]
    if default:
        _, tl, ts, _ = default[0]
        script.append("set label 1 'default' at %d,%.4f offset 1,0" % (cores, tl))
        script.append("set label 2 'default (grows to 256)' at %d,%.4f offset 1,0" % (cores, ts))
        workers.append("'-' using 1:2 with points pt 7 ps 1.5 lc rgb '%s' notitle" % colours[0])
        workers.append("'-' using 1:2 with points pt 7 ps 1.5 lc rgb '%s' notitle" % colours[1])
    script.append("plot " + ", ".join(workers))
    if default:
        script += ["%d %.4f" % (cores, default[0][1]), "e", "%d %.4f" % (cores, default[0][2]), "e"]
    script += ["unset label 1", "unset label 2",
               "set title 'peak memory against files, local disk (default run)'",
               "set xlabel 'files in all'", "set ylabel 'MiB'", "unset logscale y",
               "set yrange [0:*]", "plot " + series(size_blocks, "1:($4/1024)"), "unset multiplot"]
    subprocess.run(["gnuplot"], input="\n".join(script), text=True, check=True)
    os.unlink(data.name)
    print("plot: " + path)


def big_parent_rows(o, talvenor, make_filecfg, env, lines):
    """Areas below a folder of --big-parent entries, named in another case
    than FILECFG.DAT's: the run against one listing of that folder."""
    n = o.big_parent
    root = os.path.join(o.dir, "big-parent-%d" % n)
    stamp = os.path.join(root, "done")
    areas = 20
    if not os.path.exists(stamp):
        shutil.rmtree(root, ignore_errors=True)
        files = os.path.join(root, "c", "files")
        os.makedirs(files)
        for i in range(n):
            os.close(os.open(os.path.join(files, "other%07d" % i), os.O_CREAT | os.O_WRONLY))
        with open(os.path.join(root, "areas.txt"), "w") as f:
            for a in range(1, 201):
                os.makedirs(os.path.join(files, "games%d" % a))
                for k in range(10):
                    os.close(os.open(os.path.join(files, "games%d" % a, "G%d.ZIP" % k),
                                     os.O_CREAT | os.O_WRONLY))
                f.write("Games %d | C:\\FILES\\GAMES%d\n" % (a, a))
        os.makedirs(os.path.join(root, "run"))
        with open(os.path.join(root, "run", "TALVENOR.CTL"), "w") as f:
            f.write("PATH OUT\nFILESPECS *.ZIP\n")
        open(stamp, "w").close()
    lines.append("")
    lines.append("### a folder of %s entries above the areas (their case differs)" % format(n, ","))
    lines.append("")
    lines.append("| areas | `--jobs=1` | default | one listing (`ls -f`) | default / listing "
                 "| peak RSS |")
    lines.append("|---|---|---|---|---|---|")
    files = os.path.join(root, "c", "files")
    for areas in (areas, 200):
        with open(os.path.join(root, "areas-%d.txt" % areas), "w") as f:
            f.writelines(open(os.path.join(root, "areas.txt")).readlines()[:areas])
        subprocess.run([make_filecfg, os.path.join(root, "areas-%d.txt" % areas),
                        os.path.join(root, "FILECFG.DAT")], check=True)
        board = dict(env, QUICK=root, TALVENOR_DRIVE_C=os.path.join(root, "c"))
        cmds = {"talvenor --jobs=1": ([talvenor, "--quiet", "--jobs=1"], os.path.join(root, "run")),
                "talvenor (default)": ([talvenor, "--quiet"], os.path.join(root, "run")),
                "ls -f": (["/bin/sh", "-c", "ls -f %s | wc -l" % files], root)}
        measure(cmds, board, 1)
        medians, rss = measure(cmds, board, o.rounds)
        lines.append("| %d | %.2f s | %.2f s | %.2f s | %.2f | %s KiB |" % (
            areas, medians["talvenor --jobs=1"], medians["talvenor (default)"], medians["ls -f"],
            medians["talvenor (default)"] / medians["ls -f"],
            format(rss["talvenor (default)"], ",")))
        print(lines[-1])


# The boards of the new-files round: (label, days over which the files'
# times are spread). Over 14 days NEWFILES 7 finds half of them (a stress
# board: every area shows its 1,000 newest); over the year before the
# instant, as on a board that has been running, it finds about 2 %.
# (label, days the times spread over, whether FILES.BBS lists the newest
# files first): an upload tool that appends to FILES.BBS lists them last.
NEW_FILES_BOARDS = [("half new (14 days)", 14, True), ("a year (365 days)", 365, True),
                    ("a year, newest listed last", 365, False)]


def new_files_tree(root, areas, files, make_filecfg, spread_days=14, newest_first=True):
    """The board of the new-files round: every file in its area's FILES.BBS,
    times spread evenly over the `spread_days` days before the instant (its
    stamp file), the list naming them newest first or newest last."""
    stamp = os.path.join(root, "done-%d-%d" % (areas, files))
    if os.path.exists(stamp):
        with open(stamp) as f:
            return int(f.read())
    shutil.rmtree(root, ignore_errors=True)
    instant = int(time.time())
    lines = []
    for a in range(1, areas + 1):
        d = os.path.join(root, "c", "files", "area%03d" % a)
        os.makedirs(d)
        lines.append("Area number %d | C:\\FILES\\AREA%03d" % (a, a))
        entries = []
        with open(os.path.join(d, "FILES.BBS"), "w") as listing:
            listing.write("; Area %d\r\n" % a)
            for i in range(files):
                ext = EXTENSIONS[i % len(EXTENSIONS)]
                name = ("F%07d.%s" % (i, ext)) if i % 3 else ("Long file name %d.%s" % (i, ext))
                path = os.path.join(d, name)
                fd = os.open(path, os.O_CREAT | os.O_WRONLY, 0o644)
                os.ftruncate(fd, 1000 + (i * 7919) % 500000)
                os.close(fd)
                when = instant - (i * spread_days * 86400) // files
                os.utime(path, (when, when))
                # A long name has no line: a list names files by 8.3 names.
                entry = ""
                if i % 3:
                    entry += "%-12s [%d] A description of file %d, %s\r\n" % (
                        name, i % 50, i, ext)
                if i % 4 == 0:
                    entry += "                             | and a second line\r\n"
                entries.append(entry)
            listing.write("".join(entries if newest_first else reversed(entries)))
        old = instant - (spread_days + 16) * 86400
        os.utime(os.path.join(d, "FILES.BBS"), (old, old))
    with open(os.path.join(root, "areas.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    os.makedirs(os.path.join(root, "run"))
    subprocess.run([make_filecfg, os.path.join(root, "areas.txt"),
                    os.path.join(root, "FILECFG.DAT")], check=True)
    with open(os.path.join(root, "run", "PLAIN.CTL"), "w") as f:
        f.write("PATH OUT\nFILESPECS " + " ".join(THIRTY) + "\n")
    with open(stamp, "w") as f:
        f.write(str(instant))
    return instant


def program_path(program, talvenor):
    """The binary of a build that builds() names."""
    return BEFORE if program == "before" else talvenor


def new_files_rows(o, talvenor, make_filecfg, env, lines):
    """NEWFILES against the same run without it, in the same rounds, on
    each board of NEW_FILES_BOARDS: warm at the default workers and one,
    and through latency_fs (--share-latency) on a board of
    --new-files-share-files files per area."""
    files = int(o.files.split(",")[-1])
    lines.append("")
    lines.append("### NEWFILES %d, each area with a FILES.BBS of its files" % o.new_files)
    lines.append("")
    lines.append("| board | storage | workers | without | with NEWFILES | with / without "
                 "| paired | peak RSS without | peak RSS with | with / without |")
    lines.append("|---|---|---|---|---|---|---|---|---|---|")
    for label, spread, newest_first in NEW_FILES_BOARDS:
        places = [("local disk, warm", files, None)]
        if o.share_latency:
            for us in [int(x) for x in o.share_latency.split(",")]:
                places.append(("latency_fs, %d µs a call" % us, o.new_files_share_files, us))
        for title, n, latency in places:
            root = os.path.join(o.dir, "new-files-%d-%dd%s" % (
                n, spread, "" if newest_first else "-newest-last"))
            t0 = time.perf_counter()
            instant = new_files_tree(root, o.areas, n, make_filecfg, spread, newest_first)
            print("new-files tree %d x %d over %d days ready in %.1f s" % (
                o.areas, n, spread, time.perf_counter() - t0))
            run_dir = os.path.join(root, "run")
            with open(os.path.join(run_dir, "NEW.CTL"), "w") as f:
                f.write("PATH OUT\nFILESPECS " + " ".join(THIRTY) +
                        "\nNEWFILES %d\n" % o.new_files)
            tree, share = root, None
            if latency is not None:
                if os.geteuid() != 0 or not o.latency_fs:
                    print("share round: needs root and --latency-fs; skipped")
                    continue
                share = Share(o.latency_fs, root, os.path.join(o.dir, "new-files-mount"),
                              latency, o.serial_lookups)
                tree = share.mount
            try:
                board = dict(env, QUICK=tree, TALVENOR_DRIVE_C=os.path.join(tree, "c"),
                             SOURCE_DATE_EPOCH=str(instant))
                for jobs in ("default", "1") if latency is None else ("default",):
                    flag = [] if jobs == "default" else ["--jobs=1"]
                    # The bulletins go to the local tree's run folder (a
                    # share is mounted read-only).
                    cmds = {}
                    for build, program in builds():
                        cmds[build + "without"] = (
                            [program_path(program, talvenor), "--quiet", "-F", "PLAIN.CTL"] + flag,
                            run_dir)
                        cmds[build + "with"] = (
                            [program_path(program, talvenor), "--quiet", "-F", "NEW.CTL"] + flag,
                            run_dir)
                    measure(cmds, board, 1)
                    raw = {}
                    medians, rss = measure(cmds, board, o.rounds, raw=raw)
                    for build, _ in builds():
                        without, with_ = build + "without", build + "with"
                        # The median of each round's with / without: the
                        # two ran close together, under much the same load.
                        paired = statistics.median(
                            w / wo for w, wo in zip(raw[with_], raw[without]))
                        lines.append("| %s, %d x %d%s | %s | %s | %.3f s | %.3f s | %.2f "
                                     "| %.2f | %s KiB | %s KiB | %.2f |" % (
                                         label, o.areas, n, build, title, jobs,
                                         medians[without], medians[with_],
                                         medians[with_] / medians[without], paired,
                                         format(rss[without], ","), format(rss[with_], ","),
                                         rss[with_] / max(rss[without], 1)))
                        print(lines[-1])
            finally:
                if share:
                    share.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--talvenor", required=True)
    p.add_argument("--before", help="an earlier build of talvenor, run side by side")
    p.add_argument("--make-filecfg", required=True)
    p.add_argument("--floor", required=True)
    p.add_argument("--files", default="1000,10000", help="files per area, comma-separated")
    p.add_argument("--areas", type=int, default=200)
    p.add_argument("--rounds", type=int, default=5)
    p.add_argument("--dir", default="/tmp/talvenor-bench")
    p.add_argument("--cold", action="store_true", help="also cold, on a remounted ext4 image")
    p.add_argument("--markdown", help="write the tables to this file")
    p.add_argument("--plot", help="write a PNG of time against workers")
    p.add_argument("--replot", help="only redraw --plot from this earlier --markdown file")
    p.add_argument("--share-latency", help="also through bench/latency_fs: waits in µs, "
                   "comma-separated (needs root and --latency-fs)")
    p.add_argument("--latency-fs", help="the built bench/latency_fs")
    p.add_argument("--serial-lookups", action="store_true",
                   help="--share-latency with latency_fs --serial-lookups (libfuse 3.14's "
                   "one lookup of a new name per folder at a time)")
    p.add_argument("--slow-upto", type=int, default=1000,
                   help="run the one-thread commands on shares only up to this wait (µs)")
    p.add_argument("--big-parent", type=int,
                   help="also areas below a folder of this many entries (1000000)")
    p.add_argument("--sshfs", action="store_true",
                   help="also through sshfs to localhost (root, sshfs, openssh-server)")
    p.add_argument("--sweep", action="store_true",
                   help="also how time and memory grow with files, areas, wait, workers")
    p.add_argument("--sweep-plot", help="write the sweep's plot (PNG) here")
    p.add_argument("--replot-sweep", help="only redraw --sweep-plot from this earlier "
                   "--markdown file of a sweep")
    p.add_argument("--new-files", type=int,
                   help="also NEWFILES of this many days against the run without it")
    p.add_argument("--new-files-share-files", type=int, default=2000,
                   help="files per area of the new-files boards seen through latency_fs")
    p.add_argument("--only", choices=["share", "big-parent", "sshfs", "sweep", "new-files"],
                   help="skip the local trees of --files")
    o = p.parse_args()
    cores = len(os.sched_getaffinity(0))
    if o.replot:
        plot(read_markdown(o.replot), o.plot, cores)
        return
    if o.replot_sweep:
        plot_sweep(read_sweep_markdown(o.replot_sweep), o.sweep_plot)
        return
    talvenor, floor = os.path.abspath(o.talvenor), os.path.abspath(o.floor)
    global BEFORE
    BEFORE = os.path.abspath(o.before) if o.before else None
    make_filecfg = os.path.abspath(o.make_filecfg)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "HOME": "/tmp"}
    lines = ["cores available: %d; date: %s; %d rounds; %d areas; 30 patterns" % (
        len(os.sched_getaffinity(0)), time.strftime("%Y-%m-%d"), o.rounds, o.areas)]
    print(lines[0])
    results = []
    if o.share_latency and o.only != "new-files":
        share_rows(o, talvenor, floor, make_filecfg, env, lines)
    if o.sshfs:
        sshfs_rows(o, talvenor, floor, make_filecfg, env, lines)
    if o.big_parent:
        big_parent_rows(o, talvenor, make_filecfg, env, lines)
    if o.new_files:
        new_files_rows(o, talvenor, make_filecfg, env, lines)
    if o.sweep:
        points = sweep_rows(o, talvenor, make_filecfg, env, lines)
        if o.sweep_plot:
            plot_sweep(points, o.sweep_plot)
    for n in [int(x) for x in o.files.split(",")] if not o.only else []:
        root = os.path.join(o.dir, "warm-%d" % n)
        t0 = time.perf_counter()
        generate(root, o.areas, n, make_filecfg)
        print("tree %d x %d ready in %.1f s" % (o.areas, n, time.perf_counter() - t0))
        board = dict(env, QUICK=root, TALVENOR_DRIVE_C=os.path.join(root, "c"))
        cmds = commands_for(root, o.areas, talvenor, floor)
        measure(cmds, board, 1)  # warm every cache
        medians, rss = measure(cmds, board, o.rounds)
        title = "%d x %d files, warm" % (o.areas, n)
        report(title, medians, rss, lines)
        results.append((title, medians))
        if o.cold:
            if os.geteuid() != 0:
                print("cold cache: needs root (losetup, mount); skipped")
                continue
            image = ColdImage(os.path.join(o.dir, "cold-%d.img" % n),
                              os.path.join(o.dir, "cold-%d" % n),
                              inodes=o.areas * n + 100000, size=max(1 << 30, o.areas * n * 4096))
            try:
                croot = image.mount
                generate(croot, o.areas, n, make_filecfg)
                board = dict(env, QUICK=croot, TALVENOR_DRIVE_C=os.path.join(croot, "c"))
                cmds = commands_for(croot, o.areas, talvenor, floor)
                medians, rss = measure(cmds, board, o.rounds, before_each=image.remount)
            finally:
                image.close()
            title = "%d x %d files, cold" % (o.areas, n)
            report(title, medians, rss, lines)
            results.append((title, medians))
    if o.markdown:
        with open(o.markdown, "w") as f:
            f.write("\n".join(lines) + "\n")
    if o.plot:
        plot(results, o.plot, cores)


if __name__ == "__main__":
    main()
