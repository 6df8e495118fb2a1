#!/usr/bin/env bash
# A short headless match in the ThreadSanitizer build: the game runs until
# the match has started and played a few seconds, an interrupt ends it in
# order (status 128 + 15), and any report of the sanitizer fails the run.
# Usage: tests/tsan_match.sh GAME DATA_BUILD_DIR
#   GAME            the ThreadSanitizer build's kavo2002
#   DATA_BUILD_DIR  a build tree whose data/ the game plays with: the game's
#                   own tree, or any other build of the same source
# Without GAME the run is skipped (status 77): the test builds of every
# other type run it when a ThreadSanitizer game has been built beside them.
set -uo pipefail
game_exe=${1:?usage: tsan_match.sh GAME DATA_BUILD_DIR}
data_build=${2:?usage: tsan_match.sh GAME DATA_BUILD_DIR}
if [ ! -x "$game_exe" ]; then
    echo "tsan_match: no ThreadSanitizer game at $game_exe; skipped"
    exit 77
fi
if [ ! -d "$data_build/data" ]; then
    echo "tsan_match: no game data in $data_build/data"
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/runtime" "$work/home" "$work/game"
# The game finds its data beside its executable: a copy of the executable
# (a link when it can be) in a folder of its own, with the data linked in,
# and its own build's drivers (built with the same sanitizer).
ln "$game_exe" "$work/game/kavo2002" 2>/dev/null || cp "$game_exe" "$work/game/kavo2002" || exit 1
ln -s "$(cd "$data_build" && pwd)/data" "$work/game/data"
ln -s "$(cd "$(dirname "$game_exe")" && pwd)/karven" "$work/game/karven"
log="$work/out.txt"
XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    PRINT_CHANNEL=all,-memory TSAN_OPTIONS="${TSAN_OPTIONS:-}:exitcode=66:second_deadlock_stack=1" \
    timeout -s KILL 600 "$work/game/kavo2002" -SKIP_FE=1 -EXIT_AFTER_MATCHES=1 -SUPER_SOAK_QUICK_GAME=1 \
    -OPTIONS/TIE_BREAK=0 >"$log" 2>&1 &
game=$!
# The match runs once its first period has started; a few seconds of play
# (the mixer, the timer's pad poll, the crowd) before the interrupt.
for _ in $(seq 1 1200); do
    grep -q "period 0 starts" "$log" && break
    kill -0 "$game" 2>/dev/null || break
    sleep 0.5
done
sleep 5
kill -TERM "$game" 2>/dev/null
wait "$game"
status=$?
if grep -q "ThreadSanitizer: unexpected memory mapping\|ThreadSanitizer: failed to" "$log"; then
    grep "ThreadSanitizer" "$log" | head -5
    echo "tsan_match: ThreadSanitizer cannot run on this machine's kernel; skipped"
    exit 77
fi
if grep -q "ThreadSanitizer" "$log"; then
    grep -A40 "ThreadSanitizer" "$log" | head -200
    echo "tsan_match: the sanitizer reported (status $status)"
    exit 1
fi
if [ "$status" -ne 143 ]; then
    tail -40 "$log"
    echo "tsan_match: the game ended with status $status, not 143 (ended by the interrupt)"
    exit 1
fi
echo "tsan_match: a match played and interrupted with no report"
