#!/usr/bin/env bash
# Starts the real program on a virtual X display, in German and English, dark and light, each
# time with a fresh data folder beside a copy of the program, and keeps a screenshot of the
# welcome screen; twice more with a small library (tests/smoke/library-db.json) so that the
# system tabs count ROMs. Fails when the window never comes up, the picture is blank, the
# header band is not dark, or the top bar shows no accent (import button, selected view and tab).
#   window_smoke.sh <path to orvel> <folder for the screenshots>
set -euo pipefail
program=$1
shots=$2
mkdir -p "$shots"
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to the pipe. It keeps its root
# properties between clients (-noreset), so a display scale set below stays for the program.
exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -screen 0 2400x1600x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset DBUS_SESSION_BUS_ADDRESS  # no desktop to ask for a theme: the options decide

status=0
here=$(cd "$(dirname "$0")" && pwd)
for variant in de-dark de-light en-dark en-light en-dark-2x de-dark-library en-light-library; do
  IFS=- read -r lang theme scale <<<"$variant"
  factor=1
  library=""
  case "$scale" in
    2x) factor=2 ;;
    library) library=1 ;;
  esac
  if [ "$factor" = 2 ]; then
    xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER $'Xft.dpi:\t192\n'
  else
    xprop -root -remove RESOURCE_MANAGER
  fi
  {
    run="$work/$variant"
    mkdir -p "$run"
    cp "$program" "$run/orvel"
    if [ -n "$library" ]; then
      mkdir -p "$run/RomDatenbank"
      cp "$here/library-db.json" "$run/RomDatenbank/db.json"
    fi
    "$run/orvel" --lang "$lang" --theme "$theme" >"$run/out.log" 2>&1 &
    app_pid=$!
    window=""
    for _ in $(seq 150); do
      window=$(xdotool search --onlyvisible --name '^Orvel$' 2>/dev/null | head -n1 || true)
      [ -n "$window" ] && break
      kill -0 "$app_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -z "$window" ]; then
      echo "FAIL $variant: the window never came up"
      cat "$run/out.log"
      status=1
    else
      sleep 1.5  # a few frames
      if [ -n "$library" ]; then shot="$shots/library-$lang-$theme.png"; else shot="$shots/welcome-$variant.png"; fi
      import -window "$window" "$shot"
      colours=$(convert "$shot" -format '%k' info:)
      spread=$(convert "$shot" -colorspace gray -format '%[fx:standard_deviation]' info:)
      width=$(identify -format %w "$shot")
      header_h=$((44 * factor))
      header=$(convert "$shot" -crop "${width}x$((header_h - 2 * factor))+0+0" -colorspace gray \
        -format '%[fx:mean]' info:)
      if [ "$theme" = dark ]; then accent="#DCB963"; else accent="#8A6420"; fi
      # Pixels of the accent colour in the top bar, below the header.
      accented=$(convert "$shot" -crop "${width}x$((100 * factor))+0+${header_h}" +repage \
        -fuzz 6% -fill black +opaque "$accent" -fill white -opaque "$accent" \
        -format '%[fx:mean*w*h]' info:)
      if [ ! -d "$run/RomDatenbank/tmp" ]; then
        echo "FAIL $variant: no data folder beside the program"
        status=1
      elif [ "$colours" -lt 16 ] || awk -v s="$spread" 'BEGIN { exit !(s < 0.01) }'; then
        echo "FAIL $variant: blank picture ($colours colours, spread $spread)"
        status=1
      elif awk -v m="$header" 'BEGIN { exit !(m > 0.2) }'; then
        echo "FAIL $variant: the header band is not dark (mean $header)"
        status=1
      elif awk -v n="$accented" -v f="$factor" 'BEGIN { exit !(n < 400 * f * f) }'; then
        echo "FAIL $variant: no accent in the top bar ($accented pixels)"
        status=1
      else
        echo "ok $variant: $shot ($colours colours, $(identify -format %wx%h "$shot"), header $header, accent $accented px)"
      fi
    fi
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
  }
done
exit $status
