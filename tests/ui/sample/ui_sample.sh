#!/usr/bin/env bash
# Screenshots of the dialog classes drawn on a virtual X display, in
# <build>/screenshots: ui_dialog.png (toolbar, tab pages, table entry field
# with its pop-up list, table combo box), ui_browse.png (the anchored browse
# on the second page), ui_wizard.png and ui_busy.png.
#   tests/ui/sample/ui_sample.sh [build-directory]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target ui_sample
out="$build/screenshots"
mkdir -p "$out"
shots=(ui_dialog ui_browse ui_wizard ui_busy)
for s in "${shots[@]}"; do rm -f "$out/$s.png"; done
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 800x600x24" \
  "$build/tests/ui/ui_sample" --dialog "$out/ui_dialog.png" --browse "$out/ui_browse.png" \
  --wizard "$out/ui_wizard.png" --busy "$out/ui_busy.png"
for s in "${shots[@]}"; do echo "$out/$s.png"; done
