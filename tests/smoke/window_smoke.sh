#!/usr/bin/env bash
# Starts the real program on a virtual X display, in German and English, dark and light, each
# time with a fresh data folder beside a copy of the program, and keeps a screenshot of the
# welcome screen; twice more with a small library (tests/smoke/library-db.json) so that the
# system tabs count ROMs; twice more with one ROM that holds hacks (tests/smoke/detail-db.json),
# whose list row is clicked so that the detail panel shows, once at its top and once scrolled
# to the hack rows. Fails when the window never comes up, the picture is blank, the
# header band is not dark, the top bar shows no accent (import button, selected view and tab),
# or the detail panel lacks its application-order box or its ticked hack rows. Twice more with
# a library of covered ROMs (tests/smoke/grouped-db.json, covers drawn here), whose list is
# switched to the Game and the Region order: fails when no thumbnail shows or the click on
# the order chooser changed nothing in the list.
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
for variant in de-dark de-light en-dark en-light en-dark-2x de-dark-library en-light-library \
  de-dark-detail en-light-detail en-dark-grouped de-light-grouped; do
  IFS=- read -r lang theme scale <<<"$variant"
  factor=1
  library=""
  detail=""
  grouped=""
  case "$scale" in
    2x) factor=2 ;;
    library) library=1 ;;
    detail) detail=1 ;;
    grouped) grouped=1 ;;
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
    if [ -n "$detail" ]; then
      mkdir -p "$run/RomDatenbank/roms"
      cp "$here/detail-db.json" "$run/RomDatenbank/db.json"
      head -c 3146240 /dev/zero >"$run/RomDatenbank/roms/1__Super_Metroid.sfc"
    fi
    if [ -n "$grouped" ]; then
      # Two-coloured box art for every cover the library names; the upper colour is the same
      # on all of them, so that the thumbnails can be counted in the picture.
      mkdir -p "$run/RomDatenbank/covers"
      cp "$here/grouped-db.json" "$run/RomDatenbank/db.json"
      lower=("#3090C0" "#40A060" "#E0B030" "#7050C0" "#D06030")
      k=0
      for cover in $(grep -o '"cover": "[0-9]*\.png"' "$here/grouped-db.json" | grep -o '[0-9]*\.png'); do
        convert -size 120x168 xc:"#C03090" -fill "${lower[$((k % 5))]}" \
          -draw 'rectangle 0,100 119,167' "$run/RomDatenbank/covers/$cover"
        k=$((k + 1))
      done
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
      if [ -n "$detail" ]; then
        # The one row of the list, below the search field, the order and the filter chips.
        sleep 1
        xdotool mousemove --window "$window" 170 330 click 1
      fi
      if [ -n "$grouped" ]; then
        # The order chooser below the search field: "Spiel"/"Game" in English, "Region" in
        # German (both lie at the same place in either language).
        sleep 1
        import -window "$window" "$run/a-z.png"
        if [ "$lang" = en ]; then xdotool mousemove --window "$window" 195 213 click 1; else
          xdotool mousemove --window "$window" 135 213 click 1; fi
        xdotool mousemove --window "$window" 800 600
      fi
      sleep 1.5  # a few frames
      if [ -n "$library" ]; then
        shot="$shots/library-$lang-$theme.png"
      elif [ -n "$detail" ]; then
        shot="$shots/detail-$lang-$theme.png"
      elif [ -n "$grouped" ]; then
        shot="$shots/grouped-$lang-$theme.png"
      else
        shot="$shots/welcome-$variant.png"
      fi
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
      if [ -n "$detail" ]; then
        # The order box is the only area of the central panel in the box fill; after scrolling,
        # the ticked hack rows show their fill.
        if [ "$theme" = dark ]; then box="#0D1118"; ticked="#2A2A22"; else box="#F7F0E1"; ticked="#F6EBD2"; fi
        central="$((width - 360))x600+360+140"
        boxed=$(convert "$shot" -crop "$central" +repage -fuzz 1% -fill black +opaque "$box" \
          -fill white -opaque "$box" -format '%[fx:mean*w*h]' info:)
        xdotool mousemove --window "$window" 800 500
        for _ in 1 2 3 4 5 6; do xdotool click --window "$window" 5; sleep 0.05; done
        sleep 1
        scrolled="$shots/detail-hacks-$lang-$theme.png"
        import -window "$window" "$scrolled"
        rows=$(convert "$scrolled" -crop "$central" +repage -fuzz 1% -fill black +opaque "$ticked" \
          -fill white -opaque "$ticked" -format '%[fx:mean*w*h]' info:)
        if awk -v n="$boxed" 'BEGIN { exit !(n < 20000) }'; then
          echo "FAIL $variant: no application-order box in the detail panel ($boxed px)"
          status=1
        elif awk -v n="$rows" 'BEGIN { exit !(n < 20000) }'; then
          echo "FAIL $variant: no ticked hack rows after scrolling ($rows px)"
          status=1
        else
          echo "ok $variant: $scrolled (order box $boxed px, ticked rows $rows px)"
        fi
      fi
    fi
    if [ -n "$grouped" ] && [ -n "$window" ]; then
      list="330x590+0+140"  # the side panel below the top bar
      thumbs=$(convert "$shot" -crop "$list" +repage -fuzz 4% -fill black +opaque "#C03090" \
        -fill white -opaque "#C03090" -format '%[fx:mean*w*h]' info:)
      convert "$run/a-z.png" -crop "$list" +repage "$run/list-before.png"
      convert "$shot" -crop "$list" +repage "$run/list-after.png"
      changed=$(compare -metric AE -fuzz 2% "$run/list-before.png" "$run/list-after.png" null: 2>&1 ||
        true)
      changed=$(awk -v n="$changed" 'BEGIN { printf "%d", n + 0 }')
      # One thumbnail in view shows some 350 pixels of the upper colour.
      if awk -v n="$thumbs" 'BEGIN { exit !(n < 250) }'; then
        echo "FAIL $variant: no thumbnails in the list ($thumbs px)"
        status=1
      elif awk -v n="$changed" 'BEGIN { exit !(n < 2000) }'; then
        echo "FAIL $variant: the list did not change with its order ($changed px)"
        status=1
      else
        echo "ok $variant: $shot (thumbnails $thumbs px, order changed $changed px)"
      fi
    fi
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
  }
done
# --- Mid-backup: a slim backup of a library with a large ROM, started from the data-folder
# menu (a stand-in for the save dialog answers with the target), is shot while it runs: the
# status bar must show the progress bar. Closing the window meanwhile must wait for the backup,
# which then ends as an archive that Info-ZIP tests clean.
backup_run() {
  local run="$work/backup" lang=de theme=dark
  mkdir -p "$run/bin" "$run/RomDatenbank/roms"
  cp "$program" "$run/orvel"
  cp "$here/library-db.json" "$run/RomDatenbank/db.json"
  head -c 400M /dev/urandom | base64 -w 76 >"$run/RomDatenbank/roms/1__Axelay.sfc"
  printf '#!/bin/sh\necho "%s"\n' "$run/backup.zip" >"$run/bin/zenity"
  printf '#!/bin/sh\nexit 0\n' >"$run/bin/xdg-open"
  chmod +x "$run/bin/zenity" "$run/bin/xdg-open"
  (cd "$run" && PATH="$run/bin:$PATH" exec ./orvel --lang "$lang" --theme "$theme") \
    >"$run/out.log" 2>&1 &
  app_pid=$!
  local window=""
  for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name '^Orvel$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "FAIL backup: the window never came up"
    status=1
    return
  fi
  sleep 1
  # "Datenbank" in the top bar, then "Schlank (nur Verweise) …" in its menu.
  xdotool mousemove --window "$window" 852 71 click 1
  sleep 0.7
  xdotool mousemove --window "$window" 900 210 click 1
  local shot="$shots/backup-$lang-$theme.png" bar=0
  for _ in $(seq 40); do
    sleep 0.2
    import -window "$window" "$run/now.png" 2>/dev/null || break
    bar=$(convert "$run/now.png" -gravity south -crop "x$((30))+0+0" +repage -fuzz 4% \
      -fill black +opaque "#8CBB73" -fill white -opaque "#8CBB73" -format '%[fx:mean*w*h]' info:)
    if awk -v n="$bar" 'BEGIN { exit !(n > 200) }'; then
      cp "$run/now.png" "$shot"
      break
    fi
  done
  python3 "$here/close_window.py" "$window"
  sleep 0.3
  local waited=no
  kill -0 "$app_pid" 2>/dev/null && waited=yes
  for _ in $(seq 300); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.2
  done
  if kill -0 "$app_pid" 2>/dev/null; then
    echo "FAIL backup: the program did not end after the backup"
    status=1
  elif [ ! -f "$shot" ]; then
    echo "FAIL backup: no progress bar in the status bar while the backup ran ($bar px)"
    status=1
  elif [ "$waited" != yes ]; then
    echo "FAIL backup: closing the window did not wait for the backup"
    status=1
  elif ! unzip -tqq "$run/backup.zip" >/dev/null; then
    echo "FAIL backup: the archive does not test clean"
    status=1
  else
    echo "ok backup: $shot (progress bar $bar px; closing waited; archive tests clean)"
  fi
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
  rm -rf "$run"
}
xprop -root -remove RESOURCE_MANAGER
backup_run
# --- end of the mid-backup run
exit $status
