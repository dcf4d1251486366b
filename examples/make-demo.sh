#!/usr/bin/env bash
# Builds the demo board of examples/demo in OUTDIR, as make_demo.exe builds
# it on Windows: OUTDIR/dosbox.conf, the board's folder OUTDIR/c/qbbs with
# its control file, FILECFG.DAT and txt/, the files of the areas under
# OUTDIR/c and their FILES.BBS lists.
# Usage: make-demo.sh MAKE_FILECFG OUTDIR
set -euo pipefail
make_filecfg=$(realpath "$1") out=$(realpath -m "$2")
demo=$(cd "$(dirname "$0")/demo" && pwd)

# The files are dated relative to the run's instant, as talvenor takes it:
# SOURCE_DATE_EPOCH where it is a valid time, else now.
now=$(date +%s)
if [[ ${SOURCE_DATE_EPOCH:-} =~ ^[0-9]{1,12}$ ]] && ((10#$SOURCE_DATE_EPOCH <= 253402300799)); then
  now=$((10#$SOURCE_DATE_EPOCH))
fi

rm -rf "$out"
mkdir -p "$out/c/qbbs/txt"
cp "$demo/TALVENOR.CTL" "$out/c/qbbs/"
cp "$demo/dosbox.conf" "$out/"
"$make_filecfg" "$demo/areas.txt" "$out/c/qbbs/FILECFG.DAT"

# Sizes follow a fixed formula, so every run makes the same tree; the files
# of each line are dated 30 days and more before the instant (30 more for
# each line), well out of the new-files bulletin's 14 days.
row=0
while read -r dir count prefix ext base spread; do
  case $dir in ''|'#'*) continue ;; esac
  mkdir -p "$out/c/$dir"
  names=()
  for ((i = 1; i <= count; i++)); do
    names+=("$out/c/$dir/$(printf '%s%04d.%s' "$prefix" "$i" "$ext")")
    truncate -s $((base + (i * 7919) % spread)) "${names[-1]}"
  done
  row=$((row + 1))
  touch -d "@$((now - (30 * row) * 86400))" "${names[@]}"
done < "$demo/files.txt"
# The recent uploads, each so many hours before the instant.
while read -r dir size hours name; do
  case $dir in ''|'#'*) continue ;; esac
  mkdir -p "$out/c/$dir"
  truncate -s "$size" "$out/c/$dir/$name"
  touch -d "@$((now - hours * 3600))" "$out/c/$dir/$name"
done < "$demo/uploads.txt"
# The areas' description lists, with the CR LF line ends of DOS.
(cd "$demo" && find c -type f) | while read -r list; do
  mkdir -p "$(dirname "$out/$list")"
  sed 's/\r*$/\r/' "$demo/$list" > "$out/$list"
done
# What never counts: hidden files and subdirectories; long names do count.
truncate -s 123456 "$out/c/files/util/.hidden.zip"
mkdir -p "$out/c/files/util/old.zip"
