#!/bin/sh
# A custom competition walked by fescript from the customise menu
# (custom-cup.fes, custom-league.fes) twice, each run on a fresh user
# directory with the test seeds as the game folder's "tmseeds.dat": the two
# runs must give the same pictures byte for byte.
# usage: custom_walk.sh FESCRIPT SCRIPT SEEDS LANGUAGE_ID SHOT...
fescript=$1 script=$2 seeds=$3 language=$4
shift 4
d=$(mktemp -d) || exit 1
trap 'rm -rf "$d"' EXIT
build=$(cd "$(dirname "$fescript")/.." && pwd)
mkdir "$d/game" && ln -s "$build/data" "$d/game/data" && ln -s "$build/karven" "$d/game/karven" &&
    cp "$seeds" "$d/game/tmseeds.dat" || exit 1
for run in a b; do
    mkdir "$d/$run" || exit 1
    XDG_RUNTIME_DIR="$d/$run" XDG_DATA_HOME="$d/$run" "$fescript" "$script" --game "$d/game" --shots "$d/$run/shots" \
        FE_SCREEN=custmain SUPER_SOAK_QUICK_GAME=1 LANGUAGE_ID="$language" || exit 1
done
for shot in "$@"; do
    test -s "$d/a/shots/$shot.png" || { echo "custom_walk: no picture $shot"; exit 1; }
done
for f in "$d"/a/shots/*.png; do
    cmp "$f" "$d/b/shots/${f##*/}" || { echo "custom_walk: ${f##*/} differs between the two runs"; exit 1; }
done
test "$(ls "$d/a/shots" | wc -l)" -eq "$(ls "$d/b/shots" | wc -l)" || { echo "custom_walk: not the same pictures"; exit 1; }
