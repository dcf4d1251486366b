#!/usr/bin/env python3
"""Runs one end-to-end case of talvenor and compares every output byte for byte.

A case is a folder (see README.md beside this file):
  args         the command-line words, one per line (optional)
  env          KEY=VALUE lines added to the base environment; @ROOT@ is the
               case's scratch tree (optional)
  cwd          the folder, inside the tree, to run in (optional)
  tree/        files copied into the scratch tree (optional)
  setup        directives that build the rest of the tree (optional; a
               word in double quotes may hold blanks):
                 filecfg LIST OUT    write OUT from the readable area list LIST
                 size PATH N         a sparse file of N bytes
                 files DIR N EXT [SIZE]  N files F000001.EXT ... in DIR, each
                                     a sparse file of SIZE bytes (default 0)
                 dir PATH            a directory
                 mtime PATH OFFSET   the modification time of PATH: the fixed
                                     SOURCE_DATE_EPOCH plus OFFSET seconds
                 line PATH START N TEXT  append to PATH a line of START (\\s is a
                                     blank) and TEXT repeated N times
                 lines PATH N TEXT   append to PATH N lines of TEXT (\\s as above)
                 link TARGET PATH    a symbolic link
                 hardlink TARGET PATH  a second name PATH for the file TARGET
                 acl ENTRIES PATH    setfacl -m ENTRIES PATH (a POSIX ACL); skipped
                                     where setfacl is missing
                 fifo PATH           a named pipe
                 fsize N             limit the files talvenor writes to N bytes
                 nofile N            limit talvenor to N open descriptors
                 chown UID:GID PATH  owner of PATH (a link itself, not its
                                     target); needs root, else the case is
                                     skipped
                 own UID:GID PATH    the same for PATH and everything below it
                 chmod MODE PATH     octal mode of PATH
                 device PATH         a character device like /dev/null;
                                     needs root, else the case is skipped
                 shim WHAT           load the fault shim (tests/support/
                                     fault_shim.cc) with TALVENOR_SHIM=WHAT
  posix-only   present: the case runs on POSIX hosts only; the file says why
               (with --windows the case is skipped)
  tty          present: standard error is a pseudo-terminal (colour console)
  not-root     present: a suite run by root runs the case as nobody (65534)
               (not with --windows),
               for what only root's runs refuse; the file says why
  closed-stderr  present: standard error is a pipe nobody reads (closed)
  stdout-full  present: standard output is /dev/full (every write fails)
  tmpfs        present: the scratch tree is on /dev/shm (files up to 2^63-1
               bytes); skipped where there is none
  expected/    rc, stdout, stderr (the scratch tree's path reads @ROOT@), and files/ with every file the tree must
               hold afterwards, compared byte for byte; NAME.windows (an
               output or a file under files/), where present, is what a
               Windows build gives instead, and
               NAME.windows-why says why; files.same lists "PATH GOLDEN"
               lines: the file the tree must hold at PATH is ../golden/GOLDEN
               beside this file (one copy of a bulletin many cases write)
  absent       paths that must not exist after the run, one per line
  owners       "PATH MODE UID:GID" lines checked after the run (the file may
               have been made anew)
  unstable     files that must exist afterwards but whose bytes are not
               compared (a bulletin stamped with the current time)

Every other file of the tree, and every link, must be exactly as before the
run: no stray writes. A run that takes longer than a minute fails (a hang).
The run gets only TZ=UTC, a fixed SOURCE_DATE_EPOCH, PATH and the case's env.
--update rewrites expected/ from what the run produced: review the diff.
Exit code 77 means skipped (CTest's SKIP_RETURN_CODE).

--windows runs a Windows build under --emulator (Wine): the scratch tree's
paths in env read Z:\..., standard output is compared with CR LF line ends,
as on every host, the lock file a run leaves beside the files it writes
is allowed (on POSIX it must have mode 0600). Setup directives that Windows has no form for (FIFOs, links,
owners, devices, the shim, a file-size limit) skip the case.
"""

import argparse
import hashlib
import os
import pty
import resource
import select
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import tty

# Tue Mar 05 1991 14:07:09 UTC, the time stamp of the sample bulletins.
FIXED_EPOCH = "668182029"
TEMPORARY_PREFIX = ".talvenor-tmp-"
SKIP = 77
TIMEOUT = 60


class Skip(Exception):
    pass


def read_lines(path):
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.rstrip("\n") != ""]


WINDOWS = False     # set by --windows
EMULATOR = []       # the command that runs a Windows program here
LOCK_FILE = ".talvenor-lock"


def host_path(path):
    """The path as the program under test sees it."""
    return "Z:" + path.replace("/", "\\") if WINDOWS else path


def setup_words(line):
    """A setup line's words; a word in double quotes may hold blanks, and a
    backslash is a plain character."""
    lexer = shlex.shlex(line, posix=True)
    lexer.whitespace_split = True
    lexer.escape = ""
    lexer.quotes = '"'
    words = list(lexer)
    return words[0], words[1:]


def write_area_file(make_filecfg, area_list, out):
    """Runs the area-file writer of the build. Under Wine, on a machine that
    is busy, a program now and then ends at start with status 1 and no word
    (seen in the setup step only, never in the program under test); the
    writer is tried again then, and its output is shown if it fails for
    good."""
    tries = 3 if EMULATOR else 1
    for attempt in range(tries):
        proc = subprocess.run(EMULATOR + [make_filecfg, area_list, out],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if proc.returncode == 0:
            return
        if proc.stdout:  # the writer itself said what is wrong: no retry
            break
    raise SystemExit("make_filecfg %s %s: exit %d: %s" %
                     (area_list, out, proc.returncode, proc.stdout.decode(errors="replace")))


def build_tree(case, root, make_filecfg, options):
    tree = os.path.join(case, "tree")
    if os.path.isdir(tree):
        for dirpath, dirnames, names in os.walk(tree):
            if not dirnames and not names:
                raise SystemExit("git keeps no empty directory: use 'dir %s' in setup" %
                                 os.path.relpath(dirpath, tree))
        shutil.copytree(tree, root, symlinks=True, dirs_exist_ok=True)
    limits = {}
    for line in read_lines(os.path.join(case, "setup")):
        if line.startswith("#"):
            continue
        verb, rest = setup_words(line)
        at = lambda p: os.path.join(root, p)
        if WINDOWS and verb in ("fifo", "link", "hardlink", "acl", "chown", "own", "device",
                                "shim", "fsize", "nofile"):
            raise Skip("no Windows form for the setup directive '%s'" % verb)
        if verb == "filecfg":
            write_area_file(make_filecfg, host_path(at(rest[0])), host_path(at(rest[1])))
        elif verb == "size":
            os.makedirs(os.path.dirname(at(rest[0])), exist_ok=True)
            with open(at(rest[0]), "wb") as f:
                f.truncate(int(rest[1]))
        elif verb == "files":
            os.makedirs(at(rest[0]), exist_ok=True)
            size = int(rest[3]) if len(rest) > 3 else 0
            for i in range(1, int(rest[1]) + 1):
                with open(os.path.join(at(rest[0]), "F%06d.%s" % (i, rest[2])), "wb") as f:
                    f.truncate(size)
        elif verb == "line":
            with open(at(rest[0]), "ab") as f:
                start = rest[1].replace("\\s", " ").encode()
                f.write(start + rest[3].encode() * int(rest[2]) + b"\n")
        elif verb == "lines":
            with open(at(rest[0]), "ab") as f:
                f.write((rest[2].replace("\\s", " ") + "\n").encode() * int(rest[1]))
        elif verb == "dir":
            os.makedirs(at(rest[0]), exist_ok=True)
        elif verb == "mtime":
            when = int(FIXED_EPOCH) + int(rest[1])
            os.utime(at(rest[0]), (when, when))
        elif verb == "link":
            os.makedirs(os.path.dirname(at(rest[1])), exist_ok=True)
            os.symlink(rest[0], at(rest[1]))
        elif verb == "hardlink":
            os.makedirs(os.path.dirname(at(rest[1])), exist_ok=True)
            os.link(at(rest[0]), at(rest[1]))
        elif verb == "acl":
            if not shutil.which("setfacl"):
                raise Skip("setfacl is missing (the acl package)")
            subprocess.run(["setfacl", "-m", rest[0], at(rest[1])], check=True)
        elif verb == "fifo":
            os.mkfifo(at(rest[0]))
        elif verb == "fsize":
            limits[resource.RLIMIT_FSIZE] = int(rest[0])
        elif verb == "nofile":
            limits[resource.RLIMIT_NOFILE] = int(rest[0])
        elif verb in ("chown", "own"):
            if os.geteuid() != 0:
                raise Skip("%s needs root" % verb)
            uid, gid = (int(x) for x in rest[0].split(":"))
            os.lchown(at(rest[1]), uid, gid)
            if verb == "own":
                for dirpath, dirnames, names in os.walk(at(rest[1])):
                    for n in dirnames + names:
                        os.lchown(os.path.join(dirpath, n), uid, gid)
        elif verb == "device":
            if os.geteuid() != 0:
                raise Skip("a device node needs root")
            os.makedirs(os.path.dirname(at(rest[0])), exist_ok=True)
            os.mknod(at(rest[0]), 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        elif verb == "chmod":
            os.chmod(at(rest[1]), int(rest[0], 8))
        elif verb == "shim":
            options["shim"] = rest[0]
        else:
            raise SystemExit("unknown setup directive: " + line)
    return limits


def snapshot(root):
    """Every path under root with what it is: content hash, mode, owner, link target."""
    seen = {}
    for dirpath, dirnames, names in os.walk(root):
        for n in dirnames + names:
            p = os.path.join(dirpath, n)
            st = os.lstat(p)
            if stat.S_ISLNK(st.st_mode):
                what = ("link", os.readlink(p))
            elif stat.S_ISREG(st.st_mode) and st.st_size > 1 << 20:
                what = ("file", st.st_size)  # large sparse files: the size will do
            elif stat.S_ISREG(st.st_mode):
                with open(p, "rb") as f:
                    what = ("file", hashlib.sha256(f.read()).hexdigest())
            elif stat.S_ISDIR(st.st_mode):
                what = ("dir",)
            else:
                what = ("special", stat.S_IFMT(st.st_mode))
            seen[os.path.relpath(p, root)] = what + (st.st_mode & 0o7777, st.st_uid, st.st_gid)
    return seen


def run_case(case, talvenor, make_filecfg, root, shim_library, jobs):
    options = {}
    limits = build_tree(case, root, make_filecfg, options)
    before = snapshot(root)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC",
           "SOURCE_DATE_EPOCH": FIXED_EPOCH}
    if "shim" in options:
        env["LD_PRELOAD"] = shim_library
        env["TALVENOR_SHIM"] = options["shim"]
        env["ASAN_OPTIONS"] = "verify_asan_link_order=0"
    for line in read_lines(os.path.join(case, "env")):
        key, _, value = line.partition("=")
        if WINDOWS and "@ROOT@" in value:
            value = value.replace("/", "\\")
        env[key] = value.replace("@ROOT@", host_path(root))
    if WINDOWS:
        for key in ("WINEPREFIX", "WINEDEBUG", "TALVENOR_WINEPREFIX"):
            if key in os.environ:
                env[key] = os.environ[key]
    args = read_lines(os.path.join(case, "args"))
    if jobs:
        # First, so that it can never be the word after -F.
        args = ["--jobs=%d" % jobs] + args
    cwd_lines = read_lines(os.path.join(case, "cwd"))
    cwd = os.path.join(root, cwd_lines[0]) if cwd_lines else root

    as_nobody = (not WINDOWS and os.path.exists(os.path.join(case, "not-root")) and
                 os.geteuid() == 0)

    def limit():
        # New files get 0666 less this mask whoever runs the suite.
        os.umask(0o022)
        if as_nobody:
            os.setgroups([])
            os.setgid(65534)
            os.setuid(65534)
        # For RLIMIT_FSIZE the default SIGXFSZ action stays: talvenor itself
        # must ignore it.
        for which, value in limits.items():
            resource.setrlimit(which, (value, value))

    if os.path.exists(os.path.join(case, "tty")):
        env.setdefault("TERM", "xterm")
        master, slave = pty.openpty()
        tty.setraw(slave)  # no LF to CR LF translation: see the bytes as written
        proc = subprocess.Popen([talvenor] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=slave, preexec_fn=limit)
        os.close(slave)
        stderr = b""
        deadline = time.monotonic() + TIMEOUT
        while True:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([master], [], [], left)[0]:
                proc.kill()  # a hung run fails the case rather than hanging ctest
                proc.wait()
                os.close(master)
                raise subprocess.TimeoutExpired(talvenor, TIMEOUT)
            try:
                chunk = os.read(master, 65536)
            except OSError:
                break
            if not chunk:
                break
            stderr += chunk
        stdout = proc.stdout.read()
        proc.wait(timeout=max(1, deadline - time.monotonic()))
        os.close(master)
    elif os.path.exists(os.path.join(case, "closed-stderr")):
        read_end, write_end = os.pipe()
        os.close(read_end)
        proc = subprocess.run(EMULATOR + [talvenor] + args, cwd=cwd, env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=write_end,
                              preexec_fn=limit, timeout=TIMEOUT)
        os.close(write_end)
        stdout, stderr = proc.stdout, b""
    elif os.path.exists(os.path.join(case, "stdout-full")):
        with open("/dev/full", "wb") as full:
            proc = subprocess.run(EMULATOR + [talvenor] + args, cwd=cwd, env=env,
                                  stdin=subprocess.DEVNULL, stdout=full, stderr=subprocess.PIPE,
                                  preexec_fn=limit, timeout=TIMEOUT)
        stdout, stderr = b"", proc.stderr
    else:
        proc = subprocess.run(EMULATOR + [talvenor] + args, cwd=cwd, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, preexec_fn=limit,
                              timeout=TIMEOUT)
        stdout, stderr = proc.stdout, proc.stderr
    # Host paths in the output name the scratch tree as @ROOT@.
    stdout = stdout.replace(host_path(root).encode(), b"@ROOT@").replace(root.encode(), b"@ROOT@")
    stderr = stderr.replace(host_path(root).encode(), b"@ROOT@").replace(root.encode(), b"@ROOT@")
    outputs = {"rc": ("%d\n" % proc.returncode).encode(), "stdout": stdout, "stderr": stderr}
    return outputs, before


def show(data):
    return "\n".join(repr(line) for line in data.split(b"\n"))


def diff(name, expected, actual):
    import difflib
    lines = difflib.unified_diff(show(expected).splitlines(), show(actual).splitlines(),
                                 "expected/" + name, "actual/" + name, lineterm="")
    return "\n".join(list(lines)[:80])


def bulletin_files(root):
    found = []
    for dirpath, _, names in os.walk(root):
        for name in names:
            if name.upper().endswith((".ASC", ".ANS", ".HTM", ".JSON", ".JSN")):
                found.append(os.path.relpath(os.path.join(dirpath, name), root))
    return sorted(found)


def check_owners(case, root, failures):
    for line in read_lines(os.path.join(case, "owners")):
        rel, mode, owner = line.split()
        st = os.stat(os.path.join(root, rel))
        got = "%04o %d:%d" % (st.st_mode & 0o7777, st.st_uid, st.st_gid)
        if got != "%s %s" % (mode, owner):
            failures.append("%s: mode and owner %s, expected %s %s" % (rel, got, mode, owner))


def check_unchanged(before, after, allowed, failures):
    for rel in sorted(set(before) | set(after)):
        if os.path.basename(rel) == LOCK_FILE and rel not in before:
            # The lock file a run leaves beside the files it wrote: its
            # writer's own, and nobody else's to open.
            if not WINDOWS and after[rel][0] == "file" and after[rel][2] != 0o600:
                failures.append("lock file %s has mode %04o, not 0600" % (rel, after[rel][2]))
            continue
        if rel in allowed or (rel not in before and
                              os.path.basename(rel).startswith(TEMPORARY_PREFIX)):
            continue
        if before.get(rel) != after.get(rel):
            if before.get(rel, ("",))[0] == "dir" and after.get(rel, ("",))[0] == "dir":
                continue  # a directory's entries are checked one by one
            failures.append("changed by the run: %s (%s -> %s)" %
                            (rel, before.get(rel), after.get(rel)))


GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "golden")


def shared_goldens(expected_dir):
    """PATH -> the shared golden file that the tree must hold there."""
    same = {}
    for line in read_lines(os.path.join(expected_dir, "files.same")):
        rel, golden = line.split()
        same[rel] = os.path.join(GOLDEN, golden)
    return same


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--talvenor", required=True)
    parser.add_argument("--make-filecfg", required=True)
    parser.add_argument("--shim", default="", help="the fault shim library")
    parser.add_argument("--jobs", type=int, default=0,
                        help="run with --jobs=N; every N must give the same expected files")
    parser.add_argument("--windows", action="store_true", help="a Windows build (see above)")
    parser.add_argument("--emulator", default="", help="runs the Windows programs (wine)")
    parser.add_argument("--update", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep the scratch tree")
    parser.add_argument("case")
    opts = parser.parse_args()
    case = os.path.abspath(opts.case)
    expected_dir = os.path.join(case, "expected")
    global WINDOWS, EMULATOR
    WINDOWS = opts.windows
    EMULATOR = [opts.emulator] if opts.emulator else []
    if WINDOWS:
        for marker in ("posix-only", "tty"):
            if os.path.exists(os.path.join(case, marker)):
                why = " ".join(read_lines(os.path.join(case, marker))) or marker
                print("skipped on Windows: " + why)
                return SKIP

    base = None
    if os.path.exists(os.path.join(case, "tmpfs")):
        if not os.path.isdir("/dev/shm"):
            print("skipped: no /dev/shm")
            return SKIP
        base = "/dev/shm"
    root = tempfile.mkdtemp(prefix="talvenor-e2e-", dir=base)
    failures = []
    try:
        try:
            outputs, before = run_case(case, os.path.abspath(opts.talvenor),
                                       os.path.abspath(opts.make_filecfg), root,
                                       os.path.abspath(opts.shim) if opts.shim else "",
                                       opts.jobs)
        except Skip as why:
            print("skipped: %s" % why)
            return SKIP
        except subprocess.TimeoutExpired:
            print("FAIL %s\nthe run did not end within %d s" % (os.path.basename(case), TIMEOUT))
            return 1
        files_dir = os.path.join(expected_dir, "files")
        unstable = set(read_lines(os.path.join(case, "unstable")))
        same = shared_goldens(expected_dir)
        if opts.update:
            os.makedirs(expected_dir, exist_ok=True)
            for name, data in outputs.items():
                with open(os.path.join(expected_dir, name), "wb") as f:
                    f.write(data)
            listed = set()
            if os.path.isdir(files_dir):
                for dirpath, _, names in os.walk(files_dir):
                    listed |= {os.path.relpath(os.path.join(dirpath, n), files_dir) for n in names
                               if not n.endswith((".windows", ".windows-why"))}
            after = snapshot(root)
            written = {rel for rel in bulletin_files(root) if before.get(rel) != after.get(rel)}
            for rel, golden in same.items():
                if open(golden, "rb").read() != open(os.path.join(root, rel), "rb").read():
                    print("%s differs from the shared %s: edit files.same" % (rel, golden))
                    return 1
            for rel in sorted((listed | written) - unstable - set(same)):
                src = os.path.join(root, rel)
                dst = os.path.join(files_dir, rel)
                if os.path.isfile(src):
                    os.makedirs(os.path.dirname(dst), exist_ok=True)
                    shutil.copyfile(src, dst)
                elif os.path.exists(dst):
                    os.remove(dst)
            print("updated " + case)
            return 0

        for name, data in outputs.items():
            path = os.path.join(expected_dir, name)
            if WINDOWS and os.path.exists(path + ".windows"):
                path += ".windows"  # the bytes that differ on Windows, with the reason beside
            want = open(path, "rb").read() if os.path.exists(path) else b""
            if WINDOWS and name in ("stdout", "stderr"):
                # Standard output in CR LF, as on DOS, and the console's log
                # form with it, so that both read alike in one file.
                want = want.replace(b"\n", b"\r\n")
            if want != data:
                failures.append(diff(name, want, data))
        allowed = set(unstable)
        for rel, golden in same.items():
            allowed.add(rel)
            got_path = os.path.join(root, rel)
            if not os.path.isfile(got_path):
                failures.append("missing file: " + rel)
            elif open(golden, "rb").read() != open(got_path, "rb").read():
                failures.append(diff("files/" + rel, open(golden, "rb").read(),
                                     open(got_path, "rb").read()))
        if os.path.isdir(files_dir):
            for dirpath, _, names in os.walk(files_dir):
                for n in names:
                    if n.endswith((".windows", ".windows-why")):
                        continue
                    rel = os.path.relpath(os.path.join(dirpath, n), files_dir)
                    allowed.add(rel)
                    want_path = os.path.join(dirpath, n)
                    if WINDOWS and os.path.exists(want_path + ".windows"):
                        want_path += ".windows"
                    want = open(want_path, "rb").read()
                    got_path = os.path.join(root, rel)
                    if not os.path.isfile(got_path):
                        failures.append("missing file: " + rel)
                        continue
                    got = open(got_path, "rb").read()
                    if want != got:
                        failures.append(diff("files/" + rel, want, got))
        for rel in unstable:
            if not os.path.isfile(os.path.join(root, rel)):
                failures.append("missing file: " + rel)
        for rel in read_lines(os.path.join(case, "absent")):
            allowed.add(rel)
            if os.path.lexists(os.path.join(root, rel)):
                failures.append("must not exist: " + rel)
        check_owners(case, root, failures)
        # A file whose owner and mode are checked may be made anew.
        allowed |= {line.split()[0] for line in read_lines(os.path.join(case, "owners"))}
        check_unchanged(before, snapshot(root), allowed, failures)
        for dirpath, dirnames, names in os.walk(root):
            for n in names + dirnames:
                rel = os.path.relpath(os.path.join(dirpath, n), root)
                if n.startswith(TEMPORARY_PREFIX) and rel not in before:
                    failures.append("temporary file left behind: " + rel)
    finally:
        if opts.keep:
            print("tree kept in " + root)
        else:
            for dirpath, dirnames, _ in os.walk(root):
                for d in dirnames:
                    p = os.path.join(dirpath, d)
                    if not os.path.islink(p):
                        os.chmod(p, stat.S_IRWXU)
            shutil.rmtree(root, ignore_errors=True)

    if failures:
        print("FAIL " + os.path.basename(case))
        print("\n".join(failures))
        return 1
    print("ok " + os.path.basename(case))
    return 0


if __name__ == "__main__":
    sys.exit(main())
