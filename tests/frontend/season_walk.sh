#!/bin/sh
# The season walked by fescript (season.fes) on a fresh user directory: the
# hub, the fixtures, a simulated fixture and a played match; the game saved
# with its autosave on after two matches; a third match. The saved game must
# hold the third match: the hub saved it by itself on the way back.
# usage: season_walk.sh FESCRIPT USERFILE SCRIPT LANGUAGE_ID
fescript=$1 userfile=$2 script=$3 language=$4
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
export XDG_RUNTIME_DIR="$d" XDG_DATA_HOME="$d"
mkdir -p "$d/kavo2002" && ln -s "$(cd "$(dirname "$fescript")/.." && pwd)/data" "$d/kavo2002/data" || exit 1
"$fescript" "$script" --shots "$d" FE_SCREEN=topmenu SUPER_SOAK_QUICK_GAME=1 LANGUAGE_ID="$language" || exit 1
for shot in standings fixtures result fixtures-played save-marked standings-autosaved; do
    test -s "$d/$shot.png" || { echo "season_walk: no picture $shot"; exit 1; }
done
"$userfile" games "$d/kavo2002" | grep -q "^slot  0: .* v .*" || { echo "season_walk: slot 0 not saved"; exit 1; }
"$userfile" load-game "$d/kavo2002" 0 | tee "$d/load.txt"
grep -q "^competition type 5, team 11: played 3," "$d/load.txt" ||
    { echo "season_walk: the saved game does not hold the third match"; exit 1; }
