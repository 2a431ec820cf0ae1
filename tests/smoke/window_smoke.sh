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
    if [ -n "$grouped$views" ]; then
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
start_layout_run() {  # run-folder lang theme [damaged]
  local run=$1
  mkdir -p "$run/RomDatenbank/roms" "$run/RomDatenbank/dats"
  cp "$program" "$run/orvel"
  if [ -n "${4:-}" ]; then
    printf '{ "roms": [ not json' >"$run/RomDatenbank/db.json"
  else
    cp "$here/layout-db.json" "$run/RomDatenbank/db.json"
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
      # The picker has grown with its list and now stands on the bottom of the window: its
      # search field, first name row and apply button lie at fixed places from there.
      xdotool mousemove --window "$window" 480 310 click 1
      sleep 0.3
      # The toolkit reads keys once a frame: each stays down long enough to be seen.
      xdotool keydown --window "$window" ctrl
      sleep 0.2
      xdotool keydown --window "$window" a
      sleep 0.2
      xdotool keyup --window "$window" a
      sleep 0.2
      xdotool keyup --window "$window" ctrl
      sleep 0.2
      xdotool type --window "$window" --delay 30 "metroid usa"
      sleep 1
      list_shot="$shots/picker-list-$lang-$theme.png"
      import -window "$window" "$list_shot"
      xdotool mousemove --window "$window" 400 345 click 1
      preview_shot="$shots/picker-preview-$lang-$theme.png"
      for _ in 1 2 3 4 5 6; do
        sleep 0.5
        import -window "$window" "$preview_shot"
        blue=$(colour_px "$preview_shot" "250x300+612+330" "#2050E0")
        awk -v n="$blue" 'BEGIN { exit !(n >= 10000) }' && break
      done
      if awk -v n="$blue" 'BEGIN { exit !(n < 10000) }'; then
        fail="no preview in the picker ($blue px)"
      else
        xdotool mousemove --window "$window" 340 735 click 1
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
exit $status
