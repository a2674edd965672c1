#!/usr/bin/env bash
# Screenshots of the wizard frame with its controls and of the busy window,
# drawn on a virtual X display: <build>/screenshots/ui_wizard.png, ui_busy.png.
#   tests/ui/sample/ui_sample.sh [build-directory]
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target ui_sample
out="$build/screenshots"
mkdir -p "$out"
rm -f "$out/ui_wizard.png" "$out/ui_busy.png"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 800x600x24" \
  "$build/tests/ui/ui_sample" --wizard "$out/ui_wizard.png" --busy "$out/ui_busy.png"
echo "$out/ui_wizard.png"
echo "$out/ui_busy.png"
