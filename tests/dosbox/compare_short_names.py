#!/usr/bin/env python3
"""Checks talvenor's reading of DOSBox's short names against DOSBox itself.

Builds folders whose entries have long, short, blank-holding, multi-dot,
hidden, case-variant and alias-like names (and more than nine of one stem),
asks a headless DOSBox for every name it shows (DIR /B), then for the entry
behind each (DIR /B of a folder shows the marker file inside it; TYPE of a
file shows its marker text). Then talvenor --check, given one area per
name, must name the same host entry for each, but where talvenor's own
rule comes first: an entry found as written, or by case (the first in byte
order), is taken before DOSBox's names are asked, and only a name of an
alias's form (BASE~N[.EXT]) is looked up among DOSBox's names, as the
user's manual says; those names are counted apart.

DOSBox runs with SDL_VIDEODRIVER=dummy; where it is not installed the check
is skipped (exit 77).
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

# Names that DOSBox shows alike or numbers against each other.
FIXED = [
    "games", "Games", "GAMES.BAK", "adventure", "Adventure Games", "Ad Ventures", "adventurous",
    ".adventure_cfg", "advent1x", "ab cd", "My.Long.Dir.Name", "Utilities 2024", "UTILIT~1",
    "UTILIT~3", "readme.", "...abc", "ab~1", "abcdefgh~1xx", "x.tar.gz", "README.TXTX",
    "README.TXT", "Caf\u00e9 Games",
] + ["longname%d" % i for i in range(1, 13)] + ["LONGN~10"]
FILES = {"README.TXTX", "README.TXT", "x.tar.gz", "GAMES.BAK", "readme."}


def random_names(rng, count):
    stems = ["adventure", "advent", "utilit", "longname", "ab", "a b", "my.long", "readme"]
    names = set()
    while len(names) < count:
        s = rng.choice(stems)
        k = rng.random()
        if k < 0.3:
            s += str(rng.randint(0, 30))
        elif k < 0.45:
            s = s[:6].upper().replace(" ", "") + "~" + str(rng.randint(1, 12))
        elif k < 0.55:
            s = "." + s
        elif k < 0.65:
            s += " " + rng.choice(["x", "games", "2024"])
        elif k < 0.75:
            s += "." + rng.choice(["txt", "text", "zip"])
        if rng.random() < 0.3:
            s = s.upper()
        names.add(s)
    return sorted(names)


def make_folder(root, folder, names, markers):
    """Each entry of root/folder holds (a folder) or is (a file) a unique
    marker M0000...; markers maps each to the entry's path from root."""
    os.makedirs(os.path.join(root, folder), exist_ok=True)
    for name in names:
        marker = "M%04d" % len(markers)
        path = os.path.join(root, folder, name)
        markers[marker] = os.path.join(folder, name)
        if name in FILES:
            with open(path, "w") as f:
                f.write(marker)
        else:
            os.mkdir(path)
            open(os.path.join(path, marker), "w").close()


def run_dosbox(root, commands):
    """Runs the DOS commands from a batch file on D: (the [autoexec] section
    itself holds only a few kilobytes)."""
    with open(os.path.join(root, "d", "RUN.BAT"), "wb") as f:
        f.write(b"".join(c + b"\r\n" for c in commands))
    conf = os.path.join(root, "dosbox.conf")
    lines = [b"[sdl]", b"output=surface", b"[autoexec]",
             b"mount c " + os.fsencode(os.path.join(root, "c")),
             b"mount d " + os.fsencode(os.path.join(root, "d")),
             b"call d:\\RUN.BAT", b"exit"]
    with open(conf, "wb") as f:
        f.write(b"\n".join(lines) + b"\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=root)
    subprocess.run(["dosbox", "-conf", conf, "-noconsole"], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300, check=False)


def dosbox_names(root, folders, markers):
    """{DOS path: host path relative to root} for every name DOSBox shows."""
    out = os.path.join(root, "d")
    run_dosbox(root, [b"dir /b c:\\%s > d:\\L%d.TXT" % (f, i) for i, f in enumerate(folders)])
    paths = []
    for i, folder in enumerate(folders):
        with open(os.path.join(out, "L%d.TXT" % i), "rb") as f:
            for name in f.read().split(b"\r\n"):
                # The marker files are not among the entries looked up.
                if name and name not in (b".", b"..") and not re.fullmatch(rb"M\d{4}", name):
                    paths.append(folder + b"\\" + name if folder else name)
    commands = []
    for k, path in enumerate(paths):
        commands.append(b"dir /b c:\\%s > d:\\R%d.TXT" % (path, k))
        commands.append(b"type c:\\%s > d:\\T%d.TXT" % (path, k))
    run_dosbox(root, commands)
    found = {}
    for k, path in enumerate(paths):
        text = b""
        for stem in ("R", "T"):
            p = os.path.join(out, "%s%d.TXT" % (stem, k))
            if os.path.exists(p):
                with open(p, "rb") as f:
                    text += f.read()
        m = re.search(rb"M\d{4}", text)
        # None: DOSBox's own DOS refuses the name (a byte above 127, two dots).
        found[b"C:\\" + path] = markers[m.group(0).decode()] if m else None
    return found


def talvenor_names(root, talvenor, make_filecfg, dos_paths):
    """{DOS path: host path relative to root} as talvenor --check resolves it,
    200 paths (the areas a run reports) at a time."""
    shown = {}
    for start in range(0, len(dos_paths), 200):
        shown.update(talvenor_run_names(root, talvenor, make_filecfg, dos_paths[start:start + 200]))
    return shown


def talvenor_run_names(root, talvenor, make_filecfg, dos_paths):
    areas = os.path.join(root, "areas.txt")
    with open(areas, "wb") as f:
        for i, path in enumerate(dos_paths):
            f.write(b"A%d | %s\n" % (i, path))
    subprocess.run([make_filecfg, areas, os.path.join(root, "FILECFG.DAT")], check=True)
    with open(os.path.join(root, "TALVENOR.CTL"), "w") as f:
        f.write("PATH C:\\FILES\nFILESPECS *.*\n")
    env = {"PATH": os.environ.get("PATH", ""), "TZ": "UTC",
           "TALVENOR_DRIVE_C": os.path.join(root, "c")}
    run = subprocess.run([talvenor, "--check"], cwd=root, env=env, capture_output=True)
    shown = {}
    prefix = os.fsencode(os.path.join(root, "c")) + b"/"
    for line in run.stdout.split(b"\n"):
        m = re.match(rb"  (C:\\.*)\\ is (.*?): ", line)
        if m and m.group(2).startswith(prefix):
            shown[m.group(1)] = os.fsdecode(b"c/" + m.group(2)[len(prefix):])
    return shown


def by_own_rule(root, path, found):
    """The entry found as written or by case for the last component of
    path, in the folder DOSBox shows its parent as; None when there is
    none."""
    parent, _, name = path.rpartition(b"\\")
    folder = found.get(parent, "c") if parent != b"C:" else "c"
    entries = os.listdir(os.fsencode(os.path.join(root, folder)))
    if name in entries:
        return os.path.join(folder, os.fsdecode(name))
    same = sorted(e for e in entries if e.upper() == name.upper())
    if same:
        return os.path.join(folder, os.fsdecode(same[0]))
    if not re.fullmatch(rb"[^.~]{0,7}~[0-9]+(\.[^.]{0,3})?", name) or len(name.split(b".")[0]) > 8:
        # Not an alias's form: DOSBox's names are not asked ("readme." that
        # DOSBox shows as README is not found); the path stays as written.
        return os.path.join(folder, os.fsdecode(name))
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--talvenor", required=True)
    parser.add_argument("--make-filecfg", required=True)
    parser.add_argument("--keep", action="store_true", help="leave the scratch tree")
    opts = parser.parse_args()
    opts.talvenor = os.path.abspath(opts.talvenor)
    opts.make_filecfg = os.path.abspath(opts.make_filecfg)
    if shutil.which("dosbox") is None:
        print("skipped: DOSBox is not installed (apt-get install dosbox)")
        return SKIP
    rng = random.Random(20261222)
    root = tempfile.mkdtemp(prefix="talvenor-dosbox-")
    try:
        os.makedirs(os.path.join(root, "d"))
        markers = {}
        make_folder(root, "c", FIXED, markers)
        # A long-named folder (NESTED~1) whose own entries are looked up too.
        make_folder(root, "c/Nested Long Folder", random_names(rng, 60), markers)
        open(os.path.join(root, "c", "Nested Long Folder", "M9999"), "w").close()
        markers["M9999"] = "c/Nested Long Folder"  # a marker among its entries
        # Aliases of one stem past numbers of two and three digits, which
        # keep fewer of the stem, and a real alias-like name among them.
        make_folder(root, "c/One Stem", ["longfilename%d" % i for i in range(1, 131)]
                    + ["LONGF~12", "long file", "longfi~3.txt"], markers)
        open(os.path.join(root, "c", "One Stem", "M9998"), "w").close()
        markers["M9998"] = "c/One Stem"
        found = dosbox_names(root, [b"", b"NESTED~1", b"ONESTE~1"], markers)
        if not found:
            print("DOSBox showed no names: did it run?")
            return 1
        lookups = {p: h for p, h in found.items() if h is not None}
        shown = talvenor_names(root, opts.talvenor, opts.make_filecfg, sorted(lookups))
        wrong = 0
        first = 0
        for path, host in sorted(lookups.items()):
            expected = by_own_rule(root, path, found) or host
            if expected != host:
                first += 1
            got = shown.get(path)
            if got != expected:
                wrong += 1
                print("%s: DOSBox shows %s, talvenor should find %s, finds %s"
                      % (os.fsdecode(path), host, expected, got))
        refused = len(found) - len(lookups)
        print("%d names DOSBox shows: %d looked up by both, %d of them found as written or by "
              "case first or not of an alias's form; %d refused by DOSBox's DOS; %d differ"
              % (len(found), len(lookups), first, refused, wrong))
        return 1 if wrong else 0
    finally:
        if opts.keep:
            print("scratch tree:", root)
        else:
            shutil.rmtree(root)


if __name__ == "__main__":
    sys.exit(main())
