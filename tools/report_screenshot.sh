#!/usr/bin/env bash
# Makes the picture of the HTML report that README shows, from the sample files.
#   tools/report_screenshot.sh BRAXMORE OUT.png
# BRAXMORE is the built tool; the report and the page are made in a temporary folder, so nothing
# but OUT.png is written. Needs Debian's chromium.
set -euo pipefail
braxmore=$(realpath "$1")
out=$(realpath -m "$2")
examples="$(cd "$(dirname "$0")/../examples" && pwd)"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cp "$examples/SWORD.CFG" "$examples/ORCS.DAT" "$examples/FIGHT.LOG" "$folder/"
(cd "$folder" && SOURCE_DATE_EPOCH=1798761600 "$braxmore" --format=html sword orcs FIGHT.LOG > report.html)
chromium --headless --no-sandbox --disable-gpu --no-first-run --hide-scrollbars \
    --host-resolver-rules="MAP * ~NOTFOUND" --window-size=900,1400 \
    --screenshot="$folder/shot.png" "file://$folder/report.html" >/dev/null 2>&1
cp "$folder/shot.png" "$out"
