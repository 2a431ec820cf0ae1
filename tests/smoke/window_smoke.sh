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
# the order chooser changed nothing in the list. Once more to count frames: none while the
# window is idle, a few a second while a text cursor blinks.
# Twice more with the same covered library, switched to the carousel and then to the 3D
# cartridge view: fails when the carousel shows no cover picture on its stage or the cartridge
# shows no lit cover.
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
source "$(dirname "$0")/xvfb.sh"
source "$(dirname "$0")/covered_library.sh"


# A display of our own. It keeps its root properties between clients (-noreset), so a display
# scale set below stays for the program.
start_xvfb "$work" 2400x1600x24 -noreset
unset DBUS_SESSION_BUS_ADDRESS  # no desktop to ask for a theme: the options decide

status=0
here=$(cd "$(dirname "$0")" && pwd)
for variant in de-dark de-light en-dark en-light en-dark-2x de-dark-library en-light-library \
  de-dark-detail en-light-detail en-dark-grouped de-light-grouped \
  en-dark-views de-light-views; do
  IFS=- read -r lang theme scale <<<"$variant"
  factor=1
  library=""
  detail=""
  grouped=""
  views=""
  case "$scale" in
    2x) factor=2 ;;
    library) library=1 ;;
    detail) detail=1 ;;
    grouped) grouped=1 ;;
    views) views=1 ;;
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
    if [ -n "$grouped$views" ]; then covered_library "$run"; fi
    "$run/orvel" --lang "$lang" --theme "$theme" >"$run/out.log" 2>&1 &
    app_pid=$!
    wait_for_window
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
      if [ -n "$views" ]; then
        # The view switcher's carousel button, then its 3D button (icons only: the same place
        # in either language); in between the Right key centres the second ROM, which has a
        # cover.
        sleep 1
        xdotool mousemove --window "$window" 110 71 click 1
        xdotool mousemove --window "$window" 580 700
        sleep 0.5
        xdotool key --window "$window" Right
        sleep 1.5
        import -window "$window" "$shots/carousel-$lang-$theme.png"
        xdotool mousemove --window "$window" 147 71 click 1
        xdotool mousemove --window "$window" 580 700
      fi
      sleep 1.5  # a few frames
      if [ -n "$library" ]; then
        shot="$shots/library-$lang-$theme.png"
      elif [ -n "$detail" ]; then
        shot="$shots/detail-$lang-$theme.png"
      elif [ -n "$grouped" ]; then
        shot="$shots/grouped-$lang-$theme.png"
      elif [ -n "$views" ]; then
        shot="$shots/scene-$lang-$theme.png"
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
        for _ in 1 2 3 4 5 6 7 8; do xdotool click --window "$window" 5; sleep 0.05; done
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
    if [ -n "$views" ] && [ -n "$window" ]; then
      stage="1160x340+0+245"  # below the search row and the filter chips
      # The carousel draws the centred and side covers' pictures in their own colours; the
      # cartridge's front is the same picture, shaded by the light as it turns.
      pictured=$(convert "$shots/carousel-$lang-$theme.png" -crop "$stage" +repage -fuzz 4% \
        -fill black +opaque "#C03090" -fill white -opaque "#C03090" -format '%[fx:mean*w*h]' info:)
      lit=$(convert "$shot" -crop "$stage" +repage \
        -fx '(r > 1.8 * g && b > 1.4 * g && r > 0.3) ? 1 : 0' -format '%[fx:mean*w*h]' info:)
      if awk -v n="$pictured" 'BEGIN { exit !(n < 1000) }'; then
        echo "FAIL $variant: no cover pictures in the carousel ($pictured px)"
        status=1
      elif awk -v n="$lit" 'BEGIN { exit !(n < 1000) }'; then
        echo "FAIL $variant: no cover on the cartridge ($lit px)"
        status=1
      else
        echo "ok $variant: carousel-$lang-$theme.png ($pictured px of cover), $shot ($lit px lit cover)"
      fi
    fi
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
  }
done
# The detail panel's emulator start row: the ROM of tests/smoke/emulators-db.json with two
# emulators of its system (and one of another), the first with its program and a teal icon,
# the second with an orange icon and no program. Its list row is clicked and the panel scrolled
# to the row; fails when the teal icon does not show or the orange one shows ungreyed.
{
  run="$work/emulators"
  mkdir -p "$run/RomDatenbank/roms" "$run/RomDatenbank/emulatoren" "$run/Emus"
  cp "$program" "$run/orvel"
  cp "$here/emulators-db.json" "$run/RomDatenbank/db.json"
  head -c 3146240 /dev/zero >"$run/RomDatenbank/roms/1__Super_Metroid.sfc"
  printf '#!/bin/sh\nexit 0\n' >"$run/Emus/snes9x.sh"
  chmod +x "$run/Emus/snes9x.sh"
  convert -size 64x64 xc:"#20B0A0" "$run/RomDatenbank/emulatoren/11.png"
  convert -size 64x64 xc:"#F07020" "$run/RomDatenbank/emulatoren/13.png"
  xprop -root -remove RESOURCE_MANAGER
  "$run/orvel" --lang de --theme dark >"$run/out.log" 2>&1 &
  app_pid=$!
  wait_for_window
  if [ -z "$window" ]; then
    echo "FAIL emulators: the window never came up"
    cat "$run/out.log"
    status=1
  else
    sleep 1
    xdotool mousemove --window "$window" 170 330 click 1
    sleep 0.5
    xdotool mousemove --window "$window" 800 500
    for _ in 1 2 3; do xdotool click --window "$window" 5; sleep 0.05; done
    sleep 1.5
    shot="$shots/detail-emulators-de-dark.png"
    import -window "$window" "$shot"
    count() {
      convert "$shot" -fuzz 3% -fill black +opaque "$1" -fill white -opaque "$1" \
        -format '%[fx:mean*w*h]' info:
    }
    teal=$(count "#20B0A0")
    orange=$(count "#F07020")
    # One icon square covers 72 x 72 points.
    if awk -v n="$teal" 'BEGIN { exit !(n < 3000) }'; then
      echo "FAIL emulators: no icon of the present emulator ($teal px)"
      status=1
    elif awk -v n="$orange" 'BEGIN { exit !(n > 200) }'; then
      echo "FAIL emulators: the missing emulator's icon is not greyed ($orange px)"
      status=1
    else
      echo "ok emulators: $shot (icon $teal px, missing one at full colour $orange px)"
    fi
  fi
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}

# --- Long texts, narrow windows, floating windows and the start-up warning --------------------
# A library of long names (tests/smoke/layout-db.json), in English dark and German light:
#   layout-*: the detail panel of a long-named ROM at the default size (title and category end
#     in "…" beside their edit buttons; list rows and filter chips end in "…");
#   reselect-*: another ROM chosen after scrolling the panel down opens at its top (its top
#     band matches a fresh opening of that ROM);
#   category-*: the category editor of a category named with "##", the drop-down open;
#   min-*, min-info-*: the window at its minimum 860 x 560, at the panel's top and scrolled to
#     the info grid; nothing may be drawn in the last columns before the panel's right edge;
#   emulators-*, dat-*: the two windows as they open, holding three emulators / one DAT;
#   damaged-en-*: a damaged db.json under --lang en, whose warning is English.
layout_variants="en-dark de-light"
start_layout_run() {  # run-folder lang theme [damaged]; a db.json put there first is kept
  local run=$1
  mkdir -p "$run/RomDatenbank/roms" "$run/RomDatenbank/dats"
  cp "$program" "$run/orvel"
  if [ -n "${4:-}" ]; then
    printf '{ "roms": [ not json' >"$run/RomDatenbank/db.json"
  else
    [ -f "$run/RomDatenbank/db.json" ] || cp "$here/layout-db.json" "$run/RomDatenbank/db.json"
    printf '%s\n' '<?xml version="1.0"?><datafile><header><name>Nintendo - Super Nintendo' \
      'Entertainment System (a collection with a long name)</name></header><game' \
      'name="Super Metroid (Japan, USA) (En,Ja)"><rom name="a.sfc" crc="D63ED5F8"/></game>' \
      '</datafile>' >"$run/RomDatenbank/dats/snes.dat"
  fi
  "$run/orvel" --lang "$2" --theme "$3" >"$run/out.log" 2>&1 &
  app_pid=$!
  wait_for_window
  if [ -z "$window" ]; then
    echo "FAIL layout $2-$3: the window never came up"
    cat "$run/out.log"
    status=1
    return 1
  fi
  sleep 1
}
stop_layout_run() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
# Pixels of a colour in a column band of a picture.
pixels_of() {  # picture colour geometry
  convert "$1" -crop "$3" +repage -fuzz 6% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:mean*w*h]' info:
}
scroll_down() {  # clicks
  xdotool mousemove --window "$window" 600 450
  for _ in $(seq "$1"); do xdotool click --window "$window" 5; sleep 0.05; done
  sleep 0.8
}
for variant in $layout_variants; do
  IFS=- read -r lang theme <<<"$variant"
  xprop -root -remove RESOURCE_MANAGER
  if [ "$theme" = dark ]; then strong="#E8E3D8"; else strong="#3D352A"; fi
  # Rows of the list (A–Z): "A Link to the Past", then the long-named ROM.
  short_row="170 381"
  long_row="170 440"

  run="$work/layout-$variant"
  start_layout_run "$run" "$lang" "$theme" || continue
  xdotool mousemove --window "$window" $short_row click 1
  sleep 0.8
  import -window "$window" "$run/fresh.png"
  xdotool mousemove --window "$window" $long_row click 1
  sleep 0.8
  xdotool mousemove --window "$window" 800 600
  sleep 0.5
  import -window "$window" "$shots/layout-$lang-$theme.png"
  scroll_down 6
  xdotool mousemove --window "$window" $short_row click 1
  sleep 0.8
  import -window "$window" "$shots/reselect-$lang-$theme.png"
  band="780x60+360+150"  # the title row of the detail panel
  convert "$run/fresh.png" -crop "$band" +repage "$run/fresh-top.png"
  convert "$shots/reselect-$lang-$theme.png" -crop "$band" +repage "$run/reselect-top.png"
  moved=$(compare -metric AE -fuzz 2% "$run/fresh-top.png" "$run/reselect-top.png" null: 2>&1 || true)
  moved=$(awk -v n="$moved" 'BEGIN { printf "%d", n + 0 }')
  if [ "$moved" -gt 300 ]; then
    echo "FAIL layout $variant: the newly chosen ROM did not open at its top ($moved px differ)"
    status=1
  else
    echo "ok layout $variant: $shots/layout-$lang-$theme.png, reselect at the top ($moved px)"
  fi
  # The category row's edit button, then the drop-down.
  if [ "$lang" = en ]; then xdotool mousemove --window "$window" 511 214 click 1; else
    xdotool mousemove --window "$window" 511 214 click 1; fi
  sleep 0.6
  xdotool mousemove --window "$window" 640 225 click 1
  sleep 0.8
  import -window "$window" "$shots/category-$lang-$theme.png"
  stop_layout_run

  # The smallest window.
  start_layout_run "$run-min" "$lang" "$theme" || continue
  xdotool windowsize "$window" 860 560
  sleep 0.8
  xdotool mousemove --window "$window" $long_row click 1
  sleep 0.8
  xdotool mousemove --window "$window" 200 520
  sleep 0.5
  import -window "$window" "$shots/min-$lang-$theme.png"
  scroll_down 7
  xdotool mousemove --window "$window" 200 520
  sleep 0.5
  import -window "$window" "$shots/min-info-$lang-$theme.png"
  size=$(identify -format %wx%h "$shots/min-$lang-$theme.png")
  # The panel's content ends at 860 - 20 (margin) - 14 (scroll bar) = 826. A title or value cut
  # there leaves text in the strong colour in columns 822 to 825; the buttons that stand flush
  # at the edge show only their fill there, and shortened texts end in "…" before them.
  edge="4x340+822+165"
  top_edge=$(pixels_of "$shots/min-$lang-$theme.png" "$strong" "$edge")
  info_edge=$(pixels_of "$shots/min-info-$lang-$theme.png" "$strong" "$edge")
  if [ "$size" != 860x560 ]; then
    echo "FAIL layout $variant: the window is $size, not 860x560"
    status=1
  elif awk -v a="$top_edge" -v b="$info_edge" 'BEGIN { exit !(a > 0 || b > 0) }'; then
    echo "FAIL layout $variant: drawn at the panel's right edge at 860x560 ($top_edge / $info_edge px)"
    status=1
  else
    echo "ok layout $variant: $shots/min-$lang-$theme.png, $shots/min-info-$lang-$theme.png (edge clear)"
  fi
  stop_layout_run

  # The two floating windows as they open.
  start_layout_run "$run-emu" "$lang" "$theme" || continue
  xdotool mousemove --window "$window" 965 71 click 1
  sleep 1
  import -window "$window" "$shots/emulators-$lang-$theme.png"
  stop_layout_run
  start_layout_run "$run-dat" "$lang" "$theme" || continue
  xdotool mousemove --window "$window" 858 71 click 1
  sleep 0.6
  xdotool mousemove --window "$window" 914 331 click 1
  sleep 1
  import -window "$window" "$shots/dat-$lang-$theme.png"
  stop_layout_run
  echo "ok layout $variant: $shots/category-$lang-$theme.png, $shots/emulators-$lang-$theme.png, $shots/dat-$lang-$theme.png"
done
for theme in dark light; do
  start_layout_run "$work/damaged-$theme" en "$theme" damaged || continue
  import -window "$window" "$shots/damaged-en-$theme.png"
  stop_layout_run
  if ls "$work/damaged-$theme/RomDatenbank"/db.defekt-*.json >/dev/null 2>&1; then
    echo "ok layout damaged-en-$theme: $shots/damaged-en-$theme.png"
  else
    echo "FAIL layout damaged-en-$theme: the damaged db.json was not kept aside"
    status=1
  fi
done

# Idle frames, counted in the frame log the program writes when ORVEL_FRAME_LOG names a file:
# with the pointer outside the window and nothing moving, no frame in 10 seconds; a click into
# the search field draws, and its blinking cursor keeps drawing a few frames a second, no more.
{
  run="$work/idle"
  mkdir -p "$run/RomDatenbank"
  cp "$program" "$run/orvel"
  cp "$here/library-db.json" "$run/RomDatenbank/db.json"
  xprop -root -remove RESOURCE_MANAGER
  xdotool mousemove 2300 1500
  ORVEL_FRAME_LOG="$run/frames.log" "$run/orvel" --lang de --theme dark >"$run/out.log" 2>&1 &
  app_pid=$!
  window=""
  for _ in $(seq 150); do
    window=$(xdotool search --onlyvisible --name '^Orvel$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && [ -s "$run/frames.log" ] && break
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  frames() { wc -l <"$run/frames.log"; }
  if [ -z "$window" ] || [ ! -s "$run/frames.log" ]; then
    echo "FAIL idle: the window never came up or wrote no frame log"
    cat "$run/out.log"
    status=1
  else
    sleep 2  # the start-up frames
    start=$(frames)
    sleep 10
    idle=$(($(frames) - start))
    xdotool mousemove --window "$window" 180 170 click 1
    sleep 0.2
    xdotool mousemove 2300 1500
    sleep 0.5
    start=$(frames)
    sleep 3
    blinking=$(($(frames) - start))
    if [ "$idle" -ne 0 ]; then
      echo "FAIL idle: $idle frames in 10 idle seconds"
      status=1
    elif [ "$blinking" -lt 3 ] || [ "$blinking" -gt 30 ]; then
      echo "FAIL idle: $blinking frames in 3 seconds of a blinking text cursor"
      status=1
    else
      echo "ok idle: 0 frames in 10 idle seconds, $blinking in 3 seconds of a blinking cursor"
    fi
  fi
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
# Covers, against a loopback stand-in for the thumbnail service (tests/smoke/cover_server.py),
# with the one ROM of tests/smoke/detail-db.json: "Automatisch laden" stores the box art of the
# ROM's full name; then the picker loads the name list, the search is typed, a name is
# previewed and applied. Screenshots: the cover set automatically, the picker's list, its
# preview. Fails when a cover file is missing afterwards or a picture lacks the art's colours.
accent_row() {  # first row (window coordinates) in column $2, rows $3..$4, in accent colour $5
  convert "$1" -crop "1x$(($4 - $3))+$2+$3" +repage -depth 8 txt:- |
    awk -v top="$3" -v want="$5" -F'[ ,:]+' \
      'NR > 1 && !found && index(toupper($0), want) { print top + $2; found = 1 }'
}
colour_px() {  # pixels of colour $3 (4% fuzz) in the crop $2 of picture $1
  convert "$1" -crop "$2" +repage -fuzz 4% -fill black +opaque "$3" -fill white -opaque "$3" \
    -format '%[fx:mean*w*h]' info:
}
# Types into the picker's search field, replacing what it held. The picker has grown with its
# list and stands on the status bar: its search field lies at a fixed place from there. The
# toolkit reads keys once a frame: each stays down long enough to be seen.
search_picker() {  # text
  xdotool mousemove --window "$window" 480 283 click 1
  sleep 0.3
  xdotool keydown --window "$window" ctrl
  sleep 0.2
  xdotool keydown --window "$window" a
  sleep 0.2
  xdotool keyup --window "$window" a
  sleep 0.2
  xdotool keyup --window "$window" ctrl
  sleep 0.2
  xdotool type --window "$window" --delay 30 "$1"
}
for variant in de-dark-covers en-light-covers; do
  IFS=- read -r lang theme _ <<<"$variant"
  xprop -root -remove RESOURCE_MANAGER
  run="$work/$variant"
  mkdir -p "$run/RomDatenbank/roms" "$run/art"
  cp "$program" "$run/orvel"
  cp "$here/detail-db.json" "$run/RomDatenbank/db.json"
  head -c 3146240 /dev/zero >"$run/RomDatenbank/roms/1__Super_Metroid.sfc"
  convert -size 160x224 xc:"#20C0A0" -fill "#E04080" -draw 'rectangle 0,150 159,223' \
    "$run/art/Super Metroid (Japan, USA) (En,Ja).png"
  convert -size 160x224 xc:"#2050E0" -fill "#F09020" -draw 'rectangle 0,150 159,223' \
    "$run/art/Super Metroid (USA).png"
  python3 "$here/cover_server.py" "$run/port" "$run/art" 90 >"$run/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do [ -s "$run/port" ] && break; sleep 0.1; done
  origin="http://127.0.0.1:$(cat "$run/port")"
  env -u http_proxy -u https_proxy -u HTTP_PROXY -u HTTPS_PROXY -u ALL_PROXY -u all_proxy \
    ORVEL_COVER_API="$origin" ORVEL_COVER_RAW="$origin" ORVEL_COVER_WEB="$origin" \
    "$run/orvel" --lang "$lang" --theme "$theme" >"$run/out.log" 2>&1 &
  app_pid=$!
  wait_for_window
  if [ "$theme" = dark ]; then accent="#DCB963"; else accent="#8A6420"; fi
  fail=""
  if [ -z "$window" ]; then
    fail="the window never came up"
  else
    sleep 1
    xdotool mousemove --window "$window" 170 330 click 1
    sleep 1
    import -window "$window" "$run/panel.png"
    # The accent-filled "Automatisch laden" below the cover square; "Aus Datenbank wählen …" below.
    auto_y=$(accent_row "$run/panel.png" 366 560 760 "$accent")
    if [ -z "$auto_y" ]; then
      fail="no automatic cover button"
    else
      xdotool mousemove --window "$window" 420 $((auto_y + 12)) click 1
      for _ in $(seq 50); do [ -f "$run/RomDatenbank/covers/1.png" ] && break; sleep 0.1; done
      sleep 1
      auto_shot="$shots/cover-auto-$lang-$theme.png"
      import -window "$window" "$auto_shot"
      teal=$(colour_px "$auto_shot" "300x300+360+290" "#20C0A0")
      if [ ! -f "$run/RomDatenbank/covers/1.png" ] || awk -v n="$teal" 'BEGIN { exit !(n < 20000) }'; then
        fail="no cover after the automatic search ($teal px)"
      fi
    fi
  fi
  if [ -z "$fail" ]; then
    auto_y=$(accent_row "$auto_shot" 366 560 760 "$accent")
    xdotool mousemove --window "$window" 420 $((auto_y + 51)) click 1
    sleep 1
    import -window "$window" "$run/picker-empty.png"
    load_y=$(accent_row "$run/picker-empty.png" 560 300 560 "$accent")
    if [ -z "$load_y" ]; then
      fail="the picker offers no list download"
    else
      xdotool mousemove --window "$window" 560 $((load_y + 12)) click 1
      for _ in $(seq 50); do [ -f "$run/RomDatenbank/cover_index_snes.json" ] && break; sleep 0.1; done
      sleep 1
      import -window "$window" "$run/picker-list.png"
      # --- A name the service has no picture for: the preview column tells what failed
      # (in the error colour) instead of asking for a choice.
      if [ "$theme" = dark ]; then danger="#E0654F"; else danger="#B23A26"; fi
      search_picker actraiser
      sleep 1
      xdotool mousemove --window "$window" 400 318 click 1
      sleep 1.5
      failed_shot="$shots/picker-failed-$lang-$theme.png"
      import -window "$window" "$failed_shot"
      told=$(convert "$failed_shot" -crop "250x120+612+360" +repage -fuzz 15% -fill black \
        +opaque "$danger" -fill white -opaque "$danger" -format '%[fx:mean*w*h]' info:)
      if awk -v n="$told" 'BEGIN { exit !(n < 100) }'; then
        echo "FAIL $variant: the preview column does not tell why the preview failed ($told px)"
        status=1
      else
        echo "ok $variant: $failed_shot (reason $told px)"
      fi
      # --- end of the failed preview
      # The first name row and the apply button lie at fixed places too.
      search_picker "metroid usa"
      sleep 1
      list_shot="$shots/picker-list-$lang-$theme.png"
      import -window "$window" "$list_shot"
      xdotool mousemove --window "$window" 400 318 click 1
      preview_shot="$shots/picker-preview-$lang-$theme.png"
      for _ in 1 2 3 4 5 6; do
        sleep 0.5
        import -window "$window" "$preview_shot"
        blue=$(colour_px "$preview_shot" "250x300+612+303" "#2050E0")
        awk -v n="$blue" 'BEGIN { exit !(n >= 10000) }' && break
      done
      if awk -v n="$blue" 'BEGIN { exit !(n < 10000) }'; then
        fail="no preview in the picker ($blue px)"
      else
        xdotool mousemove --window "$window" 340 708 click 1
        sleep 1
        import -window "$window" "$run/applied.png"
        if ! grep -q '"cover": "1.png"' "$run/RomDatenbank/db.json" ||
          [ "$(colour_px "$run/applied.png" "300x300+360+290" "#2050E0")" = 0 ]; then
          fail="the previewed cover was not applied"
        fi
      fi
    fi
  fi
  echo "covers $variant: ${fail:-ok so far}" >/dev/null
  if [ -n "$window" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  app_pid=""
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  if [ -n "$fail" ]; then
    echo "FAIL $variant: $fail"
    status=1
  else
    echo "ok $variant: $auto_shot ($teal px of the cover), $list_shot, $preview_shot ($blue px)"
  fi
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
  wait_for_window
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
# --- Dragged files, unsaved changes, paced animation, windows off the status bar, a settled
# info grid and tags typed in a row. Each run starts the program on tests/smoke/detail-db.json
# (or tests/smoke/layout-db.json) in a folder of its own.
drag_run() {  # run-folder lang theme db-json -> window, app_pid (nonzero when it never came up)
  local run=$1
  mkdir -p "$run/RomDatenbank/roms"
  cp "$program" "$run/orvel"
  cp "$4" "$run/RomDatenbank/db.json"
  head -c 3146240 /dev/zero >"$run/RomDatenbank/roms/1__Super_Metroid.sfc"
  "$run/orvel" --lang "$2" --theme "$3" >"$run/out.log" 2>&1 &
  app_pid=$!
  wait_for_window
  if [ -z "$window" ]; then
    echo "FAIL $(basename "$run"): the window never came up"
    cat "$run/out.log"
    status=1
    return 1
  fi
  sleep 1
}
rom_row="170 330"  # the one ROM of detail-db.json in the list
for variant in de-dark en-light; do
  IFS=- read -r lang theme <<<"$variant"
  xprop -root -remove RESOURCE_MANAGER
  if [ "$theme" = dark ]; then accent="#DCB963"; danger="#E0654F"; else
    accent="#8A6420"; danger="#B23A26"; fi

  # Files dragged over the window (tests/smoke/xdnd_source.py as their source) show the drop
  # overlay, framed in the accent colour 10 px inside the window's edge; taken away, it goes.
  run="$work/hover-$variant"
  if drag_run "$run" "$lang" "$theme" "$here/detail-db.json"; then
    xdotool mousemove --window "$window" $rom_row click 1
    sleep 0.8
    python3 "$here/xdnd_source.py" "$window" 2 >"$run/source.log" &
    source_pid=$!
    for _ in $(seq 30); do grep -q over "$run/source.log" 2>/dev/null && break; sleep 0.1; done
    sleep 0.5
    shot="$shots/drop-hover-$lang-$theme.png"
    import -window "$window" "$shot"
    wait "$source_pid" || true
    sleep 0.5
    import -window "$window" "$run/after.png"
    frame_band="2x300+10+380"  # the overlay's left outline, below the list
    over=$(pixels_of "$shot" "$accent" "$frame_band")
    after=$(pixels_of "$run/after.png" "$accent" "$frame_band")
    if awk -v a="$over" -v b="$after" 'BEGIN { exit !(a < 250 || b > 0) }'; then
      echo "FAIL hover $variant: no drop overlay while files hover, or it stayed ($over / $after px)"
      status=1
    else
      echo "ok hover $variant: $shot (outline $over px, $after px after the drag left)"
    fi
    stop_layout_run
  fi

  # A data folder the library cannot be saved to is told at start, in the error colour; a
  # change made anyway (the favourite star) tells its failed save.
  run="$work/unsaved-$variant"
  mkdir -p "$run/RomDatenbank/db.json.tmp/blocker"
  if drag_run "$run" "$lang" "$theme" "$here/detail-db.json"; then
    shot="$shots/unsaved-$lang-$theme.png"
    import -window "$window" "$shot"
    xdotool mousemove --window "$window" $rom_row click 1
    sleep 0.8
    xdotool mousemove --window "$window" 373 176 click 1  # the favourite star of the panel
    sleep 0.8
    star_shot="$shots/unsaved-star-$lang-$theme.png"
    import -window "$window" "$star_shot"
    status_strip="1160x26+0+734"
    told=$(pixels_of "$shot" "$danger" "$status_strip")
    failed=$(pixels_of "$star_shot" "$danger" "$status_strip")
    convert "$shot" -crop "$status_strip" +repage "$run/strip-start.png"
    convert "$star_shot" -crop "$status_strip" +repage "$run/strip-star.png"
    changed=$(compare -metric AE "$run/strip-start.png" "$run/strip-star.png" null: 2>&1 || true)
    changed=$(awk -v n="$changed" 'BEGIN { printf "%d", n + 0 }')
    if awk -v a="$told" -v b="$failed" -v c="$changed" 'BEGIN { exit !(a < 15 || b < 15 || c == 0) }'; then
      echo "FAIL unsaved $variant: a library that cannot be saved is not told ($told / $failed px, $changed changed)"
      status=1
    else
      echo "ok unsaved $variant: $shot, $star_shot (error text $told / $failed px)"
    fi
    stop_layout_run
  fi

  # The info grid right after a system switch and a click, with the pointer still: the same as
  # once the pointer has moved (its columns settle without input).
  run="$work/grid-$variant"
  if drag_run "$run" "$lang" "$theme" "$here/detail-db.json"; then
    xdotool mousemove --window "$window" 89 117 click 1
    sleep 0.5
    xdotool mousemove --window "$window" 43 117 click 1
    sleep 0.5
    xdotool mousemove --window "$window" $rom_row click 1
    sleep 1
    shot="$shots/grid-still-$lang-$theme.png"
    import -window "$window" "$shot"
    xdotool mousemove --window "$window" 171 331
    sleep 0.8
    import -window "$window" "$run/moved.png"
    grid="470x200+670+290"
    convert "$shot" -crop "$grid" +repage "$run/still-grid.png"
    convert "$run/moved.png" -crop "$grid" +repage "$run/moved-grid.png"
    differ=$(compare -metric AE "$run/still-grid.png" "$run/moved-grid.png" null: 2>&1 || true)
    differ=$(awk -v n="$differ" 'BEGIN { printf "%d", n + 0 }')
    # Tags typed one after another, each ended with Enter, all go to the library.
    xdotool mousemove --window "$window" 640 256 click 1
    sleep 0.3
    # The toolkit reads keys once a frame: Enter stays down long enough to be seen.
    xdotool type --window "$window" --delay 40 "coop"
    xdotool keydown --window "$window" Return
    sleep 0.2
    xdotool keyup --window "$window" Return
    sleep 0.5
    xdotool type --window "$window" --delay 40 "rpg"
    xdotool keydown --window "$window" Return
    sleep 0.2
    xdotool keyup --window "$window" Return
    sleep 0.8
    tags_shot="$shots/tags-$lang-$theme.png"
    import -window "$window" "$tags_shot"
    if [ "$differ" -ne 0 ]; then
      echo "FAIL grid $variant: the info grid changed once the pointer moved ($differ px)"
      status=1
    elif ! grep -q '"coop"' "$run/RomDatenbank/db.json" || ! grep -q '"rpg"' "$run/RomDatenbank/db.json"; then
      echo "FAIL tags $variant: the second tag typed after Enter went nowhere"
      status=1
    else
      echo "ok grid $variant: $shot settled without input; $tags_shot (two tags in a row)"
    fi
    stop_layout_run
  fi

  # The turning 3D view draws at most about 60 frames a second where the swap does not wait.
  run="$work/pace-$variant"
  export ORVEL_FRAME_LOG="$run/frames.log"
  if drag_run "$run" "$lang" "$theme" "$here/grouped-db.json"; then
    xdotool mousemove --window "$window" 147 71 click 1
    xdotool mousemove --window "$window" 1100 745
    sleep 1.5
    start=$(wc -l <"$run/frames.log")
    sleep 3
    drawn=$(($(wc -l <"$run/frames.log") - start))
    shot="$shots/pace-$lang-$theme.png"
    import -window "$window" "$shot"
    if [ "$drawn" -lt 60 ] || [ "$drawn" -gt 200 ]; then
      echo "FAIL pace $variant: $drawn frames in 3 s of the turning 3D view"
      status=1
    else
      echo "ok pace $variant: $drawn frames in 3 s of the turning 3D view ($shot)"
    fi
    stop_layout_run
  fi
  unset ORVEL_FRAME_LOG

  # A tall emulator manager keeps between the top bar and the status bar: both stay as they
  # were.
  run="$work/tall-$variant"
  mkdir -p "$run"
  python3 - "$here/layout-db.json" "$run/db.json" <<'PY'
import json, sys
db = json.load(open(sys.argv[1]))
first = db["emulators"][0]
for i in range(12):
    db["emulators"].append(dict(first, id=100 + i, name="emulator %d" % i))
json.dump(db, open(sys.argv[2], "w"), ensure_ascii=False, indent=2)
PY
  if drag_run "$run" "$lang" "$theme" "$run/db.json"; then
    xdotool mousemove --window "$window" 1150 600
    sleep 0.5
    import -window "$window" "$run/closed.png"
    xdotool mousemove --window "$window" 965 71 click 1
    xdotool mousemove --window "$window" 1150 600
    sleep 1.2
    shot="$shots/emulators-tall-$lang-$theme.png"
    import -window "$window" "$shot"
    # The window's shadow may darken the bars (a window casts it over what lies behind it);
    # a pixel counts as covered when it changed otherwise.
    covered=0
    for strip in 1160x26+0+734 1160x40+0+95; do  # the status bar; the system tabs
      convert "$run/closed.png" -crop "$strip" +repage -depth 8 txt:- >"$run/strip-closed.txt"
      convert "$shot" -crop "$strip" +repage -depth 8 txt:- >"$run/strip-open.txt"
      n=$(python3 - "$run/strip-closed.txt" "$run/strip-open.txt" <<'PY'
import re, sys
def pixels(path):
    lines = open(path).read().splitlines()[1:]  # "x,y: (r,g,b)  #hex  name" after a header
    return [tuple(int(v) for v in re.search(r"\((\d+),(\d+),(\d+)", l).groups()) for l in lines]
covered = 0
for a, b in zip(pixels(sys.argv[1]), pixels(sys.argv[2])):
    shaded = all(0.58 * x - 3 <= y <= x + 3 for x, y in zip(a, b))
    covered += not shaded
print(covered)
PY
)
      covered=$((covered + n))
    done
    if [ "$covered" -ne 0 ]; then
      echo "FAIL tall $variant: the emulator manager covers the status bar or the top bar ($covered px)"
      status=1
    else
      echo "ok tall $variant: $shot (status bar and top bar uncovered)"
    fi
    stop_layout_run
  fi
done
# --- end of the dragged files, unsaved changes, pace, status-bar and grid runs
# --- Scrolled views and the window look ------------------------------------------------------
# A generated library of 90 covered ROMs (the same two-coloured box art as above), in English
# dark: the list, the gallery and the carousel are each scrolled with the wheel and shot after
# it (scrolled-list/-gallery/-carousel-en-dark.png). Fails when a view did not move, or when
# it lost its pictures: the gallery must show covers in the upper and the lower half of its grid.
{
  run="$work/scrolled"
  mkdir -p "$run/RomDatenbank/covers"
  cp "$program" "$run/orvel"
  python3 - "$here/grouped-db.json" "$run/RomDatenbank/db.json" <<'PY'
import copy, json, sys
db = json.load(open(sys.argv[1]))
template = db["roms"][0]
roms = []
for k in range(90):
    r = copy.deepcopy(template)
    r["id"], r["name"], r["file"] = 2 * k + 1, "Game %03d" % k, "%d__x.sfc" % (2 * k + 1)
    r["cover"], r["favorite"], r["group"] = "%d.png" % k, False, ""
    r["hack_sets"][0]["id"] = 2 * k + 2
    r["active_set"] = 2 * k + 2
    roms.append(r)
db["roms"], db["next_id"] = roms, 200
json.dump(db, open(sys.argv[2], "w"), indent=2)
PY
  convert -size 120x168 xc:"#C03090" -fill "#3090C0" -draw 'rectangle 0,100 119,167' "$run/art.png"
  for k in $(seq 0 89); do cp "$run/art.png" "$run/RomDatenbank/covers/$k.png"; done
  xprop -root -remove RESOURCE_MANAGER
  if start_layout_run "$run" en dark; then
    cover_px() {  # picture geometry: pixels of the covers' upper colour
      convert "$1" -crop "$2" +repage -fuzz 4% -fill black +opaque "#C03090" -fill white \
        -opaque "#C03090" -format '%[fx:mean*w*h]' info:
    }
    moved_px() {  # picture picture geometry: pixels that differ
      convert "$1" -crop "$3" +repage "$run/a.png"
      convert "$2" -crop "$3" +repage "$run/b.png"
      local n
      n=$(compare -metric AE -fuzz 2% "$run/a.png" "$run/b.png" null: 2>&1 || true)
      awk -v n="$n" 'BEGIN { printf "%d", n + 0 }'
    }
    wheel() {  # x y notches
      xdotool mousemove --window "$window" "$1" "$2"
      for _ in $(seq "$3"); do xdotool click --window "$window" 5; sleep 0.05; done
      sleep 1
    }
    list="330x590+0+140"
    import -window "$window" "$run/list-top.png"
    wheel 170 500 8
    shot="$shots/scrolled-list-en-dark.png"
    import -window "$window" "$shot"
    list_moved=$(moved_px "$run/list-top.png" "$shot" "$list")
    list_covers=$(cover_px "$shot" "$list")
    xdotool mousemove --window "$window" 73 71 click 1
    xdotool mousemove --window "$window" 700 450
    sleep 1
    import -window "$window" "$run/gallery-top.png"
    wheel 700 450 10
    shot="$shots/scrolled-gallery-en-dark.png"
    import -window "$window" "$shot"
    gallery_moved=$(moved_px "$run/gallery-top.png" "$shot" "1128x480+16+250")
    upper=$(cover_px "$shot" "1128x240+16+250")
    lower_half=$(cover_px "$shot" "1128x240+16+490")
    xdotool mousemove --window "$window" 110 71 click 1
    xdotool mousemove --window "$window" 580 700
    sleep 1.5
    import -window "$window" "$run/carousel-top.png"
    wheel 580 420 3
    sleep 1
    shot="$shots/scrolled-carousel-en-dark.png"
    import -window "$window" "$shot"
    carousel_moved=$(moved_px "$run/carousel-top.png" "$shot" "1160x340+0+245")
    carousel_covers=$(cover_px "$shot" "1160x340+0+245")
    if [ "$list_moved" -lt 2000 ] || awk -v n="$list_covers" 'BEGIN { exit !(n < 250) }'; then
      echo "FAIL scrolled: the list did not scroll or lost its thumbnails ($list_moved px moved, $list_covers px of covers)"
      status=1
    elif [ "$gallery_moved" -lt 2000 ] || awk -v a="$upper" -v b="$lower_half" \
      'BEGIN { exit !(a < 5000 || b < 5000) }'; then
      echo "FAIL scrolled: the gallery did not scroll or lost rows ($gallery_moved px moved; covers $upper px above, $lower_half px below)"
      status=1
    elif [ "$carousel_moved" -lt 2000 ] || awk -v n="$carousel_covers" 'BEGIN { exit !(n < 1000) }'; then
      echo "FAIL scrolled: the carousel did not move or lost its covers ($carousel_moved px moved, $carousel_covers px of covers)"
      status=1
    else
      echo "ok scrolled: list ($list_moved px moved), gallery (covers $upper / $lower_half px), carousel ($carousel_moved px moved) in $shots/scrolled-*-en-dark.png"
    fi
  fi
  stop_layout_run
}
# With the library of long names, in both looks: the search field focused, its caret 2 points
# wide in the caret colour (caret-en-*.png); the emulator manager with its cards and their
# italic notes (look-en-*.png); the About window and its shadow (shadow-en-*.png). Right of
# that window and below it the shadow darkens the background fully next to the edge and fades
# out over 15 points, ending 17.5 points (10 + 7.5 right, 20 + 7.5 down) beyond it.
shadow_profile() {  # picture axis(x|y) line from: 32 darkening ratios beyond the window edge
  local geometry
  if [ "$2" = x ]; then geometry="32x1+$4+$3"; else geometry="1x32+$3+$4"; fi
  convert "$1" -crop "$geometry" +repage -depth 8 txt:- | awk -F'[(),]+' 'NR > 1 {
    v[n++] = $3 + $4 + $5 } END { for (i = 0; i < n; i++) printf "%.3f ", 1 - v[i] / v[n - 1] }'
}
border_from() {  # picture axis line start step colour: first position of the colour
  local pos=$4
  for _ in $(seq 600); do
    local at
    if [ "$2" = x ]; then at="$pos,$3"; else at="$3,$pos"; fi
    [ "$(convert "$1" -format "%[hex:p{$at}]" info: | cut -c1-6)" = "$6" ] && { echo "$pos"; return; }
    pos=$((pos + $5))
  done
}
check_shadow() {  # profile full: ok when full next to the edge, half at 10 out, none past 18
  awk -v full="$2" -v p="$1" -v off="$3" 'BEGIN {
    n = split(p, d, " "); tol = full * 0.2 + 0.01
    if (d[1] < full - tol || d[1] > full + tol) exit 1
    if (d[off - 5] < full - tol) exit 1            # still whole before the fade starts
    mid = d[off + 1]; if (mid < full * 0.3 || mid > full * 0.7) exit 1
    for (i = off + 9; i <= n; i++) if (d[i] > tol) exit 1
    for (i = 2; i <= off + 9; i++) if (d[i] > d[i - 1] + tol) exit 1
  }'
}
for theme in dark light; do
  if [ "$theme" = dark ]; then caret="#C0DEFF"; border="2A3344"; full=0.376; else
    caret="#00537D"; border="E2D5BA"; full=0.098; fi
  start_layout_run "$work/look-$theme" en "$theme" || continue
  caret_shot="$shots/caret-en-$theme.png"
  # The caret shows for 1.1 s after the click; a click the window took too early is repeated.
  for _ in 1 2 3; do
    xdotool mousemove --window "$window" 180 170 click 1
    sleep 0.3
    import -window "$window" "$caret_shot"
    caret_px=$(pixels_of "$caret_shot" "$caret" "300x40+30+150")
    awk -v n="$caret_px" 'BEGIN { exit !(n >= 16) }' && break
    sleep 1
  done
  xdotool mousemove --window "$window" 965 71 click 1
  sleep 1
  xdotool mousemove --window "$window" 1100 700
  sleep 0.5
  look="$shots/look-en-$theme.png"
  import -window "$window" "$look"
  stop_layout_run
  # The shadow is read beside and below the About window, which ends well above the status
  # bar (the emulator manager reaches down to it).
  start_layout_run "$work/shadow-$theme" en "$theme" || continue
  xdotool mousemove --window "$window" 1105 71 click 1
  sleep 1
  xdotool mousemove --window "$window" 1100 700
  sleep 0.5
  look="$shots/shadow-en-$theme.png"
  import -window "$window" "$look"
  stop_layout_run
  right=$(border_from "$look" x 450 1150 -1 "$border")
  bottom=$(border_from "$look" y 600 725 -1 "$border")
  if [ -z "$right" ] || [ -z "$bottom" ]; then
    echo "FAIL look $theme: the About window's edges were not found in $look"
    status=1
    continue
  fi
  beside=$(shadow_profile "$look" x 450 $((right + 1)))
  below=$(shadow_profile "$look" y 600 $((bottom + 1)))
  corner=$(convert "$look" -format "%[hex:p{$((right + 11)),$((bottom + 21))}]" info: | cut -c1-6)
  # A caret of 2 x 13 points: some 20 pixels of its colour (blending at its ends aside).
  if awk -v n="$caret_px" 'BEGIN { exit !(n < 16 || n > 60) }'; then
    echo "FAIL look $theme: no 2-point caret in the caret colour ($caret_px px) in $caret_shot"
    status=1
  elif ! check_shadow "$beside" "$full" 10 || ! check_shadow "$below" "$full" 20; then
    echo "FAIL look $theme: the window's shadow does not fade as it should ($look)"
    echo "  right of x=$right: $beside"
    echo "  below y=$bottom: $below"
    status=1
  else
    echo "ok look $theme: $caret_shot (caret $caret_px px), $look (shadow right: $beside; 10 right, 20 down of the corner: #$corner)"
  fi
done
# --- end of the scrolled views and the window look
exit $status
