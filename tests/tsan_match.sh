#!/usr/bin/env bash
# A short headless match in the ThreadSanitizer build: the game runs until
# the match has started and played a few seconds, an interrupt ends it in
# order (status 128 + 15), and any report of the sanitizer fails the run.
# Usage: tests/tsan_match.sh BUILD_DIR
set -uo pipefail
build=${1:?usage: tsan_match.sh BUILD_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/runtime" "$work/home"
log="$work/out.txt"
cd "$build" || exit 1
XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    PRINT_CHANNEL=all,-memory TSAN_OPTIONS="${TSAN_OPTIONS:-}:exitcode=66:second_deadlock_stack=1" \
    timeout -s KILL 600 ./kavo2002 -SKIP_FE=1 -EXIT_AFTER_MATCHES=1 -SUPER_SOAK_QUICK_GAME=1 \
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
