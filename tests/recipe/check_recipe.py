#!/usr/bin/env python3
"""The README's nightly recipe, as a new sysop follows it.

  check_recipe.py --talvenor BIN --make-filecfg BIN cron
      Puts the shipped demo DOSBox configuration beside a demo board, takes
      the README's two cron lines word for word (its paths of the board, the
      DOSBox configuration, the program and root's log replaced by the
      test's own) and runs them with /bin/sh as cron would. The board
      user's, on a sound board, writes the bulletins and prints nothing;
      on a run that was stopped (kill -STOP, as the board's user can stop
      its own process), its time bound shortened to a second, it must still
      end. Root's, as root, on a board with an unmapped drive, fails with
      exit code 3 under --strict and writes nothing.
  check_recipe.py units
      every shipped service runs with --strict, and systemd-analyze
      security --offline=yes rates every shipped unit at
      2.0 or lower, and every service bounds its run's time with a finite
      TimeoutStartSec= or RuntimeMaxSec= (skipped where systemd-analyze is
      missing).
Exit code 77 means skipped (CTest's SKIP_RETURN_CODE).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "web"))
import check_json  # noqa: E402  (the demo board)

SKIP = 77


def readme_cron_lines():
    """The cron lines of README's 'Setting it up on your board': the board
    user's (its log beside the control file) and root's (its log in
    /var/log)."""
    text = open(os.path.join(SOURCE, "README.md"), encoding="utf-8").read()
    lines = [l.strip() for l in text.splitlines() if l.strip().startswith("15 4 * * *")]
    own = [l for l in lines if ">>talvenor.log" in l]
    root = [l for l in lines if ">>/var/log/talvenor.log" in l]
    if len(lines) != 2 or len(own) != 1 or len(root) != 1:
        raise SystemExit("README.md should hold the board user's cron line and root's, found %r"
                         % lines)
    return own[0], root[0]


def cron_command(line, replacements):
    """The command of a cron line with the test's own paths (a list of
    (README's, the test's)); None when the line lacks one of them."""
    command = line.split(None, 5)[5]  # the schedule's five fields go
    for old, new in replacements:
        if old not in command:
            return None
        command = command.replace(old, new)
    return command


def board_with_conf(kind, root, make_filecfg):
    qbbs = check_json.make_board(kind, root, make_filecfg)
    # The board's DOSBox configuration is the shipped demo's: drive C is
    # the folder c beside it, QUICK is C:\QBBS.
    conf = os.path.join(root, "dosbox.conf")
    shutil.copy(os.path.join(SOURCE, "examples", "demo", "dosbox.conf"), conf)
    return qbbs, conf


def check_own_line(line, talvenor, make_filecfg):
    """The board user's line on a board without a fault: nothing printed
    (no mail), the bulletins written, the log made; then on a run that was
    stopped, its time bound shortened: the line must still end."""
    root = tempfile.mkdtemp(prefix="talvenor-recipe-")
    try:
        qbbs, conf = board_with_conf("demo", root, make_filecfg)
        # The demo board shows an area whose folder is missing; a board that
        # runs nightly under --strict has it.
        for area in open(os.path.join(SOURCE, "examples", "demo", "areas.txt")):
            fields = [f.strip() for f in area.split("|")]
            if len(fields) >= 2 and fields[1].upper().startswith("C:\\"):
                folder = os.path.join(root, "c", *fields[1][3:].lower().split("\\"))
                os.makedirs(folder, exist_ok=True)

        def command_for(program):
            return cron_command(line, [("/srv/bbs/c/qbbs", qbbs), ("/srv/bbs/dosbox.conf", conf),
                                       ("/usr/bin/talvenor", program)])

        command = command_for(talvenor)
        if command is None:
            return "the cron line names no board folder, configuration or program: " + line
        if "--strict" not in command.split():
            return "the cron line runs without --strict: " + line
        # cron's own environment: no drive, no QUICK, nothing exported.
        env = {"PATH": "/usr/bin:/bin", "HOME": root, "SHELL": "/bin/sh",
               "SOURCE_DATE_EPOCH": check_json.EPOCH, "TZ": "UTC"}
        p = subprocess.run(["/bin/sh", "-c", command], cwd=root, env=env, capture_output=True,
                           timeout=120)
        if p.returncode != 0 or p.stdout or p.stderr:
            return "the cron line ended with %d and printed %r %r (cron would mail it)" % (
                p.returncode, p.stdout, p.stderr)
        written = sorted(os.listdir(os.path.join(qbbs, "txt")))
        for name in ("FILES.ASC", "FILES.ANS"):
            if name not in written:
                return "no %s written; the folder holds %s" % (name, written)
        if not os.path.isfile(os.path.join(qbbs, "talvenor.log")):
            return "the log talvenor.log was not made"
        print("ok: the board user's cron line wrote %s" % ", ".join(written))

        # The board's user stops the run; the line's time bound, shortened
        # to a second, must end it all the same, and cron gets a line to
        # mail with timeout's exit code.
        stopped = os.path.join(root, "stopped-talvenor")
        with open(stopped, "w") as f:
            f.write('#!/bin/sh\nkill -STOP $$\nexec %s "$@"\n' % talvenor)
        os.chmod(stopped, 0o755)
        bounded, count = re.subn(r"\btimeout( -k \S+)? \S+ ", "timeout -k 5 1 ",
                                 command_for(stopped))
        if count != 1:
            return "the cron line does not bound the run's time with timeout: " + line
        try:
            p = subprocess.run(["/bin/sh", "-c", bounded], cwd=root, env=env,
                               capture_output=True, timeout=30)
        except subprocess.TimeoutExpired:
            return "a stopped run did not end under the cron line's time bound"
        mail = (p.stdout + p.stderr).decode("latin-1")
        if not re.search(r"exit code (124|137),", mail):
            return "a stopped run printed %r (exit %d), not timeout's 124" % (mail, p.returncode)
        print("ok: a stopped run ended under the cron line's bound: %s" % mail.strip())
        return None
    finally:
        shutil.rmtree(root, ignore_errors=True)


def check_root_line(line, talvenor, make_filecfg):
    """Root's line, run as root with cron's environment, on a board owned by
    another user with an area on a drive the DOSBox configuration does not
    mount: the run fails with exit code 3 under --strict, writes nothing,
    cron gets the line to mail, and root's own log says why."""
    if os.geteuid() != 0:
        print("skipped: root's cron line needs root")
        return None
    root = tempfile.mkdtemp(prefix="talvenor-recipe-")
    try:
        os.chmod(root, 0o755)
        qbbs, conf = board_with_conf("unreachable", root, make_filecfg)
        board_user = 65534  # nobody: the board's own user here
        for dirpath, dirnames, names in os.walk(os.path.join(root, "c")):
            for name in [dirpath] + [os.path.join(dirpath, n) for n in dirnames + names]:
                os.lchown(name, board_user, board_user)
        logs = os.path.join(root, "var-log")
        os.mkdir(logs, 0o755)
        log = os.path.join(logs, "talvenor.log")
        command = cron_command(line, [("/srv/bbs/c/qbbs", qbbs), ("/srv/bbs/dosbox.conf", conf),
                                      ("/usr/bin/talvenor", talvenor),
                                      ("/var/log/talvenor.log", log)])
        if command is None:
            return "root's cron line names no board folder, configuration, program or log: " + line
        if "--strict" not in command.split():
            return "root's cron line runs without --strict: " + line
        env = {"PATH": "/usr/bin:/bin", "HOME": "/root", "SHELL": "/bin/sh", "LOGNAME": "root"}
        p = subprocess.run(["/bin/sh", "-c", command], cwd="/", env=env, capture_output=True,
                           timeout=120)
        mail = (p.stdout + p.stderr).decode("latin-1")
        if "exit code 3," not in mail or log not in mail:
            return "root's cron line printed %r (exit %d), not exit code 3 and its log" % (
                mail, p.returncode)
        written = sorted(os.listdir(os.path.join(qbbs, "txt")))
        if written:
            return "a run under --strict wrote %s" % written
        text = open(log, "rb").read().decode("latin-1")
        for want in ("Notice: running as ", "cannot list E:\\FILES\\ (drive E: is not mapped)",
                     "Strict: 4 warnings, no file written.", "Reason: --strict."):
            if want not in text:
                return "root's log lacks %r: %r" % (want, text)
        if os.stat(log).st_uid != 0:
            return "root's log does not belong to root"
        print("ok: root's cron line failed with exit code 3 on an unmapped drive, nothing "
              "written")
        return None
    finally:
        shutil.rmtree(root, ignore_errors=True)


def check_cron(talvenor, make_filecfg):
    own, root = readme_cron_lines()
    return check_own_line(own, talvenor, make_filecfg) or check_root_line(
        root, talvenor, make_filecfg)


def unbounded_time(analyze, path, unit):
    """Why the service `path` may run forever (a run stopped with kill -STOP
    would keep the next night's from starting); empty when its time is bounded."""
    spans = re.findall(r"^(?:TimeoutStartSec|RuntimeMaxSec)=(.*)$", open(path).read(), re.M)
    if not spans:
        return ["%s: no TimeoutStartSec= or RuntimeMaxSec=" % unit]
    for span in spans:
        p = subprocess.run([analyze, "timespan", span.strip()], capture_output=True, text=True)
        if p.returncode != 0 or "infinity" in p.stdout or re.search(r"μs: 0$", p.stdout, re.M):
            return ["%s: %s is no finite time" % (unit, span.strip())]
    return []


def check_units():
    for unit in ("talvenor.service", "talvenor@.service"):
        path = os.path.join(SOURCE, "contrib", "systemd", unit)
        starts = [l for l in open(path) if l.startswith("ExecStart=")]
        if not starts or any("--strict" not in l.split() for l in starts):
            return "%s: ExecStart= without --strict: a warning would not fail the service" % unit
    analyze = shutil.which("systemd-analyze")
    if not analyze:
        print("skipped: no systemd-analyze")
        raise SystemExit(SKIP)
    root = tempfile.mkdtemp(prefix="talvenor-units-")
    try:
        failures = []
        for unit in ("talvenor.service", "talvenor@.service"):
            # A template is rated as one of its instances.
            name = unit.replace("@.", "@bbs.")
            shutil.copy(os.path.join(SOURCE, "contrib", "systemd", unit), os.path.join(root, name))
            p = subprocess.run([analyze, "security", "--offline=yes", "--no-pager", name],
                               cwd=root, capture_output=True, text=True, timeout=120)
            failures += unbounded_time(analyze, os.path.join(root, name), unit)
            m = re.search(r"Overall exposure level for \S+: ([0-9.]+)", p.stdout)
            if not m:
                failures.append("%s: no rating (%s)" % (unit, p.stderr.strip()[-300:]))
            elif float(m.group(1)) > 2.0:
                failures.append("%s: exposure %s, above 2.0" % (unit, m.group(1)))
            else:
                print("%s: exposure %s" % (unit, m.group(1)))
        return "; ".join(failures) or None
    finally:
        shutil.rmtree(root, ignore_errors=True)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--talvenor")
    p.add_argument("--make-filecfg")
    p.add_argument("check", choices=["cron", "units"])
    o = p.parse_args()
    if o.check == "cron":
        failure = check_cron(os.path.abspath(o.talvenor), os.path.abspath(o.make_filecfg))
    else:
        failure = check_units()
    if failure:
        print("FAIL %s: %s" % (o.check, failure))
        return 1
    print("ok " + o.check)
    return 0


if __name__ == "__main__":
    sys.exit(main())
