#!/usr/bin/env bash
# Regenerates docs/demo-bulletin.png from the demo board's ANSI bulletin.
# Needs Debian's ansilove (apt-get install ansilove) and a configured build/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target talvenor make_filecfg
# A fixed instant, so the picture changes only when the bulletin does.
SOURCE_DATE_EPOCH=1798761600 TZ=UTC \
  bash examples/run-demo.sh build/talvenor build/make_filecfg build/demo > /dev/null 2>&1
ansilove -q -o docs/demo-bulletin.png build/demo/c/qbbs/txt/FILES.ANS
echo "wrote docs/demo-bulletin.png"
