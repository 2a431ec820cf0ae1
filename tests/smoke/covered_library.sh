# Sourced by the smoke scripts.

# covered_library FOLDER puts the library of tests/smoke/grouped-db.json into FOLDER's data
# folder, with two-coloured box art for every cover it names; the upper colour is the same on
# all of them, so that the covers can be counted in a picture.
covered_library() {
  local data=$1/RomDatenbank db
  db="$(dirname "${BASH_SOURCE[0]}")/grouped-db.json"
  mkdir -p "$data/covers"
  cp "$db" "$data/db.json"
  local lower=("#3090C0" "#40A060" "#E0B030" "#7050C0" "#D06030") k=0 cover
  for cover in $(grep -o '"cover": "[0-9]*\.png"' "$db" | grep -o '[0-9]*\.png'); do
    convert -size 120x168 xc:"#C03090" -fill "${lower[$((k % 5))]}" \
      -draw 'rectangle 0,100 119,167' "$data/covers/$cover"
    k=$((k + 1))
  done
}
