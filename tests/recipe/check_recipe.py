#!/usr/bin/env python3
"""The README's nightly recipe, as a new sysop follows it.

  check_recipe.py --talvenor BIN --make-filecfg BIN cron
      Puts the shipped demo DOSBox configuration beside a demo board, takes
      the README's cron line word for word (its paths of the board, the
      DOSBox configuration and the program replaced by the test's own),
      runs it with /bin/sh as cron would, and checks that the bulletins are
      written. Then the same line on a run that was stopped (kill -STOP, as
      the board's user can stop its own process), its time bound shortened
      to a second: the line must still end.
  check_recipe.py units
      systemd-analyze security --offline=yes rates every shipped unit at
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


def readme_cron_line():
    """The cron line of README's 'Setting it up on your board'."""
    text = open(os.path.join(SOURCE, "README.md"), encoding="utf-8").read()
    lines = [l.strip() for l in text.splitlines() if l.strip().startswith("15 4 * * *")]
    if len(lines) != 1:
        raise SystemExit("README.md should hold exactly one cron line, found %d" % len(lines))
    return lines[0]


def check_cron(talvenor, make_filecfg):
    root = tempfile.mkdtemp(prefix="talvenor-recipe-")
    try:
        qbbs = check_json.make_board("demo", root, make_filecfg)
        # The board's DOSBox configuration is the shipped demo's: drive C is
        # the folder c beside it, QUICK is C:\QBBS.
        conf = os.path.join(root, "dosbox.conf")
        shutil.copy(os.path.join(SOURCE, "examples", "demo", "dosbox.conf"), conf)
        line = readme_cron_line()
        in_crontab = line.split(None, 5)[5]  # the schedule's five fields go

        def command_for(program):
            command = in_crontab
            for old, new in (("/srv/bbs/c/qbbs", qbbs), ("/srv/bbs/dosbox.conf", conf),
                             ("/usr/bin/talvenor", program)):
                if old not in command:
                    return None
                command = command.replace(old, new)
            return command

        command = command_for(talvenor)
        if command is None:
            return "the cron line names no board folder, configuration or program: " + line
        # cron's own environment: no drive, no QUICK, nothing exported.
        env = {"PATH": "/usr/bin:/bin", "HOME": root, "SHELL": "/bin/sh",
               "SOURCE_DATE_EPOCH": "668182029", "TZ": "UTC"}
        p = subprocess.run(["/bin/sh", "-c", command], cwd=root, env=env, capture_output=True,
                           timeout=120)
        if p.returncode != 0:
            return "the cron line ended with %d: %r %r" % (p.returncode, p.stdout, p.stderr)
        written = sorted(os.listdir(os.path.join(qbbs, "txt")))
        for name in ("FILES.ASC", "FILES.ANS"):
            if name not in written:
                return "no %s written; the folder holds %s" % (name, written)
        log = re.search(r">>\s*(\S+)", command)
        if log:
            path = os.path.join(qbbs, log.group(1))
            if not os.path.isfile(path):
                return "the log %s was not made" % log.group(1)
            if b"not mapped" in open(path, "rb").read():
                return "a drive was not mapped: " + open(path, "rb").read().decode("latin-1")
        print("ok: the README's cron line wrote %s" % ", ".join(written))

        # The board's user stops the run; the line's time bound, shortened
        # to a second, must end it all the same.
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
        if p.returncode not in (124, 137):
            return "a stopped run ended with %d, not timeout's 124" % p.returncode
        print("ok: a stopped run ended under the cron line's bound (exit %d)" % p.returncode)
        return None
    finally:
        shutil.rmtree(root, ignore_errors=True)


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
