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


def commands_for(root, areas, talvenor, floor):
    files_dir = os.path.join(root, "c", "files")
    dirs = [os.path.join(files_dir, "area%03d" % a) for a in range(1, areas + 1)]
    run_dir = os.path.join(root, "run")
    cmds = {}
    for w in WORKERS:
        cmds["talvenor --jobs=%d" % w] = ([talvenor, "--quiet", "--jobs=%d" % w], run_dir)
    cmds["talvenor (default)"] = ([talvenor, "--quiet"], run_dir)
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


def measure(cmds, env, rounds, before_each=None):
    times = {k: [] for k in cmds}
    names = list(cmds)
    for r in range(rounds):
        order = names[r % len(names):] + names[:r % len(names)]
        for k in order:
            if before_each:
                before_each()
            times[k].append(run_once(cmds[k][0], cmds[k][1], env))
    rss = {k: peak_rss(cmds[k][0], cmds[k][1], env) for k in cmds}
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


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--talvenor", required=True)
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
    o = p.parse_args()
    cores = len(os.sched_getaffinity(0))
    if o.replot:
        plot(read_markdown(o.replot), o.plot, cores)
        return
    talvenor, floor = os.path.abspath(o.talvenor), os.path.abspath(o.floor)
    make_filecfg = os.path.abspath(o.make_filecfg)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "HOME": "/tmp"}
    lines = ["cores available: %d; date: %s; %d rounds; %d areas; 30 patterns" % (
        len(os.sched_getaffinity(0)), time.strftime("%Y-%m-%d"), o.rounds, o.areas)]
    print(lines[0])
    results = []
    for n in [int(x) for x in o.files.split(",")]:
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
