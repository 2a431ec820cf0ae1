#!/usr/bin/env bash
# Starts the Windows program under Wine on a virtual X display, each time from a fresh folder
# holding only a copy of Orvel.exe and what the run needs, and keeps a screenshot of each main
# view, in German and English. The language is the system's, set the Windows way (the Unix
# locale Wine reads its user UI language from; made with localedef where the system lacks it),
# not the program's option. Fails where a picture lacks what it must show:
#   welcome-*: blank picture, no dark header band, no accent in the top bar, no RomDatenbank
#     beside the program; the German one differs from the program's own German (--lang de),
#     or the English one does not; the window closed with Alt+F4 leaves the program running;
#   detail-*, detail-hacks-*: a library of one ROM with hacks whose list row is clicked: no
#     application-order box in the detail panel, no ticked hack rows after scrolling;
#   drop-hover-*, dropped-*: files dragged over the window from an X drag source (Wine hands
#     the drag to the program's OLE drop target): no drop overlay while they hover, or one
#     that stays once they are taken away; a dropped ROM named with "ä" that is not imported
#     under its own name;
#   carousel-*, scene-*: a library of covered ROMs: no cover pictures on the carousel's stage,
#     no lit cover on the 3D cartridge;
#   emulator-manager-*, start-row-*: an emulator whose program is a test .exe with an icon of
#     its own (teal, its top-left quarter red), the icon loaded from the .exe in the emulator
#     manager: the icon missing in the manager or in the detail panel's start row (or shown
#     the wrong way round), the missing emulator's icon not greyed, or a click on the start
#     button that did not start the .exe with the ROM.
#   windows_smoke.sh <Orvel.exe> <folder for the screenshots> <wine-run> <Wine prefix>
#                    <test emulator .exe>
set -euo pipefail
program=$1
shots=$2
wine_run=$3
prefix=$4
emulator=$5
mkdir -p "$shots"
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
source_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$source_pid" ] && kill "$source_pid" 2>/dev/null || true
  # The prefix is this script's own: no other test's programs end with its server.
  WINEPREFIX="$prefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
source "$here/covered_library.sh"

start_xvfb "$work" 1600x1000x24 -noreset
unset DBUS_SESSION_BUS_ADDRESS LANGUAGE LC_ALL LC_MESSAGES

# The two system locales; made here, in a folder of the run's own, where the system has not
# both (a locale folder replaces the system's archive).
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8' ||
  ! locale -a 2>/dev/null | grep -qix 'en_US\.utf-\?8'; then
  mkdir -p "$work/locales"
  for l in de_DE en_US; do localedef -i "$l" -f UTF-8 "$work/locales/$l.UTF-8"; done
  export LOCPATH="$work/locales"
fi
locale_of() { if [ "$1" = de ]; then echo de_DE.UTF-8; else echo en_US.UTF-8; fi; }

status=0
fail() {
  echo "FAIL $*"
  status=1
}
# Pixels of a colour in a part of a picture.
pixels_of() {  # picture colour geometry [fuzz]
  convert "$1" -crop "$3" +repage -fuzz "${4:-6%}" -fill black +opaque "$2" -fill white \
    -opaque "$2" -format '%[fx:mean*w*h]' info:
}
below() { awk -v n="$1" -v m="$2" 'BEGIN { exit !(n < m) }'; }
# Pixels that differ between two pictures in a part of them.
changed_px() {  # picture picture geometry
  convert "$1" -crop "$3" +repage "$work/a.png"
  convert "$2" -crop "$3" +repage "$work/b.png"
  local n
  n=$(compare -metric AE -fuzz 2% "$work/a.png" "$work/b.png" null: 2>&1 || true)
  awk -v n="$n" 'BEGIN { printf "%d", n + 0 }'
}
shoot() {  # name -> the picture's path in the screenshot folder
  import -window "$window" "$shots/$1.png"
  echo "$shots/$1.png"
}
scroll_down() {  # notches
  xdotool mousemove --window "$window" 800 500
  for _ in $(seq "$1"); do xdotool click --window "$window" 5; sleep 0.05; done
  sleep 1.2
}

# start_run FOLDER LANG THEME [OPTION...]: Orvel.exe of FOLDER under the system language LANG
# (de or en); `window` is its window afterwards. Nonzero when the window never came up.
start_run() {
  local run=$1 lang=$2 theme=$3
  shift 3
  mkdir -p "$run"
  cp "$program" "$run/Orvel.exe"
  LANG=$(locale_of "$lang") "$wine_run" "$prefix" "$run/Orvel.exe" --theme "$theme" "$@" \
    >"$run/out.log" 2>&1 &
  app_pid=$!
  wait_for_window 600  # a fresh Wine start is slow
  if [ -z "$window" ]; then
    fail "$(basename "$run"): the window never came up"
    cat "$run/out.log"
    return 1
  fi
  sleep 2  # the first frames, drawn by the software renderer
}
stop_run() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
accent_of() { if [ "$1" = dark ]; then echo "#DCB963"; else echo "#8A6420"; fi; }

# --- The welcome screen: the German and the English system, and the program's own German.
for variant in de-dark en-dark de-dark-option; do
  IFS=- read -r lang theme option <<<"$variant"
  run="$work/welcome-$variant"
  if [ -n "$option" ]; then
    start_run "$run" en "$theme" --lang de || continue
  else
    start_run "$run" "$lang" "$theme" || continue
  fi
  # The pointer where it lights nothing up.
  xdotool mousemove --window "$window" 600 30
  sleep 0.5
  shot=$(shoot "welcome-$lang-$theme${option:+-$option}")
  width=$(identify -format %w "$shot")
  colours=$(convert "$shot" -format '%k' info:)
  spread=$(convert "$shot" -colorspace gray -format '%[fx:standard_deviation]' info:)
  header=$(convert "$shot" -crop "${width}x42+0+0" -colorspace gray -format '%[fx:mean]' info:)
  accented=$(pixels_of "$shot" "$(accent_of "$theme")" "${width}x100+0+44")
  if [ ! -d "$run/RomDatenbank" ]; then
    fail "welcome $variant: no RomDatenbank beside Orvel.exe"
  elif [ "$colours" -lt 16 ] || below "$spread" 0.01; then
    fail "welcome $variant: blank picture ($colours colours, spread $spread)"
  elif ! below "$header" 0.2; then
    fail "welcome $variant: the header band is not dark (mean $header)"
  elif below "$accented" 400; then
    fail "welcome $variant: no accent in the top bar ($accented px)"
  else
    echo "ok welcome $variant: $shot ($colours colours, header $header, accent $accented px)"
  fi
  if [ "$variant" = de-dark ]; then
    # Closed the Windows way: Alt+F4 once the window has the focus.
    xdotool mousemove --window "$window" 600 8 click 1
    sleep 0.3
    xdotool key alt+F4
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && fail "welcome: the program did not end when its window was closed"
  fi
  stop_run
done
german="$shots/welcome-de-dark.png"
own="$shots/welcome-de-dark-option.png"
english="$shots/welcome-en-dark.png"
if [ -f "$german" ] && [ -f "$own" ] && [ -f "$english" ]; then
  # Below the title band, which shows whether the window has the focus.
  content="1160x690+0+44"
  same=$(changed_px "$german" "$own" "$content")
  other=$(changed_px "$english" "$own" "$content")
  if [ "$same" -gt 50 ]; then
    fail "welcome: the German system's picture is not the program's German ($same px differ)"
  elif [ "$other" -lt 2000 ]; then
    fail "welcome: the English system's picture is the German one ($other px differ)"
  else
    echo "ok welcome: the system's language decides ($same px from the program's German, English $other px)"
  fi
fi

# --- The list with the detail panel, then files dragged over the window and dropped.
head -c 524288 /dev/urandom >"$work/Zelda ä.sfc"
for variant in de-dark en-light; do
  IFS=- read -r lang theme <<<"$variant"
  run="$work/detail-$variant"
  mkdir -p "$run/RomDatenbank/roms"
  cp "$here/detail-db.json" "$run/RomDatenbank/db.json"
  head -c 3146240 /dev/zero >"$run/RomDatenbank/roms/1__Super_Metroid.sfc"
  start_run "$run" "$lang" "$theme" || continue
  xdotool mousemove --window "$window" 170 330 click 1  # the one row of the list
  sleep 1.2
  shot=$(shoot "detail-$lang-$theme")
  if [ "$theme" = dark ]; then box="#0D1118"; ticked="#2A2A22"; else box="#F7F0E1"; ticked="#F6EBD2"; fi
  central="800x600+360+140"
  boxed=$(pixels_of "$shot" "$box" "$central" 1%)
  scroll_down 8
  scrolled=$(shoot "detail-hacks-$lang-$theme")
  rows=$(pixels_of "$scrolled" "$ticked" "$central" 1%)
  if below "$boxed" 20000; then
    fail "detail $variant: no application-order box in the detail panel ($boxed px)"
  elif below "$rows" 20000; then
    fail "detail $variant: no ticked hack rows after scrolling ($rows px)"
  else
    echo "ok detail $variant: $shot (order box $boxed px), $scrolled (ticked rows $rows px)"
  fi

  # The overlay's frame lies 10 px inside the window's edge in the accent colour.
  accent=$(accent_of "$theme")
  frame_band="2x300+10+380"
  python3 "$here/xdnd_source.py" "$window" 2 "--file=$work/Zelda ä.sfc" >"$run/source.log" &
  source_pid=$!
  for _ in $(seq 50); do grep -q over "$run/source.log" 2>/dev/null && break; sleep 0.1; done
  sleep 0.5
  hover=$(shoot "drop-hover-$lang-$theme")
  wait "$source_pid" || true
  source_pid=""
  sleep 0.8
  import -window "$window" "$run/after.png"
  over=$(pixels_of "$hover" "$accent" "$frame_band")
  after=$(pixels_of "$run/after.png" "$accent" "$frame_band")
  python3 "$here/xdnd_source.py" "$window" 0.5 "--file=$work/Zelda ä.sfc" --drop \
    >"$run/drop.log" 2>&1 || true
  sleep 1.5
  dropped=$(shoot "dropped-$lang-$theme")
  if below "$over" 250 || ! below "$after" 1; then
    fail "drop $variant: no drop overlay while files hover, or it stayed ($over / $after px)"
  elif ! grep -q "dropped taken" "$run/drop.log"; then
    fail "drop $variant: the window did not take the dropped file ($(cat "$run/drop.log"))"
  elif ! grep -q '"name": "Zelda ä"' "$run/RomDatenbank/db.json"; then
    fail "drop $variant: the dropped ROM is not in the library under its own name"
  else
    echo "ok drop $variant: $hover (outline $over px, $after px after the drag left), $dropped"
  fi
  stop_run
done

# --- The carousel and the 3D cartridge view of covered ROMs.
for variant in de-dark en-light; do
  IFS=- read -r lang theme <<<"$variant"
  run="$work/views-$variant"
  covered_library "$run"
  start_run "$run" "$lang" "$theme" || continue
  # The view switcher's carousel button, then its 3D button; in between the Right key
  # centres the second ROM, which has a cover.
  xdotool mousemove --window "$window" 110 71 click 1
  xdotool mousemove --window "$window" 580 700
  sleep 0.8
  xdotool key --window "$window" Right
  sleep 2
  carousel=$(shoot "carousel-$lang-$theme")
  xdotool mousemove --window "$window" 147 71 click 1
  xdotool mousemove --window "$window" 580 700
  sleep 1
  stage="1160x340+0+245"
  pictured=$(pixels_of "$carousel" "#C03090" "$stage" 4%)
  # The cartridge turns: its front faces the viewer now and then.
  for _ in $(seq 12); do
    scene=$(shoot "scene-$lang-$theme")
    lit=$(convert "$scene" -crop "$stage" +repage \
      -fx '(r > 1.8 * g && b > 1.4 * g && r > 0.3) ? 1 : 0' -format '%[fx:mean*w*h]' info:)
    below "$lit" 1000 || break
    sleep 0.4
  done
  if below "$pictured" 1000; then
    fail "views $variant: no cover pictures in the carousel ($pictured px)"
  elif below "$lit" 1000; then
    fail "views $variant: no cover on the cartridge ($lit px)"
  else
    echo "ok views $variant: $carousel ($pictured px of cover), $scene ($lit px lit cover)"
  fi
  stop_run
done

# --- The emulator start row. The ROM of tests/smoke/emulators-db.json with two emulators of
# its system: the first's program the test .exe (its icon not loaded yet), the second with an
# orange icon and no program.
teal="#14A0AA"
red="#DC2814"
for variant in de-dark en-light; do
  IFS=- read -r lang theme <<<"$variant"
  run="$work/emulators-$variant"
  mkdir -p "$run/RomDatenbank/roms" "$run/RomDatenbank/emulatoren" "$run/Emus/Snes9x 1.62"
  sed -e 's#"Emus/snes9x.sh"#"Emus/Snes9x 1.62/snes9x.exe"#' -e 's#"icon": "11.png"#"icon": ""#' \
    "$here/emulators-db.json" >"$run/RomDatenbank/db.json"
  head -c 3146240 /dev/zero >"$run/RomDatenbank/roms/1__Super_Metroid.sfc"
  cp "$emulator" "$run/Emus/Snes9x 1.62/snes9x.exe"
  convert -size 64x64 xc:"#F07020" "$run/RomDatenbank/emulatoren/13.png"
  start_run "$run" "$lang" "$theme" || continue
  # The emulator manager (top bar), the first card's icon menu, its "from the .exe" entry.
  xdotool mousemove --window "$window" 965 71 click 1
  sleep 1
  if [ "$lang" = de ]; then menu="555 412"; else menu="496 412"; fi
  xdotool mousemove --window "$window" $menu click 1
  sleep 0.6
  read -r mx my <<<"$menu"
  xdotool mousemove --window "$window" $((mx + 20)) $((my + 31)) click 1
  xdotool mousemove --window "$window" 1100 700
  sleep 1
  manager=$(shoot "emulator-manager-$lang-$theme")
  card="80x80+306+314"  # the first card's icon square
  in_manager=$(pixels_of "$manager" "$teal" "$card" 4%)
  # Closed with its own button; the ROM chosen and the panel scrolled to the start row.
  xdotool mousemove --window "$window" 851 156 click 1
  sleep 0.5
  xdotool mousemove --window "$window" 170 330 click 1
  sleep 0.5
  scroll_down 3
  row=$(shoot "start-row-$lang-$theme")
  icons="400x140+360+540"
  in_row=$(pixels_of "$row" "$teal" "$icons" 4%)
  orange=$(pixels_of "$row" "#F07020" "$icons" 3%)
  # The red quarter is the icon's top left: left of the icon's middle and above it.
  read -r ix iy iw ih <<<"$(convert "$row" -crop "$icons" +repage -fuzz 4% -fill black \
    +opaque "$teal" -fill white -opaque "$teal" -trim -format '%X %Y %w %h' info: | tr -d '+')"
  quarter="$((iw / 2 - 4))x$((ih / 2 - 4))+$((360 + ix + 2))+$((540 + iy + 2))"
  red_top_left=$(pixels_of "$row" "$red" "$quarter" 4%)
  # The start button below the present emulator's name starts the .exe with the ROM.
  xdotool mousemove --window "$window" 396 645 click 1
  for _ in $(seq 50); do [ -s "$run/Emus/Snes9x 1.62/record.txt" ] && break; sleep 0.1; done
  if below "$in_manager" 2000; then
    fail "emulators $variant: no .exe icon in the emulator manager ($in_manager px)"
  elif below "$in_row" 2000 || below "$red_top_left" 300; then
    fail "emulators $variant: no .exe icon the right way round in the start row ($in_row px, top-left quarter $red_top_left px)"
  elif ! below "$orange" 200; then
    fail "emulators $variant: the missing emulator's icon is not greyed ($orange px)"
  elif ! grep -q '1__Super_Metroid.sfc' "$run/Emus/Snes9x 1.62/record.txt" 2>/dev/null; then
    fail "emulators $variant: the start button did not start the .exe with the ROM"
  else
    echo "ok emulators $variant: $manager (icon $in_manager px), $row (icon $in_row px, red quarter $red_top_left px, missing one at full colour $orange px); started"
  fi
  stop_run
done
exit $status
