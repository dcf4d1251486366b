#!/usr/bin/env python3
"""Whole runs of talvenor that need more than one run or a special host.

  host_checks.py --talvenor BIN --make-filecfg BIN CHECK

CHECK is one of:
  concurrent   runs pairs of talvenor at once on one bulletin path, with
               different titles; every pair must leave the .ASC and .ANS of
               the same run (the directory lock)
  fat          writes the bulletins onto a FAT file system (fusefat), where
               setting modes and owners fails; needs root, fusefat, mkfs.fat
  dir-flush    the directory is flushed after each rename (seen with strace)
  memory       runs under a shrinking address-space limit; every run ends in
               success or the out-of-memory message with exit code 1, never
               a crash
  set-id       a set-user-ID root copy of talvenor run by nobody runs as
               nobody: it cannot write into a folder only root may write;
               needs root
  folder-lock  nobody holding a flock on the bulletin folder does not stall a
               run; needs root
  filecfg-reads  (seen with strace) FILECFG.DAT of 1,000 records is read in
               a few large reads, not one read per record
  descriptors  (seen with strace) a FILECFG.DAT linked to /dev/ptmx is judged
               without being opened, and a run started with standard output
               and error closed opens them on /dev/null first, so no file it
               writes takes their numbers
  planted-control-file  root's board in a sticky folder, its control file
               on disk as talvenor.ctl (found by case): while the runs go on,
               the board's user puts its own TALVENOR.CTL there and takes it
               away again; no run may write where that file says; needs root
  swapped-file-and-link  an area folder of the board's user, where a file
               and the user's link to a file only root may read exchange
               names all the time: no run may count that file; needs root
  threads      (seen with strace) --jobs=N bounds every thread the run
               starts: a board of 40 areas, their folders found by case and
               each with a description list, starts threads by default,
               none with --jobs=1 and at most 3 with --jobs=3
  swapped-links  root's link to root's area folder and the board's user's
               link to a folder only root may read exchange names all the
               time: no run may count what that folder holds; needs root
The race checks (the last three) use swap_names (tests/support) and make
RACE_RUNS runs each, while it changes the names.
Exit code 77 means the host cannot run the check (CTest's SKIP_RETURN_CODE).
"""

import argparse
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
ENV = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC",
       "SOURCE_DATE_EPOCH": "668182029"}


def make_board(root, make_filecfg, titles=("Board",)):
    """A board with one area of 50 files; one control file per title."""
    os.makedirs(os.path.join(root, "c", "A"))
    os.makedirs(os.path.join(root, "c", "txt"), exist_ok=True)
    for i in range(50):
        with open(os.path.join(root, "c", "A", "F%03d.ZIP" % i), "wb") as f:
            f.truncate(i * 100)
    with open(os.path.join(root, "areas.txt"), "w") as f:
        f.write("Area | C:\\A\n")
    subprocess.run([make_filecfg, os.path.join(root, "areas.txt"),
                    os.path.join(root, "FILECFG.DAT")], check=True)
    for n, title in enumerate(titles):
        with open(os.path.join(root, "RUN%d.CTL" % n), "w") as f:
            f.write("PATH C:\\TXT\\FILES\nTITLE %s\nFILESPECS *.*\n" % title)
    env = dict(ENV, TALVENOR_DRIVE_C=os.path.join(root, "c"))
    return env


def traced_board(root, make_filecfg):
    """make_board's board for a run under strace (skipped where strace is
    missing)."""
    if not shutil.which("strace"):
        raise SystemExit(SKIP)
    env = make_board(root, make_filecfg)
    env["ASAN_OPTIONS"] = "detect_leaks=0"  # LeakSanitizer cannot run under ptrace
    return env


def title_of(path):
    with open(path, "rb") as f:
        line = f.read().split(b"\r\n")[1]
    return re.sub(rb"\x1b\[[0-9;]*m", b"", line).strip()


def check_concurrent(talvenor, make_filecfg, root):
    env = make_board(root, make_filecfg, titles=("Run zero", "Run one"))
    txt = os.path.join(root, "c", "txt")
    for pair in range(40):
        procs = [subprocess.Popen([talvenor, "-F", "RUN%d.CTL" % n], cwd=root, env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                 for n in (pair % 2, 1 - pair % 2)]
        codes = [p.wait() for p in procs]
        if codes != [0, 0]:
            return "pair %d: exit codes %s" % (pair, codes)
        plain = title_of(os.path.join(txt, "FILES.ASC"))
        ansi = title_of(os.path.join(txt, "FILES.ANS"))
        if plain != ansi:
            return "pair %d: .ASC from %r, .ANS from %r" % (pair, plain, ansi)
        leftovers = [n for n in os.listdir(txt) if n.startswith(".talvenor-tmp-")]
        if leftovers:
            return "pair %d: temporary files left: %s" % (pair, leftovers)
    return None


def check_fat(talvenor, make_filecfg, root):
    if os.geteuid() != 0 or not shutil.which("fusefat") or not shutil.which("mkfs.fat") \
            or not os.path.exists("/dev/fuse"):
        raise SystemExit(SKIP)
    image = os.path.join(root, "fat.img")
    mount = os.path.join(root, "fat")
    os.makedirs(mount)
    with open(image, "wb") as f:
        f.truncate(8 << 20)
    subprocess.run(["mkfs.fat", image], check=True, stdout=subprocess.DEVNULL)
    if subprocess.run(["fusefat", "-o", "rw+", image, mount],
                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        print("fusefat cannot mount here")
        raise SystemExit(SKIP)
    try:
        env = make_board(root, make_filecfg)
        env["TALVENOR_DRIVE_D"] = mount
        with open(os.path.join(root, "FAT.CTL"), "w") as f:
            f.write("PATH D:\\FILES\nFILESPECS *.*\n")
        for run in ("new", "replaced"):
            p = subprocess.run([talvenor, "-F", "FAT.CTL"], cwd=root, env=env,
                               capture_output=True, timeout=60)
            if p.returncode != 0 or p.stdout:
                return "%s bulletins on FAT: exit code %d, %r" % (run, p.returncode, p.stdout)
        # The folder's lock file stays beside the bulletins.
        names = sorted(n for n in os.listdir(mount) if n != ".talvenor-lock")
        if names != ["FILES.ANS", "FILES.ASC"]:
            return "files on the FAT volume: %s" % names
        with open(os.path.join(mount, "FILES.ASC"), "rb") as f:
            if b"1 Areas containing 50 files" not in f.read():
                return "the plain bulletin on FAT is not complete"
    finally:
        subprocess.run(["fusermount", "-u", mount], stderr=subprocess.DEVNULL)
        subprocess.run(["umount", mount], stderr=subprocess.DEVNULL)
    return None


def check_dir_flush(talvenor, make_filecfg, root):
    env = traced_board(root, make_filecfg)
    log = os.path.join(root, "strace.log")
    # -y names every descriptor by its path: the folder flushed is seen
    # whichever way it was opened.
    p = subprocess.run(["strace", "-f", "-y", "-o", log, "-e",
                        "trace=rename,renameat,renameat2,fsync", talvenor, "-F", "RUN0.CTL"],
                       cwd=root, env=env, capture_output=True, timeout=60)
    if p.returncode != 0:
        return "run under strace: exit code %d" % p.returncode
    renames = 0
    pending = False
    for line in open(log):
        if re.search(r"rename(at2?)?\(.*\)\s+= 0", line):
            if pending:
                return "a second rename before the directory was flushed"
            renames += 1
            pending = True
        if re.search(r"fsync\(\d+<[^>]*/c/txt>\)\s+= 0", line) and pending:
            pending = False
    if renames != 2 or pending:
        return "%d renames seen; directory flushed after each: %s" % (renames, not pending)
    return None


def check_memory(talvenor, make_filecfg, root):
    env = make_board(root, make_filecfg)
    runs = {}  # KiB -> exit code

    def run_at(kib):
        if kib in runs:
            return runs[kib]
        limit = kib * 1024

        def cap():
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        p = subprocess.run([talvenor, "-F", "RUN0.CTL"], cwd=root, env=env,
                           capture_output=True, preexec_fn=cap, timeout=60)
        ok = (p.returncode == 0 and p.stdout == b"") or \
             (p.returncode == 1 and p.stdout == b"Not enough memory for buffers available.\n") or \
             p.returncode == 127  # the loader itself could not map the program
        if not ok:
            raise ValueError("limit %d KiB: exit code %d, stdout %r, stderr %r" % (
                kib, p.returncode, p.stdout, p.stderr[-200:]))
        runs[kib] = p.returncode
        return p.returncode

    def lowest(low, high, reached):
        """The lowest limit in 4 KiB steps from which reached(exit code) holds."""
        while high - low > 4:
            middle = (low + high) // 8 * 4
            if reached(run_at(middle)):
                high = middle
            else:
                low = middle
        return high

    low, high = 4096, 8192
    try:
        if run_at(high) != 0:
            return "no run succeeded even at 8 MiB"
        # Below the first edge the loader cannot map the program; from the
        # second every run succeeds. Allocations of the program fail only
        # between them, where the bands of one allocation or another failing
        # first are a few KiB wide: every 4 KiB step there, coarse steps
        # elsewhere.
        mapped = lowest(low, high, lambda code: code != 127)
        succeeds = lowest(mapped, high, lambda code: code == 0)
        for kib in range(max(low, mapped - 32), min(high, succeeds + 32), 4):
            run_at(kib)
        for kib in range(low, high, 64):
            run_at(kib)
    except ValueError as failure:
        return str(failure)
    outcomes = {}
    for code in runs.values():
        outcomes[code] = outcomes.get(code, 0) + 1
    print("%d runs; the program maps from %d KiB and succeeds from %d KiB; exit codes: %s" % (
        len(runs), mapped, succeeds, outcomes))
    return None


NOBODY = 65534


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def check_set_id(talvenor, make_filecfg, root):
    if os.geteuid() != 0:
        raise SystemExit(SKIP)
    env = make_board(root, make_filecfg)
    os.chmod(root, 0o755)  # mkdtemp made it 0700
    copy = os.path.join(root, "talvenor-setuid")
    shutil.copy(talvenor, copy)
    os.chown(copy, 0, 0)
    os.chmod(copy, 0o4755)
    p = subprocess.run([copy, "-F", "RUN0.CTL"], cwd=root, env=env, capture_output=True,
                       preexec_fn=as_nobody, timeout=60)
    if p.returncode != 3 or p.stdout != b"Open error on C:\\TXT\\FILES.ASC.\n":
        return "exit code %d, stdout %r: the run kept root's rights" % (p.returncode, p.stdout)
    if os.listdir(os.path.join(root, "c", "txt")):
        return "written into root's folder: %s" % os.listdir(os.path.join(root, "c", "txt"))
    return None


def check_folder_lock(talvenor, make_filecfg, root):
    if os.geteuid() != 0:
        raise SystemExit(SKIP)
    env = make_board(root, make_filecfg)
    os.chmod(root, 0o755)
    txt = os.path.join(root, "c", "txt")
    # nobody takes every lock it can reach on the folder and keeps them.
    if not shutil.which("flock"):
        raise SystemExit(SKIP)
    holder = subprocess.Popen(["flock", "--exclusive", txt, "sh", "-c", "echo held; sleep 120"],
                              stdout=subprocess.PIPE, preexec_fn=as_nobody,
                              start_new_session=True)
    try:
        if holder.stdout.readline().strip() != b"held":
            return "the holder could not lock the folder"
        try:
            p = subprocess.run([talvenor, "-F", "RUN0.CTL"], cwd=root, env=env,
                               capture_output=True, timeout=30)
        except subprocess.TimeoutExpired:
            return "the run waited for nobody's lock on the folder"
        if p.returncode != 0:
            return "exit code %d, stdout %r" % (p.returncode, p.stdout)
        st = os.stat(os.path.join(txt, ".talvenor-lock"))
        if (st.st_mode & 0o7777, st.st_uid) != (0o600, 0):
            return "lock file mode %04o owner %d" % (st.st_mode & 0o7777, st.st_uid)
    finally:
        os.killpg(holder.pid, signal.SIGKILL)  # flock, its shell and the sleep
        holder.wait()
        holder.stdout.close()
    return None


def thread_starts(talvenor, root, env, args):
    """How many threads a run starts (clone calls that share its memory)."""
    log = os.path.join(root, "threads.log")
    p = subprocess.run(["strace", "-f", "-o", log, "-e", "trace=clone,clone3", talvenor]
                       + args, cwd=root, env=env, capture_output=True, timeout=120)
    if p.returncode != 0:
        return None, "%s: exit code %d, stderr %r" % (args, p.returncode, p.stderr[-200:])
    with open(log) as f:
        return sum(1 for line in f if "CLONE_VM" in line and "= " in line), None


def check_threads(talvenor, make_filecfg, root):
    env = traced_board(root, make_filecfg)
    # Forty areas in lower-case folders that the DOS paths name in upper
    # case, so the lookups, the census and the lists all have work for a
    # pool.
    with open(os.path.join(root, "areas.txt"), "w") as f:
        for n in range(40):
            folder = os.path.join(root, "c", "area%02d" % n)
            os.makedirs(folder)
            for i in range(30):
                with open(os.path.join(folder, "f%03d.zip" % i), "wb") as g:
                    g.truncate(i)
            with open(os.path.join(folder, "files.bbs"), "w") as g:
                g.write("".join("F%03d.ZIP  File %d\r\n" % (i, i) for i in range(30)))
            f.write("Area %d | C:\\AREA%02d\n" % (n, n))
    subprocess.run([make_filecfg, os.path.join(root, "areas.txt"),
                    os.path.join(root, "FILECFG.DAT")], check=True)
    with open(os.path.join(root, "RUN0.CTL"), "w") as f:
        f.write("PATH C:\\TXT\\FILES\nFILESPECS *.ZIP\nNEWFILES 7\n")
    env["SOURCE_DATE_EPOCH"] = str(int(time.time()))
    ceilings = {"default": None, "1": 1, "3": 3}
    starts = {}
    for jobs, ceiling in ceilings.items():
        args = ["-F", "RUN0.CTL"] + ([] if ceiling is None else ["--jobs=%d" % ceiling])
        count, failure = thread_starts(talvenor, root, env, args)
        if failure:
            return failure
        starts[jobs] = count
        if ceiling is not None and count > (0 if ceiling == 1 else ceiling):
            return "--jobs=%d started %d threads (all: %s)" % (ceiling, count, starts)
    if starts["default"] == 0:
        return "the default run started no thread, so the board shows nothing: %s" % starts
    return None


def check_descriptors(talvenor, make_filecfg, root):
    if not shutil.which("strace") or not os.path.exists("/dev/ptmx"):
        raise SystemExit(SKIP)
    env = make_board(root, make_filecfg)
    env["ASAN_OPTIONS"] = "detect_leaks=0"  # LeakSanitizer cannot run under ptrace
    # A FILECFG.DAT that is a link to a device whose opening does something.
    device_board = os.path.join(root, "device")
    os.makedirs(device_board)
    os.symlink("/dev/ptmx", os.path.join(device_board, "FILECFG.DAT"))
    shutil.copy(os.path.join(root, "RUN0.CTL"), device_board)
    log = os.path.join(root, "device.log")
    p = subprocess.run(["strace", "-f", "-o", log, "-e", "trace=open,openat", talvenor,
                        "-F", "RUN0.CTL"], cwd=device_board, env=env, capture_output=True,
                       timeout=60)
    if p.returncode != 3 or b"Error Opening FILECFG.DAT." not in p.stderr:
        return "device FILECFG.DAT: exit code %d, stderr %r" % (p.returncode, p.stderr[-200:])
    for line in open(log):
        if re.search(r'open(at)?\(.*"[^"]*(ptmx|FILECFG\.DAT)"', line) and "O_PATH" not in line:
            return "the device was opened: " + line.strip()
    # Standard output and error closed at start.
    log = os.path.join(root, "closed.log")
    p = subprocess.run(["strace", "-f", "-o", log, "-e", "trace=open,openat", "sh", "-c",
                        'exec "$@" >&- 2>&-', "sh", talvenor, "-F", "RUN0.CTL"],
                       cwd=root, env=env, capture_output=True, timeout=60)
    if p.returncode != 0:
        return "closed standard output and error: exit code %d" % p.returncode
    # The loader's (and a sanitizer runtime's) own files come and go before
    # the program starts.
    loader = ("/etc/ld.so", "/lib", "/usr/lib", "/usr/share/locale", "/proc/self/cmdline",
              "/proc/self/maps", "/proc/self/environ", "/proc/self/auxv", "/proc/self/status")
    for line in open(log):
        m = re.search(r'open(at)?\(.*"([^"]*)".*\)\s+= ([12])$', line)
        if m and m.group(2) != "/dev/null" and not m.group(2).startswith(loader):
            return "a file took a standard descriptor: " + line.strip()
    with open(os.path.join(root, "c", "txt", "FILES.ASC"), "rb") as f:
        if b"Gathering" in f.read() or not os.path.exists(os.path.join(root, "c", "txt", "FILES.ANS")):
            return "the bulletins were not written as they should"
    return None


def check_filecfg_reads(talvenor, make_filecfg, root):
    env = traced_board(root, make_filecfg)
    with open(os.path.join(root, "areas.txt"), "w") as f:
        f.write("!repeat 1000 Area %d | C:\\A\n")
    subprocess.run([make_filecfg, os.path.join(root, "areas.txt"),
                    os.path.join(root, "FILECFG.DAT")], check=True)
    log = os.path.join(root, "reads.log")
    p = subprocess.run(["strace", "-f", "-y", "-o", log, "-e", "trace=read", talvenor, "-F",
                        "RUN0.CTL"], cwd=root, env=env, capture_output=True, timeout=60)
    if p.returncode != 0:
        return "exit code %d: %r" % (p.returncode, p.stdout)
    reads = sum(1 for line in open(log) if re.search(r"read\(\d+<[^>]*FILECFG\.DAT>", line))
    # 234,000 bytes: four reads of 64 KiB and the one that finds the end.
    if reads > 6:
        return "FILECFG.DAT of 1,000 records took %d reads" % reads
    print("FILECFG.DAT of 1,000 records: %d reads" % reads)
    return None


def check_big_parent(talvenor, make_filecfg, root):
    """A folder of 20,000 entries above 40 areas, named in another case
    than FILECFG.DAT's (C:\\FILES\\GAMES7 for files/games7), and two areas
    by DOSBox short name: the folder is listed once, for every number of
    workers, and every area is found."""
    env = traced_board(root, make_filecfg)
    files = os.path.join(root, "c", "files")
    os.makedirs(files)
    for i in range(20000):
        open(os.path.join(files, "O%05d" % i), "w").close()
    for i in range(40):
        os.makedirs(os.path.join(files, "games%d" % i))
        with open(os.path.join(files, "games%d" % i, "G.ZIP"), "wb") as f:
            f.truncate(i + 1)
    for name in ("Long Named Area", "Another Long Area"):
        os.makedirs(os.path.join(files, name))
        open(os.path.join(files, name, "L.ZIP"), "w").close()
    with open(os.path.join(root, "areas.txt"), "w") as f:
        for i in range(40):
            f.write("Games %d | C:\\FILES\\GAMES%d\n" % (i, i))
        f.write("Long | C:\\FILES\\LONGNA~1\nAnother | C:\\FILES\\ANOTHE~1\n")
    subprocess.run([make_filecfg, os.path.join(root, "areas.txt"),
                    os.path.join(root, "FILECFG.DAT")], check=True)
    for jobs in ("1", "8"):
        log = os.path.join(root, "opens.log")
        p = subprocess.run(["strace", "-f", "-o", log, "-e", "trace=openat", talvenor,
                            "--jobs=" + jobs, "-F", "RUN0.CTL"], cwd=root, env=env,
                           capture_output=True, timeout=120)
        if p.returncode != 0:
            return "exit code %d: %r" % (p.returncode, p.stdout)
        if b"Warning" in p.stderr:
            return "an area was not found: %r" % p.stderr
        listed = sum(1 for line in open(log)
                     if re.search(r'openat\([^,]*, "%s/?"' % re.escape(files), line))
        if listed != 1:
            return "--jobs=%s: the folder of 20,000 entries was opened %d times" % (jobs, listed)
    print("the folder of 20,000 entries above 42 areas: opened once, at --jobs=1 and 8")
    return None


RACE_RUNS = 200
SWAP_NAMES = None  # the helper that changes names (--swap-names)
BOARD_USER = 1234


def race(talvenor, cwd, env, swap, won):
    """RACE_RUNS runs of talvenor while swap_names changes names (`swap`:
    its mode, folder and two names); None, or how many runs `won` (called
    after each run with its result) says the board's user won."""
    if os.geteuid() != 0 or not SWAP_NAMES:
        raise SystemExit(SKIP)
    swapper = subprocess.Popen([SWAP_NAMES] + list(swap) + ["120"], stdout=subprocess.PIPE)
    wins = 0
    try:
        if swapper.stdout.readline().strip() != b"ready":
            return "swap_names did not start"
        for _ in range(RACE_RUNS):
            p = subprocess.run([talvenor, "--jobs=1"], cwd=cwd, env=env, capture_output=True,
                               timeout=60)
            if won(p):
                wins += 1
    finally:
        swapper.terminate()
        swapper.wait()
        swapper.stdout.close()
    print("%d of %d runs won by the board's user" % (wins, RACE_RUNS))
    return "the board's user won %d of %d runs" % (wins, RACE_RUNS) if wins else None


def race_board(root, make_filecfg, area_lines, control="PATH C:\\TXT\\FILES\nFILESPECS *.ZIP\n"):
    """Root's board in `root`: the control file, FILECFG.DAT of the areas
    `area_lines`, the bulletin folder c/txt, all root's, in folders root
    alone may change."""
    os.chmod(root, 0o755)
    os.makedirs(os.path.join(root, "c", "txt"))
    with open(os.path.join(root, "areas.txt"), "w") as f:
        f.write(area_lines)
    subprocess.run([make_filecfg, os.path.join(root, "areas.txt"),
                    os.path.join(root, "FILECFG.DAT")], check=True)
    with open(os.path.join(root, "TALVENOR.CTL"), "w") as f:
        f.write(control)
    return dict(ENV, TALVENOR_DRIVE_C=os.path.join(root, "c"))


def secret_folder(root):
    """A folder only root may read, with a file of 777,777 bytes."""
    secret = os.path.join(root, "secret")
    os.makedirs(secret)
    with open(os.path.join(secret, "S.ZIP"), "wb") as f:
        f.truncate(777777)
    os.chmod(secret, 0o700)
    return secret


def counted_secret(root):
    def won(p):
        with open(os.path.join(root, "c", "txt", "FILES.ASC"), "rb") as f:
            return b"777" in f.read()
    return won


def check_planted_control_file(talvenor, make_filecfg, root):
    env = race_board(root, make_filecfg, "Area | C:\\A\n")
    os.makedirs(os.path.join(root, "c", "A"))
    board = os.path.join(root, "board")
    os.makedirs(board)
    os.chmod(board, 0o1777)
    for name in ("TALVENOR.CTL", "FILECFG.DAT"):
        os.rename(os.path.join(root, name), os.path.join(board, name))
    os.rename(os.path.join(board, "TALVENOR.CTL"), os.path.join(board, "talvenor.ctl"))
    planted = os.path.join(board, "planted")
    with open(planted, "w") as f:
        f.write("PATH C:\\TXT\\EVIL\nFILESPECS *.ZIP\n")
    os.chown(planted, BOARD_USER, BOARD_USER)
    evil = os.path.join(root, "c", "txt", "EVIL.ASC")

    def won(p):
        if os.path.exists(evil):
            os.remove(evil)
            return True
        return False
    return race(talvenor, board, env, ("move", board, "planted", "TALVENOR.CTL"), won)


def check_swapped_file_and_link(talvenor, make_filecfg, root):
    env = race_board(root, make_filecfg, "Area | C:\\A\n")
    secret_folder(root)
    area = os.path.join(root, "c", "A")
    os.makedirs(area)
    with open(os.path.join(area, "F.ZIP"), "wb") as f:
        f.write(b"x")
    os.symlink("../../secret/S.ZIP", os.path.join(area, "L.ZIP"))
    for name in ("F.ZIP", "L.ZIP", "."):
        os.lchown(os.path.join(area, name), BOARD_USER, BOARD_USER)
    return race(talvenor, root, env, ("exchange", area, "F.ZIP", "L.ZIP"), counted_secret(root))


def check_swapped_links(talvenor, make_filecfg, root):
    env = race_board(root, make_filecfg, "Area | C:\\A\n")
    secret_folder(root)
    c = os.path.join(root, "c")
    os.makedirs(os.path.join(c, "real"))
    with open(os.path.join(c, "real", "R.ZIP"), "wb") as f:
        f.write(b"x")
    os.symlink("real", os.path.join(c, "A"))  # root's
    os.symlink("../secret", os.path.join(c, "B"))
    os.lchown(os.path.join(c, "B"), BOARD_USER, BOARD_USER)
    os.chown(c, BOARD_USER, BOARD_USER)  # the board's user may rename in it
    return race(talvenor, root, env, ("exchange", c, "A", "B"), counted_secret(root))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--talvenor", required=True)
    parser.add_argument("--make-filecfg", required=True)
    parser.add_argument("--swap-names", default="", help="tests/support/swap_names")
    checks = {"concurrent": check_concurrent, "fat": check_fat, "dir-flush": check_dir_flush,
              "memory": check_memory, "set-id": check_set_id, "folder-lock": check_folder_lock,
              "descriptors": check_descriptors, "filecfg-reads": check_filecfg_reads,
              "big-parent": check_big_parent, "threads": check_threads,
              "planted-control-file": check_planted_control_file,
              "swapped-file-and-link": check_swapped_file_and_link,
              "swapped-links": check_swapped_links}
    parser.add_argument("check", choices=sorted(checks))
    opts = parser.parse_args()
    global SWAP_NAMES
    SWAP_NAMES = os.path.abspath(opts.swap_names) if opts.swap_names else None
    check = checks[opts.check]
    root = tempfile.mkdtemp(prefix="talvenor-host-")
    try:
        failure = check(os.path.abspath(opts.talvenor), os.path.abspath(opts.make_filecfg), root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failure:
        print("FAIL %s: %s" % (opts.check, failure))
        return 1
    print("ok " + opts.check)
    return 0


if __name__ == "__main__":
    sys.exit(main())
