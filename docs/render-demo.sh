#!/usr/bin/env bash
# Regenerates the README's pictures of the demo board: docs/demo-bulletin.png
# and docs/new-files-bulletin.png from its two ANSI bulletins (Debian's
# ansilove), docs/demo-page.png from its web page (Chromium, headless), and
# its census record docs/bulletin-record.example.json (tests/web/check_json.py
# checks that the demo writes it so). Needs a configured build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target talvenor make_filecfg
# A fixed instant, so the pictures change only when the bulletin does (the
# demo's files are dated relative to it).
SOURCE_DATE_EPOCH=1798761600 TZ=UTC \
  bash examples/run-demo.sh build/talvenor build/make_filecfg build/demo > /dev/null 2>&1
ansilove -q -o docs/demo-bulletin.png build/demo/c/qbbs/txt/FILES.ANS
echo "wrote docs/demo-bulletin.png"
ansilove -q -o docs/new-files-bulletin.png build/demo/c/qbbs/txt/NEWFILES.ANS
echo "wrote docs/new-files-bulletin.png"
cp build/demo/c/qbbs/txt/FILES.JSON docs/bulletin-record.example.json
echo "wrote docs/bulletin-record.example.json"
chromium=$(command -v chromium || command -v chromium-headless-shell)
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)  # Chromium will not start as root without it
profile=$(mktemp -d)
# 832 x 556 px: 16 px characters, and the padding and 27 lines of 20 px:
# the main bulletin and the head of the new-files bulletin below it, down
# to its first area's heading.
"$chromium" --headless --disable-gpu --disable-background-networking --disable-component-update \
  --disable-sync --no-first-run --hide-scrollbars --force-device-scale-factor=1 "${sandbox[@]}" \
  --user-data-dir="$profile" --window-size=832,556 --screenshot=docs/demo-page.png \
  "file://$PWD/build/demo/c/qbbs/txt/FILES.HTM" > /dev/null 2>&1
rm -rf "$profile"
echo "wrote docs/demo-page.png"
