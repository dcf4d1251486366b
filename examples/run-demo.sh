#!/usr/bin/env bash
# Builds the demo board in OUTDIR and runs talvenor on it.
# Usage: run-demo.sh TALVENOR MAKE_FILECFG OUTDIR
set -euo pipefail
talvenor=$(realpath "$1") make_filecfg=$(realpath "$2") out=$(realpath -m "$3")
demo=$(cd "$(dirname "$0")/demo" && pwd)

rm -rf "$out"
mkdir -p "$out/c/qbbs/txt"
cp "$demo/TALVENOR.CTL" "$out/c/qbbs/"
cp "$demo/dosbox.conf" "$out/"
"$make_filecfg" "$demo/areas.txt" "$out/c/qbbs/FILECFG.DAT"

# Sizes follow a fixed formula, so every run makes the same tree.
while read -r dir count prefix ext base spread; do
  case $dir in ''|'#'*) continue ;; esac
  mkdir -p "$out/c/$dir"
  for ((i = 1; i <= count; i++)); do
    truncate -s $((base + (i * 7919) % spread)) "$out/c/$dir/$(printf '%s%04d.%s' "$prefix" "$i" "$ext")"
  done
done < "$demo/files.txt"
# What never counts: hidden files and subdirectories; long names do count.
truncate -s 123456 "$out/c/files/util/.hidden.zip"
mkdir -p "$out/c/files/util/old.zip"
truncate -s 654321 "$out/c/files/games/Space Battle Deluxe.zip"

cd "$out/c/qbbs"
status=0
# The drives and QUICK come from the board's DOSBox configuration.
"$talvenor" --dosbox="$out/dosbox.conf" || status=$?
echo
echo "talvenor exited with $status; the bulletins are in $out/c/qbbs/txt:"
ls -l "$out/c/qbbs/txt/"
exit $status
