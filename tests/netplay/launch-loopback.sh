#!/bin/sh
# The loading page's network launch between two fescript processes on
# 127.0.0.1, each started by the match-up switch (launcher state 3) with
# settings of its own: the host (isLocalServer) and the client (its
# ServerAddress the host's port). Both show the wait box with moving dots,
# then the connected box; confirmed, both start the match. Then a client
# alone: the abort key ends its wait with text 1044 and the match select.
# Every run is bounded in frames and time.
# Usage: launch-loopback.sh BUILD_DIR SOURCE_DIR
BUILD=$(cd "${1:-build}" && pwd)
SRC=$(cd "${2:-.}" && pwd)
FS=$BUILD/tools/fescript
[ -x "$FS" ] || { echo "no $FS"; exit 1; }
OUT=$(mktemp -d)
[ -n "$KEEP" ] && echo "output in $OUT"
trap 'kill $(jobs -p) 2>/dev/null; [ -n "$KEEP" ] || rm -rf "$OUT"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
# Ports of our own: a block of twenty from the process id.
PORT=$((30000 + ($$ % 1500) * 20))
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# run NAME SCRIPT PORT: one game, its output in $OUT/NAME.out.
run() {
    name=$1 script=$2 port=$3
    mkdir -p "$OUT/$name"
    XDG_RUNTIME_DIR="$OUT/$name" XDG_DATA_HOME="$OUT/$name" timeout 240 stdbuf -oL "$FS" "$SRC/tests/fixtures/netplay/$script" \
        --trace --driver null --realtime --stop-at-match MMLAUNCH=1 MATCHUP_SETTINGS="$OUT/$name.ini" NET_PORT=$port \
        MATCHUP_CHANNEL="/kavo-launch-$$-$name" NET_LOOPBACK_ADDRESS=1 > "$OUT/$name.out" 2>&1
    echo "exit $?" >> "$OUT/$name.out"
}

# The texts of the boxes, as the trace prints them (English).
WAIT=$(sed -n 's/^6601 | //p' "$SRC/datasrc/text/english.txt")
CONNECTED=$(sed -n 's/^1140 | //p' "$SRC/datasrc/text/english.txt")
GONE=$(sed -n 's/^1044 | //p' "$SRC/datasrc/text/english.txt")

settings() {
    cat > "$OUT/$1.ini" <<INI
[Matchup Settings]
isLocalServer = $2
ServerAddress = 127.0.0.1:$3
LocalName = Player $1
HomeTeam = 11
AwayTeam = 1
INI
}

# dots FILE: waits (at most two minutes) until the game writing FILE shows
# its wait box with the dots moved on, so the other side starts only then
# however slowly this machine starts a game.
dots() {
    n=0
    while [ $n -lt 240 ] && ! grep -qF "box [$WAIT] [..]" "$1" 2>/dev/null; do
        sleep 0.5; n=$((n + 1))
    done
}

# pair FIRST SECOND: a host and a client on ports of their own, the second
# started once the first waits with moving dots.
pair() {
    base=$PORT; PORT=$((PORT + 4))
    settings "$1.host" 1 0
    settings "$1.client" 0 $base
    if [ "$2" = host ]; then
        run "$1.host" launch.fes $base &
        dots "$OUT/$1.host.out"
        run "$1.client" launch.fes $((base + 1)) &
    else
        run "$1.client" launch.fes $((base + 1)) &
        dots "$OUT/$1.client.out"
        run "$1.host" launch.fes $base &
    fi
    wait
    for m in host client; do
        f="$OUT/$1.$m.out"
        grep -q '^exit 0$' "$f" || { cat "$f"; fail "$1: the $m did not end well"; }
        grep -qF "box [$WAIT] [.]" "$f" || fail "$1: the $m showed no wait box"
        grep -qF "[$CONNECTED]" "$f" || fail "$1: the $m showed no connected box"
        grep -q '^fescript: the front end leaves to play (exit code 2)$' "$f" || fail "$1: the $m did not start the match"
    done
    grep -qF "box [$WAIT] [..]" "$OUT/$1.$2.out" || fail "$1: the dots of the waiting $2 did not move"
}

pair hostfirst host
pair clientfirst client

# The abort key on a client that waits for a host that is not there.
settings alone 0 $((PORT + 3))
run alone launch-abort.fes $((PORT + 2))
f="$OUT/alone.out"
grep -q '^exit 0$' "$f" || { cat "$f"; fail "the aborted client did not end well"; }
grep -qF "[$GONE]" "$f" || fail "no box 1044 after the abort key"
grep -q '^fescript: screen matchsel$' "$f" || fail "not back at the match select"
[ $failed = 0 ] && echo "launch-loopback: ok"
exit $failed
