#!/usr/bin/env bash
# Starts the Windows program under Wine on a virtual X display, each time from a fresh folder
# holding only a copy of Orvel.exe: the welcome screen in German and English, and a library of
# one ROM with hacks, whose list row is clicked so that the detail panel shows. Keeps a
# screenshot of each. Fails when the window never comes up, no RomDatenbank appears beside the
# program, or the picture is blank.
#   windows_smoke.sh <Orvel.exe> <folder for the screenshots> <wine-run> <Wine prefix>
set -euo pipefail
program=$1
shots=$2
wine_run=$3
prefix=$4
mkdir -p "$shots"
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/xvfb.sh"


start_xvfb "$work" 1600x1000x24 -noreset
unset DBUS_SESSION_BUS_ADDRESS

status=0
here=$(cd "$(dirname "$0")" && pwd)
for variant in de-dark en-light de-dark-detail en-light-detail; do
  IFS=- read -r lang theme kind <<<"$variant"
  run="$work/$variant"
  mkdir -p "$run"
  cp "$program" "$run/Orvel.exe"
  if [ "$kind" = detail ]; then
    mkdir -p "$run/RomDatenbank/roms"
    cp "$here/detail-db.json" "$run/RomDatenbank/db.json"
    head -c 3146240 /dev/zero >"$run/RomDatenbank/roms/1__Super_Metroid.sfc"
  fi
  "$wine_run" "$prefix" "$run/Orvel.exe" --lang "$lang" --theme "$theme" >"$run/out.log" 2>&1 &
  app_pid=$!
  wait_for_window 600  # a fresh Wine start is slow
  if [ -z "$window" ]; then
    echo "FAIL $variant: the window never came up"
    cat "$run/out.log"
    status=1
    continue
  fi
  if [ "$kind" = detail ]; then
    sleep 2
    xdotool mousemove --window "$window" 170 330 click 1
  fi
  sleep 3  # a few frames, drawn by the software renderer
  shot="$shots/windows-$variant.png"
  import -window root "$shot"
  if [ ! -f "$run/RomDatenbank/db.json" ] && [ ! -d "$run/RomDatenbank" ]; then
    echo "FAIL $variant: no RomDatenbank beside Orvel.exe"
    status=1
  fi
  spread=$(convert "$shot" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  if awk -v s="$spread" 'BEGIN { exit !(s < 0.02) }'; then
    echo "FAIL $variant: the picture is blank ($spread)"
    status=1
  fi
  # Closed the Windows way: Alt+F4 once the window has the focus (a click on the title band).
  xdotool mousemove --window "$window" 8 8 click 1
  sleep 0.3
  xdotool key alt+F4
  for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$app_pid" 2>/dev/null; then
    echo "FAIL $variant: the program did not end when its window was closed"
    status=1
    kill "$app_pid" 2>/dev/null || true
  fi
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  echo "ok $variant: $shot"
done
exit $status
