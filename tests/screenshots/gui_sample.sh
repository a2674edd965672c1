#!/usr/bin/env bash
# Screenshots of the two sample dialogs, drawn on a virtual X display:
# <build>/screenshots/gui_sample.png (every control kind), gui_sample_lists.png
# (menu, toolbar pictures, tree, tab pages, browse) and gui_sample_screen.png
# (the whole screen).
#   tests/screenshots/gui_sample.sh [build-directory]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target gui_sample
out="$build/screenshots"
mkdir -p "$out"
rm -f "$out/gui_sample.png" "$out/gui_sample_lists.png" "$out/gui_sample_screen.png"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1300x560x24" \
  "$build/tests/screenshots/gui_sample" --shot "$out/gui_sample.png" --lists "$out/gui_sample_lists.png" \
  --screen "$out/gui_sample_screen.png"
echo "$out/gui_sample.png"
echo "$out/gui_sample_lists.png"
echo "$out/gui_sample_screen.png"
