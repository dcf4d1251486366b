#!/usr/bin/env python3
"""Checks talvenor's reading of DOSBox configuration files against DOSBox.

Each case of the table is a configuration file's text. A headless DOSBox
runs it (from the file's folder, with HOME there too), then a last
[autoexec] section that the harness adds writes what DOSBox made of it:
SET > Y:\\ENV.TXT for QUICK, MOUNT > Y:\\MOUNT.TXT for the drives, and DIR
of each drive, whose marker file names the host folder behind it. Then
talvenor --check --dosbox=FILE on the same file must show the same QUICK
and the same drives (Y:, the harness's own, is left out).

Every folder a case mounts exists (DOSBox refuses a missing one, which
talvenor maps all the same), and no case mounts a disk image. DOSBox runs
with SDL_VIDEODRIVER=dummy; where it is not installed the check is skipped
(exit 77).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
FOLDERS = ["c1", "c2", "c3"]

# (what the case shows, the configuration text after "[sdl]").
CASES = [
    ("plain", "[autoexec]\nmount c c1\nSET QUICK=C:\\QBBS\n"),
    ("blanks after the value", "[autoexec]\nmount c c1\nSET QUICK=C:\\QBBS   \n"),
    ("a tab after the value", "[autoexec]\nmount c c1\nset quick=C:\\QBBS \t\n"),
    ("SET X= removes X", "[autoexec]\nmount c c1\nset QUICK=C:\\QBBS\nSET QUICK=\n"),
    ("SET X= with blanks", "[autoexec]\nmount c c1\nset QUICK=C:\\QBBS\nSET QUICK=  \n"),
    ("blanks after @", "[autoexec]\n@ set quick=C:\\QBBS\n  @ \tmount c c1\n@mount d c2\n"),
    ("two @", "[autoexec]\nmount c c1\n@@set quick=C:\\QBBS\n@@mount d c2\n"),
    ("a blank before =", "[autoexec]\nmount c c1\nSET QUICK =C:\\X\nset  quick=C:\\QBBS\n"),
    ("sections DOSBox does not know",
     "[autoexec]\n[foo]\nmount c c1\n[ autoexec ]\nset quick=C:\\QBBS\n[dos\nmount d c2\n"
     "[]\nmount e c3\n[CPU ]\n  [ cpu]\nmount f c1\n"),
    ("sections DOSBox knows",
     "[autoexec]\nmount c c1\n[CPU]\nmount d c2\n[autoexec]\nset quick=C:\\QBBS\n"
     "  [mixer]  \nmount e c3\n[autoexec]x\nmount f c2\n[ipx]x\nmount g c1\n"
     "[AutoExec]\nmount h c3\n"),
    ("each known section ends it",
     "[autoexec]\nmount c c1\n" + "".join(
         "[autoexec]\n[%s]\nmount %s c2\n" % (section, chr(ord("D") + i))
         for i, section in enumerate(["sdl", "dosbox", "render", "cpu", "mixer", "midi",
                                      "sblaster", "gus", "speaker", "joystick", "serial", "dos",
                                      "ipx"]))),
    ("before [autoexec], CR LF, comments, later lines",
     "[dosbox]\r\nmount c c3\r\n[autoexec]\r\n# mount e c3\r\nmount c c1\r\nmount d \"c2\"\r\n"
     "mount d: c3 -t dir -label BBS\r\nMOUNT E ~/c2\r\nmount f c1\r\nmount -u f\r\n"
     "set quick=C:\\QBBS\r\nmount g c1\r\nmount -u g\r\nmount g c3\r\n"),
]


def run_dosbox(root, text):
    """{"QUICK": value or None, "drives": {letter: host folder}} as DOSBox
    ran the configuration `text`."""
    out = os.path.join(root, "out")
    for name in os.listdir(out):
        os.remove(os.path.join(out, name))
    harness = ["[autoexec]", "mount y " + out, "set > Y:\\ENV.TXT", "mount > Y:\\MOUNT.TXT"]
    harness += ["dir /b %s:\\ > Y:\\%s.TXT" % (d, d) for d in "ABCDEFGHIJKLMNOPQRSTUVWX"]
    harness.append("exit")
    conf = os.path.join(root, "dosbox.conf")
    with open(conf, "w", newline="") as f:
        f.write("[sdl]\noutput=surface\n" + text + "\n".join(harness) + "\n")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=root)
    subprocess.run(["dosbox", "-conf", conf, "-noconsole"], cwd=root, env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=120, check=False)
    seen = {"QUICK": None, "drives": {}}
    with open(os.path.join(out, "ENV.TXT"), "rb") as f:
        for line in f.read().decode("ascii").split("\r\n"):
            if line.startswith("QUICK="):
                seen["QUICK"] = line[len("QUICK="):]
    with open(os.path.join(out, "MOUNT.TXT"), "rb") as f:
        mounted = re.findall(r"([A-Z]) +local directory", f.read().decode("ascii"))
    for letter in mounted:
        if letter == "Y":
            continue
        with open(os.path.join(out, letter + ".TXT"), "rb") as f:
            marker = re.search(r"M(C1|C2|C3)", f.read().decode("ascii"))
        seen["drives"][letter] = marker.group(1).lower() if marker else "?"
    return seen


def run_talvenor(root, talvenor, text):
    """The same as run_dosbox, as talvenor --check shows it; None when the
    check fails."""
    conf = os.path.join(root, "talvenor.conf")
    with open(conf, "w", newline="") as f:
        f.write("[sdl]\noutput=surface\n" + text + "[autoexec]\nmount y out\n")
    env = {"PATH": os.environ.get("PATH", ""), "TZ": "UTC", "HOME": root}
    # A run started by root takes `~` from the configuration owner's entry
    # in the user database, not from HOME: the comparison with DOSBox under
    # this HOME runs as nobody, on a tree of nobody's.
    as_nobody = None
    if os.geteuid() == 0:
        subprocess.run(["chown", "-R", "65534:65534", root], check=True)

        def as_nobody():
            os.setgroups([])
            os.setgid(65534)
            os.setuid(65534)
    run = subprocess.run([talvenor, "--check", "--dosbox=" + conf], cwd=root, env=env,
                         capture_output=True, preexec_fn=as_nobody)
    stdout = run.stdout.decode("utf-8", "replace")
    if run.returncode != 0:
        return {"failed": stdout.strip().splitlines()[-1:]}
    seen = {"QUICK": None, "drives": {}}
    quick = re.search(r"^QUICK is (.*) \(line \d+ of ", stdout, re.M)
    if quick:
        seen["QUICK"] = quick.group(1)
    for letter, folder in re.findall(r"^  ([A-Z]): is (.*) \(line \d+ of ", stdout, re.M):
        if letter == "Y":
            continue
        real = os.path.realpath(folder)
        names = [n for n in FOLDERS if os.path.realpath(os.path.join(root, n)) == real]
        seen["drives"][letter] = names[0] if names else folder
    return seen


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--talvenor", required=True)
    parser.add_argument("--make-filecfg", required=True)
    parser.add_argument("--keep", action="store_true", help="leave the scratch tree")
    opts = parser.parse_args()
    talvenor = os.path.abspath(opts.talvenor)
    if shutil.which("dosbox") is None:
        print("skipped: DOSBox is not installed (apt-get install dosbox)")
        return SKIP
    root = tempfile.mkdtemp(prefix="talvenor-dosbox-conf-")
    try:
        # Each folder holds its marker and a board (QBBS\FILECFG.DAT) of one
        # area; the configuration's folder holds the control file and a board
        # for a run without QUICK.
        areas = os.path.join(root, "areas.txt")
        with open(areas, "w") as f:
            f.write("Files | C:\\FILES\n")
        for name in FOLDERS:
            os.makedirs(os.path.join(root, name, "QBBS"))
            os.makedirs(os.path.join(root, name, "FILES"))
            open(os.path.join(root, name, "M" + name.upper()), "w").close()
            subprocess.run([opts.make_filecfg, areas,
                            os.path.join(root, name, "QBBS", "FILECFG.DAT")], check=True)
        subprocess.run([opts.make_filecfg, areas, os.path.join(root, "FILECFG.DAT")],
                       check=True)
        with open(os.path.join(root, "TALVENOR.CTL"), "w") as f:
            f.write("PATH C:\\FILES.TXT\nFILESPECS *.*\n")
        os.makedirs(os.path.join(root, "out"))
        wrong = 0
        for title, text in CASES:
            dosbox = run_dosbox(root, text)
            ours = run_talvenor(root, talvenor, text)
            if ours != dosbox:
                wrong += 1
                print("%s: DOSBox reads %s, talvenor %s" % (title, dosbox, ours))
            else:
                print("%s: QUICK %s, drives %s" % (title, dosbox["QUICK"],
                                                   " ".join("%s=%s" % d for d in
                                                            sorted(dosbox["drives"].items()))))
        print("%d cases, %d differ" % (len(CASES), wrong))
        return 1 if wrong else 0
    finally:
        if opts.keep:
            print("scratch tree:", root)
        else:
            shutil.rmtree(root)


if __name__ == "__main__":
    sys.exit(main())
