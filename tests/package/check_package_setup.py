#!/usr/bin/env python3
"""What a packager meets before cpack -G DEB makes anything.

  check_package_setup.py --cmake CMAKE --cpack CPACK
      Configures a scratch build folder of this source tree (without tests,
      never built) and checks:
      - with neither DEBFULLNAME/DEBEMAIL nor -DTALVENOR_MAINTAINER,
        configure says what to set and cpack -G DEB stops, saying it again,
        instead of making a package with a made-up address;
      - a changed DEBEMAIL takes effect when the folder is configured again
        (it is not cached), and -DTALVENOR_MAINTAINER wins while it is set;
      - with 'file' or 'dpkg-shlibdeps' missing from PATH (as on a bare
        machine), cpack -G DEB stops and names the Debian package to install.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def base_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("DEBFULLNAME", "DEBEMAIL")}
    env.update(extra)
    return env


def contact(build):
    text = open(os.path.join(build, "CPackConfig.cmake"), encoding="utf-8").read()
    m = re.search(r'set\(CPACK_PACKAGE_CONTACT "([^"]*)"\)', text)
    return m.group(1) if m else None


def path_without(names, root):
    """A PATH of one folder holding every program of PATH but `names`."""
    folder = os.path.join(root, "bin-without-" + "-".join(names))
    os.makedirs(folder)
    for d in os.environ.get("PATH", "").split(os.pathsep):
        if not os.path.isdir(d):
            continue
        for name in os.listdir(d):
            target = os.path.join(folder, name)
            if name not in names and not os.path.lexists(target):
                os.symlink(os.path.join(d, name), target)
    return folder


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cmake", required=True)
    p.add_argument("--cpack", required=True)
    o = p.parse_args()
    root = tempfile.mkdtemp(prefix="talvenor-package-")
    failures = []
    try:
        build = os.path.join(root, "build")

        def configure(env, *options):
            return subprocess.run([o.cmake, "-S", SOURCE, "-B", build, "-DBUILD_TESTING=OFF"] +
                                  list(options), env=env, capture_output=True, text=True,
                                  timeout=300)

        def cpack_deb(env):
            return subprocess.run([o.cpack, "-G", "DEB"], cwd=build, env=env,
                                  capture_output=True, text=True, timeout=300)

        # Nobody named: configure says what to set, cpack stops.
        c = configure(base_env())
        if c.returncode != 0:
            print("FAIL: configure failed: " + c.stderr[-500:])
            return 1
        if "names no maintainer: set DEBFULLNAME and DEBEMAIL" not in c.stdout:
            failures.append("configure does not say to set DEBFULLNAME and DEBEMAIL")
        k = cpack_deb(base_env())
        if k.returncode == 0 or "a maintainer: export DEBFULLNAME" not in k.stdout + k.stderr:
            failures.append("cpack -G DEB without a maintainer: exit %d, %r" %
                            (k.returncode, (k.stdout + k.stderr)[-400:]))

        # The environment is read at every configure; the option wins while set.
        steps = [
            (base_env(DEBFULLNAME="Pat Packager", DEBEMAIL="pat@example.org"), [],
             "Pat Packager <pat@example.org>"),
            (base_env(DEBFULLNAME="Pat Packager", DEBEMAIL="pat@example.net"), [],
             "Pat Packager <pat@example.net>"),
            (base_env(DEBFULLNAME="Pat Packager", DEBEMAIL="pat@example.net"),
             ["-DTALVENOR_MAINTAINER=Sam Sysop <sam@example.org>"], "Sam Sysop <sam@example.org>"),
            (base_env(DEBFULLNAME="Pat Packager", DEBEMAIL="pat@example.com"), [],
             "Sam Sysop <sam@example.org>"),
            (base_env(DEBFULLNAME="Pat Packager", DEBEMAIL="pat@example.com"),
             ["-DTALVENOR_MAINTAINER="], "Pat Packager <pat@example.com>"),
        ]
        for env, options, want in steps:
            c = configure(env, *options)
            got = contact(build)
            if c.returncode != 0 or got != want:
                failures.append("DEBEMAIL=%s %s: maintainer %r, not %r" %
                                (env["DEBEMAIL"], " ".join(options), got, want))

        # A tool missing: cpack says which package holds it.
        for hidden, want in (("file", "apt-get install file"),
                             ("dpkg-shlibdeps", "apt-get install dpkg-dev")):
            env = base_env(PATH=path_without([hidden], root))
            k = cpack_deb(env)
            if k.returncode == 0 or want not in k.stdout + k.stderr:
                failures.append("cpack -G DEB without %s: exit %d, %r" %
                                (hidden, k.returncode, (k.stdout + k.stderr)[-400:]))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if failures:
        print("FAIL: " + "; ".join(failures))
        return 1
    print("ok: configure and cpack -G DEB say what a package needs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
