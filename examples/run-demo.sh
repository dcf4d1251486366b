#!/usr/bin/env bash
# Builds the demo board in OUTDIR (make-demo.sh) and runs talvenor on it.
# Usage: run-demo.sh TALVENOR MAKE_FILECFG OUTDIR
set -euo pipefail
talvenor=$(realpath "$1") out=$(realpath -m "$3")
bash "$(dirname "$0")/make-demo.sh" "$2" "$out"

cd "$out/c/qbbs"
status=0
# The drives and QUICK come from the board's DOSBox configuration.
"$talvenor" --dosbox="$out/dosbox.conf" || status=$?
echo
echo "talvenor exited with $status; the bulletins are in $out/c/qbbs/txt:"
ls -l "$out/c/qbbs/txt/"
exit $status
