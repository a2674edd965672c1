#!/usr/bin/env bash
# Screenshots of the main window over seeded bookings and of the clock
# buttons in their states, drawn on a virtual X display:
# <build>/screenshots/mainwin_sample.png (the main window at its start-up
# size), mainwin_tooltip.png (the pointer resting on the clock-in button),
# mainwin_resized.png (widened by the user), mainwin_buttons.png (normal, pointer over, pressed, disabled) and
# mainwin_screen.png (the whole screen).
#   tests/screenshots/mainwin_sample.sh [build-directory]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cmake --build "$build" --target mainwin_sample
out="$build/screenshots"
mkdir -p "$out"
rm -f "$out/mainwin_sample.png" "$out/mainwin_tooltip.png" "$out/mainwin_resized.png" "$out/mainwin_buttons.png" "$out/mainwin_screen.png"
PYX_RESOURCES="$root/resources" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x600x24" \
  "$build/tests/screenshots/mainwin_sample" --shot "$out/mainwin_sample.png" --resized "$out/mainwin_resized.png" \
  --tooltip "$out/mainwin_tooltip.png" --buttons "$out/mainwin_buttons.png" --screen "$out/mainwin_screen.png"
echo "$out/mainwin_sample.png"
echo "$out/mainwin_tooltip.png"
echo "$out/mainwin_resized.png"
echo "$out/mainwin_buttons.png"
echo "$out/mainwin_screen.png"
