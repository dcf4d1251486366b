#!/usr/bin/env python3
"""Checks talvenor's census record (JSONPATH) against docs/bulletin-record.schema.json.

  check_json.py --talvenor BIN --make-filecfg BIN [--schema FILE] demo|unreachable|newfiles

demo: the demo board (examples/demo, built by examples/make-demo.sh), whose
record must also be docs/bulletin-record.example.json byte for byte, and
whose new files must be the same when the demo is built and run at the
current time, as a newcomer runs it;
unreachable: a board with an area on an unmapped drive and one whose
directory is missing; newfiles: a small board with NEWFILES. Besides the
schema (the subset of JSON Schema that it uses, in Python's standard
library), the record must agree with the plain bulletin: the same totals
and, per area, the same counts and percent, and a failed listing exactly
where the console warned; with NEWFILES (demo, newfiles) its new files
must be the file lines of the plain new-files bulletin, read with the
pattern scripts use.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))


def validate(value, schema, where="$"):
    """Errors of `value` against `schema`: type, const, enum, pattern,
    minimum, maximum, required, properties, additionalProperties, items."""
    errors = []
    kind = schema.get("type")
    types = {"object": dict, "array": list, "string": str, "boolean": bool, "number": (int, float),
             "integer": int}
    if kind:
        ok = isinstance(value, types[kind]) and not (kind in ("integer", "number") and
                                                    isinstance(value, bool))
        if not ok:
            return ["%s: %r is not of type %s" % (where, value, kind)]
    if "const" in schema and value != schema["const"]:
        errors.append("%s: %r is not %r" % (where, value, schema["const"]))
    if "enum" in schema and value not in schema["enum"]:
        errors.append("%s: %r is none of %r" % (where, value, schema["enum"]))
    if "pattern" in schema and not re.search(schema["pattern"], value):
        errors.append("%s: %r does not match %s" % (where, value, schema["pattern"]))
    if "minimum" in schema and value < schema["minimum"]:
        errors.append("%s: %r is below %r" % (where, value, schema["minimum"]))
    if "maximum" in schema and value > schema["maximum"]:
        errors.append("%s: %r is above %r" % (where, value, schema["maximum"]))
    if kind == "object":
        for key in schema.get("required", []):
            if key not in value:
                errors.append("%s: %s is missing" % (where, key))
        properties = schema.get("properties", {})
        for key, item in value.items():
            if key in properties:
                errors += validate(item, properties[key], "%s.%s" % (where, key))
            elif schema.get("additionalProperties") is False:
                errors.append("%s: %s is not allowed" % (where, key))
    if kind == "array" and "items" in schema:
        for i, item in enumerate(value):
            errors += validate(item, schema["items"], "%s[%d]" % (where, i))
    return errors


# The instant of every run here, and of the README's pictures and the
# example record (docs/render-demo.sh): 2027-01-01 00:00:00 UTC.
EPOCH = "1798761600"
EXAMPLE = os.path.join(SOURCE, "docs", "bulletin-record.example.json")
FILE_LINE = re.compile(r"^(\S.*?) +([0-9,]+) +(\d{4}-\d\d-\d\d)(?: +(.*))?$")


def check_new_files(record, txt, errors):
    """The record's new files against the plain new-files bulletin."""
    plain = open(os.path.join(txt, "NEWFILES.ASC"), "rb").read().decode("cp437").split("\r\n")
    lines = [m.groups() for m in map(FILE_LINE.match, plain) if m]
    listed = [f for a in record["new_files"]["areas"] for f in a["files"]]
    if len(lines) != len(listed) or not listed:
        errors.append("%d file lines, %d files in the record" % (len(lines), len(listed)))
    for (name, size, date, text), f in zip(lines, listed):
        first = f["description"].split("\n")[0]
        if (name, size, date) != (f["name"], format(f["size"], ","), f["modified"][:10]):
            errors.append("line %r against %r" % ((name, size, date), f))
        if not first.startswith(text or ""):
            errors.append("description %r against %r" % (text, first))
    total = sum(a["count"] for a in record["new_files"]["areas"])
    if total != record["new_files"]["total_files"]:
        errors.append("total_files %d, areas %d" % (record["new_files"]["total_files"], total))


def new_file_names(record):
    return [(a["number"], f["name"]) for a in record.get("new_files", {}).get("areas", [])
            for f in a["files"]]


def run_env(root, epoch=EPOCH):
    """The environment of a run on the board in `root`; without
    SOURCE_DATE_EPOCH when `epoch` is None."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "QUICK": "C:\\QBBS",
           "TALVENOR_DRIVE_C": os.path.join(root, "c")}
    if epoch is not None:
        env["SOURCE_DATE_EPOCH"] = epoch
    return env


def make_board(kind, root, make_filecfg, epoch=EPOCH):
    c = os.path.join(root, "c")
    qbbs = os.path.join(c, "qbbs")
    if kind == "demo":
        # The shipped demo, as the README's demo command builds it, its
        # files dated relative to the run's instant (now, with no epoch).
        env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
        if epoch is not None:
            env["SOURCE_DATE_EPOCH"] = epoch
        subprocess.run(["bash", os.path.join(SOURCE, "examples", "make-demo.sh"), make_filecfg,
                        root], check=True, env=env)
        return qbbs
    os.makedirs(os.path.join(qbbs, "txt"))
    if kind == "newfiles":
        with open(os.path.join(qbbs, "TALVENOR.CTL"), "w") as f:
            f.write("PATH C:\\QBBS\\TXT\\FILES\nJSONPATH C:\\QBBS\\TXT\\FILES.JSON\n"
                    "FILESPECS *.ZIP SUB\\*.ZIP\nNEWFILES 7\n")
        areas = os.path.join(root, "areas.txt")
        with open(areas, "w") as f:
            f.write("Uploads | C:\\UP\nNothing new | C:\\OLD\n")
        os.makedirs(os.path.join(c, "up", "sub"))
        os.makedirs(os.path.join(c, "old"))
        files = {"up/new.zip": -60, "up/Long Name Here.zip": -3600, "up/sub/deep.zip": -7200,
                 "up/later.zip": 86400, "up/stale.zip": -8 * 86400, "old/old.zip": -9 * 86400}
        for i, (name, offset) in enumerate(sorted(files.items())):
            path = os.path.join(c, name)
            with open(path, "wb") as f:
                f.truncate(1000 * (i + 1) + 7)
            when = int(EPOCH) + offset
            os.utime(path, (when, when))
        with open(os.path.join(c, "up", "FILES.BBS"), "wb") as f:
            f.write(b"NEW.ZIP [3] A new file \x82 with an accent and a description long enough "
                    b"to be cut\r\n   | a second line <b>&\r\nLONGNA~1.ZIP By its short name\r\n"
                    b"deep.zip Below\r\n")
    else:
        with open(os.path.join(qbbs, "TALVENOR.CTL"), "w", encoding="latin-1") as f:
            f.write("PATH C:\\QBBS\\TXT\\FILES\nJSONPATH C:\\QBBS\\TXT\\FILES.JSON\n"
                    "TITLE Caf\\x82 <b>&\nFILESPECS *.ZIP SUB\\*.ZIP\n".replace("\\x82", "\x82"))
        areas = os.path.join(root, "areas.txt")
        with open(areas, "w") as f:
            f.write("Here | C:\\HERE\nGone | C:\\GONE\nElsewhere | E:\\FILES\n")
        os.makedirs(os.path.join(c, "here", "sub"))
        for name in ("a.zip", "sub/b.zip"):
            with open(os.path.join(c, "here", name), "wb") as f:
                f.truncate(123)
    subprocess.run([make_filecfg, areas, os.path.join(qbbs, "FILECFG.DAT")], check=True)
    return qbbs


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--talvenor", required=True)
    p.add_argument("--make-filecfg", required=True)
    p.add_argument("--schema", default=os.path.join(SOURCE, "docs", "bulletin-record.schema.json"))
    p.add_argument("board", choices=["demo", "unreachable", "newfiles"])
    o = p.parse_args()
    schema = json.load(open(o.schema))
    root = tempfile.mkdtemp(prefix="talvenor-json-")
    try:
        qbbs = make_board(o.board, root, os.path.abspath(o.make_filecfg))
        run = subprocess.run([os.path.abspath(o.talvenor)], cwd=qbbs, env=run_env(root),
                             capture_output=True, timeout=60)
        if run.returncode != 0:
            sys.exit("talvenor: exit code %d, %r" % (run.returncode, run.stdout))
        txt = os.path.join(qbbs, "txt")
        record = json.loads(open(os.path.join(txt, "FILES.JSON"), encoding="utf-8").read())
        errors = validate(record, schema)
        plain = open(os.path.join(txt, "FILES.ASC"), "rb").read().decode("cp437").split("\r\n")
        totals = "%d Areas containing %s files occupying %s bytes" % (
            record["totals"]["areas"], format(record["totals"]["files"], ","),
            format(record["totals"]["bytes"], ","))
        if plain[4].strip() != totals:
            errors.append("totals %r, bulletin %r" % (totals, plain[4].strip()))
        for i, area in enumerate(record["areas"]):
            row = plain[8 + i].split()
            want = [format(area["files"], ","), format(area["bytes"], ","),
                    "%.2f" % area["percent"]]
            if row[-3:] != want:
                errors.append("area %d: record %s, bulletin %s" % (area["number"], want, row[-3:]))
        warned = set(re.findall(r"Warning: Area (\d+): cannot list (\S+) \(([^)]*)\)",
                                run.stderr.decode("latin-1")))
        failed = {(str(a["number"]), l["directory"], l["reason"]) for a in record["areas"]
                  for l in a["listings"] if not l["listed"]}
        if warned != failed:
            errors.append("warnings %s, failed listings in the record %s" % (warned, failed))
        if o.board in ("demo", "newfiles"):
            check_new_files(record, txt, errors)
        elif "new_files" in record:
            errors.append("new_files in a record without NEWFILES")
        if o.board == "demo":
            written = open(os.path.join(txt, "FILES.JSON"), "rb").read()
            if written != open(EXAMPLE, "rb").read():
                errors.append("the demo's record is not %s (docs/render-demo.sh writes it "
                              "anew)" % os.path.relpath(EXAMPLE, SOURCE))
            # A newcomer runs the demo at the current time: the same uploads
            # are new then.
            later = os.path.join(root, "now")
            later_qbbs = make_board("demo", later, os.path.abspath(o.make_filecfg), epoch=None)
            subprocess.run([os.path.abspath(o.talvenor), "--quiet"], cwd=later_qbbs,
                           env=run_env(later, epoch=None), capture_output=True, check=True,
                           timeout=60)
            now = json.load(open(os.path.join(later_qbbs, "txt", "FILES.JSON"), encoding="utf-8"))
            if new_file_names(now) != new_file_names(record):
                errors.append("the demo run at the current time lists the new files %s, at %s "
                              "%s" % (new_file_names(now), EPOCH, new_file_names(record)))
        if o.board == "unreachable":
            if record["title"] != "Caf\u00e9 <b>&":
                errors.append("title %r" % record["title"])
            if not failed:
                errors.append("no failed listing in a board with unreachable areas")
        if errors:
            print("FAIL\n" + "\n".join(errors))
            return 1
        print("ok: %s record valid, %d areas, %d failed listings" %
              (o.board, len(record["areas"]), len(failed)))
        return 0
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
