#!/usr/bin/env bash
# Screenshots of the sample window with the gradient toolbar, the main
# window's plain-colour toolbar and the date field with its calendar open,
# drawn on a virtual X display: <build>/screenshots/ui12_sample.png (the
# window) and ui12_sample_screen.png (the whole screen, with the calendar).
#   tests/screenshots/ui12_sample.sh [build-directory]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target ui12_sample
out="$build/screenshots"
mkdir -p "$out"
rm -f "$out/ui12_sample.png" "$out/ui12_sample_screen.png"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 800x600x24" \
  "$build/tests/screenshots/ui12_sample" --shot "$out/ui12_sample.png" --screen "$out/ui12_sample_screen.png"
echo "$out/ui12_sample.png"
echo "$out/ui12_sample_screen.png"
