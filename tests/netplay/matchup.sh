#!/bin/sh
# Matches launched by the match-up client (tools/mmclient) in two fescript
# games on 127.0.0.1, each with its own runtime and data directories, its
# own launcher channel, settings file and port: A hosts (isLocalServer),
# B joins A's port. Both confirm the connected box and play the match
# (with a line of chat typed on each machine and shown on both, and the
# host's pause page and disconnect question seen on both); they
# print the same state hash lines and result, both clients get result 19,
# and the test reporting plugin logs the same token and the same reports on
# both. Then: the same match without the plugin (no log); a stop from the
# client in the middle of a match (result 35); settings that name a team
# the game lacks (refused, result 1); a second game on a channel name that
# is taken (it says so) and a channel left by a killed game (taken over).
# Every wait is bounded in frames and time.
# Usage: matchup.sh BUILD_DIR SOURCE_DIR [SCENARIO...]
BUILD=$(cd "${1:-build}" && pwd)
SRC=$(cd "${2:-.}" && pwd)
shift 2 2>/dev/null
FS=$BUILD/tools/fescript
MC=$BUILD/tools/mmclient
FAKE=$BUILD/tests/mmreport_fake.so
for f in "$FS" "$MC" "$FAKE"; do [ -e "$f" ] || { echo "no $f"; exit 1; }; done
OUT=$(mktemp -d)
[ -n "$KEEP" ] && echo "output in $OUT"
# Channel names of this run only; whatever a killed game left is removed.
CH=/kavo-mu-$$
cleanup() {
    # The games' time limits pass the signal on to the games.
    kill $(cat "$OUT"/*.pid 2>/dev/null) $(jobs -p) 2>/dev/null
    sleep 1
    rm -f /dev/shm/kavo-mu-$$-*
    [ -n "$KEEP" ] || rm -rf "$OUT"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A UDP port on 127.0.0.1 that nothing listens on, and the next one free too
# (none this run took already). Call it without $(...): the answer is $PORT.
USED=""
freeport() {
    i=0
    while [ $i -lt 200 ]; do
        p=$((20000 + $(od -An -N2 -tu2 /dev/urandom) % 40000))
        case " $USED " in *" $p "*|*" $((p + 1)) "*|*" $((p - 1)) "*) i=$((i + 1)); continue ;; esac
        if [ -z "$(ss -Hlnu "( sport = :$p or sport = :$((p + 1)) )" 2>/dev/null)" ]; then
            USED="$USED $p $((p + 1))"
            PORT=$p
            return 0
        fi
        i=$((i + 1))
    done
    return 1
}

# settings NAME SERVER HOME AWAY [ADDRESS]: the match-up settings file.
settings() {
    cat > "$OUT/$1.ini" <<INI
[Matchup Settings]
isLocalServer = $2
ServerAddress = ${5:-127.0.0.1:0}
LocalName = Player $1
HostName = Player A
ClientName = Player B
HomeTeam = $3
AwayTeam = $4
HalfLength = 0
Ladder = 1
XRIstr = xri:matchup-test
RVNAddress = 127.0.0.1:9
INI
}

# game NAME SCRIPT PORT CHANNEL [SETTING...]: one game in the background,
# its output in $OUT/NAME.out ("exit N" at its end), its process id (that of
# its time limit) in $OUT/NAME.pid.
game() {
    name=$1 script=$2 port=$3 channel=$4
    shift 4
    mkdir -p "$OUT/$name"
    (
        cd "$BUILD" || exit 1
        XDG_RUNTIME_DIR="$OUT/$name" XDG_DATA_HOME="$OUT/$name" PRINT_CHANNEL=alert,connection \
            MMREPORT_FAKE_LOG="$OUT/$name.log" timeout 600 "$FS" "$SRC/tests/fixtures/netplay/$script" \
            --trace --driver null --realtime MATCHUP_SETTINGS="$OUT/$name.ini" NET_PORT=$port \
            MATCHUP_CHANNEL="$channel" NET_LOOPBACK_ADDRESS=1 SUPER_SOAK_QUICK_GAME=1 EXIT_AFTER_MATCHES=1 \
            "$@" > "$OUT/$name.out" 2>&1 &
        echo $! > "$OUT/$name.pid"
        wait $!
        echo "exit $?" >> "$OUT/$name.out"
    ) &
}

# The game's process (the child of its time limit).
gamepid() { pgrep -P "$(cat "$OUT/$1.pid")"; }

# Waits (bounded) until the channel has a game polling it.
channelup() {
    i=0
    while ! "$MC" --channel "$1" status 2>/dev/null | grep -q 'open 1'; do
        i=$((i + 1)); [ $i -lt 600 ] || return 1; sleep 0.1
    done
}

# Waits (bounded) until file $1 holds a line matching $2.
waitfor() {
    i=0
    while ! grep -q "$2" "$1" 2>/dev/null; do
        i=$((i + 1)); [ $i -lt ${3:-1800} ] || return 1; sleep 0.1
    done
}

# client NAME CHANNEL ARGS...: mmclient in the background, its output in
# $OUT/NAME.client.
client() {
    name=$1 channel=$2
    shift 2
    (
        timeout 600 "$MC" --channel "$channel" "$@" --timeout 580 > "$OUT/$name.client" 2>&1 &
        echo $! > "$OUT/$name.client.pid"
        wait $!
        echo "exit $?" >> "$OUT/$name.client"
    ) &
}

# The texts of the boxes, as the trace prints them (English).
CONNECTED=$(sed -n 's/^1140 | //p' "$SRC/datasrc/text/english.txt")
GONE=$(sed -n 's/^1044 | //p' "$SRC/datasrc/text/english.txt")

# pair RUN [SETTING...]: A and B meet through their launchers and play
# (the launching clients wait for the result unless LAUNCH is set empty).
LAUNCH=--wait
pair() {
    run=$1
    shift
    freeport && pa=$PORT && pb=$((pa + 1)) || { fail "$run: no free port"; return; }
    settings "$run.a" 1 11 1
    settings "$run.b" 0 11 1 "127.0.0.1:$pa"
    game "$run.a" matchup-host.fes $pa "$CH-$run-a" "$@"
    game "$run.b" matchup-client.fes $pb "$CH-$run-b" "$@"
    channelup "$CH-$run-a" && channelup "$CH-$run-b" || fail "$run: a game has no channel"
    client "$run.a" "$CH-$run-a" launch $LAUNCH
    client "$run.b" "$CH-$run-b" launch $LAUNCH
}

# played RUN: both played the match to its end alike.
played() {
    run=$1
    for m in a b; do
        f="$OUT/$run.$m.out"
        grep -q '^exit 0$' "$f" || { tail -n 30 "$f"; fail "$run: $m did not end well"; }
        grep -qF "[$CONNECTED]" "$f" || fail "$run: $m showed no connected box"
        grep -q '^fescript: the match ended$' "$f" || fail "$run: $m did not play the match to its end"
        # The line typed on each machine's chat page, shown on both.
        for who in a b; do
            grep -q "^fescript: chat \[Player $run\.$who: Hello from $(echo $who | tr ab AB)\]\$" "$f" ||
                fail "$run: $m did not show the chat line of $who"
        done
        # The host's pause page and its disconnect question, on both, and
        # play again after each.
        for page in pmpausg pmconfirm; do
            grep -q "^fescript: screen $page\$" "$f" || fail "$run: $m did not show $page"
        done
        [ "$(grep -c '^fescript: screen (playing)$' "$f")" -ge 2 ] || fail "$run: $m did not play on after the pause"
        grep -E '^(NET: (step|end)|Result:)' "$f" > "$f.agreed"
        grep -q '^result 19$' "$OUT/$run.$m.client" || { cat "$OUT/$run.$m.client"; fail "$run: client $m: no result 19"; }
    done
    grep -q '^NET: step [0-9]* hash [0-9a-f]\{8\}$' "$OUT/$run.a.out.agreed" || fail "$run: no hash line"
    grep -q '^NET: end at step [0-9]* hash [0-9a-f]\{8\}, result ' "$OUT/$run.a.out.agreed" || fail "$run: no end line"
    grep -q '^Result: ' "$OUT/$run.a.out.agreed" || fail "$run: no result line"
    cmp -s "$OUT/$run.a.out.agreed" "$OUT/$run.b.out.agreed" ||
        { diff "$OUT/$run.a.out.agreed" "$OUT/$run.b.out.agreed"; fail "$run: A and B differ"; }
}

# The reports one game's plugin logged: the reporter created (factory,
# token, emitter), then the start, progress (one or more) and end records
# sent in this order, then released; 13 statistics a team in their order.
reports() {
    log=$1
    [ -f "$log" ] || { fail "no report log $log"; return; }
    made=$(grep -oE '^(factory|token|emitter|init)' "$log" | tr '\n' ' ')
    [ "$made" = "factory token emitter init " ] || fail "$log: the reporter was made as: $made"
    sent=$(sed -n 's/^send \([a-z]*\) status 0$/\1/p' "$log" | uniq | tr '\n' ' ')
    [ "$sent" = "start progress end " ] || fail "$log: the reports sent: $sent"
    [ "$(tail -n 1 "$log")" = release ] || fail "$log: the reporter was not released last"
    stats="Score TotalShots ShotsOnTarget CornersWon Bookings Fouls Offsides DefensePossession MidfieldPossession AttackPossession Possession ShotsOffTarget Saves"
    want=""
    for k in playera playerb; do for s in $stats; do want="$want$k $s "; done; done
    got=$(sed -n 's/^stat \([^ ]*\) \([^ ]*\) -\{0,1\}[0-9]*$/\1 \2/p' "$log" | tr '\n' ' ')
    [ "$got" = "$want" ] || { echo "$got"; fail "$log: the statistics are not 13 a team in order"; }
}

# The match, played twice at once: with the reporting plugin, and without
# it (played alike, nothing logged). The two runs are not the same match
# step for step: the seeds and the moment the host closes the controllers
# page follow the real time each run takes.
match() {
    pair full MATCHUP_REPORTER="$FAKE"
    pair noplugin
    wait
    played full
    played noplugin
    reports "$OUT/full.a.log"
    reports "$OUT/full.b.log"
    ta=$(sed -n 's/^init .* token=\([^ ]*\) .*/\1/p' "$OUT/full.a.log")
    tb=$(sed -n 's/^init .* token=\([^ ]*\) .*/\1/p' "$OUT/full.b.log")
    [ ${#ta} -eq 29 ] && [ "$ta" = "$tb" ] || fail "full: the reporters' tokens differ or are not 29 characters ($ta, $tb)"
    grep -q "^token $ta\$" "$OUT/full.a.log" || fail "full: the token is not the host's"
    for m in a b; do [ -e "$OUT/noplugin.$m.log" ] && fail "noplugin: $m logged reports"; done
}

# A stop while the match runs: each game's frame loop ends at once, the
# match is left unplayed (not counted, offered again in a competition), and
# the stopping client gets result 35 (the launching clients do not wait: one
# result goes to one client).
stop() {
    LAUNCH=""
    pair stop
    LAUNCH=--wait
    waitfor "$OUT/stop.a.out" '^NET: step ' 3000 || fail "stop: the match printed no hash line"
    for m in a b; do
        "$MC" --channel "$CH-stop-$m" stop --wait --timeout 60 > "$OUT/stop.$m.stopper" 2>&1
        grep -q '^result 35$' "$OUT/stop.$m.stopper" || { cat "$OUT/stop.$m.stopper"; fail "stop: $m: no result 35"; }
    done
    wait
    for m in a b; do
        f="$OUT/stop.$m.out"
        grep -q '^exit 0$' "$f" || { tail -n 30 "$f"; fail "stop: $m did not end well"; }
        grep -q '^NET: end at step [0-9]* hash [0-9a-f]*, stopped at ' "$f" || fail "stop: $m's match was not stopped"
        grep -q '^Result: ' "$f" && fail "stop: $m played the match to its end"
        grep -q '^fescript: the match ended before its end$' "$f" || fail "stop: $m took the stopped match as played"
    done
}

# Settings that name a team the game lacks: no connection, result 1, the
# box that tells of it.
refused() {
    freeport && p=$PORT || { fail "refused: no free port"; return; }
    settings refused 1 11 99999
    game refused matchup-refused.fes $p "$CH-refused"
    channelup "$CH-refused" || fail "refused: no channel"
    client refused "$CH-refused" launch --wait
    wait
    f="$OUT/refused.out"
    grep -q '^exit 0$' "$f" || { tail -n 30 "$f"; fail "refused: the game did not end well"; }
    grep -q 'name a team this game does not know (99999)' "$f" || fail "refused: no message"
    grep -qF "[$GONE]" "$f" || fail "refused: no box 1044"
    grep -q '^result 1$' "$OUT/refused.client" || { cat "$OUT/refused.client"; fail "refused: no result 1"; }
}

# The polls the game that has channel $1 made so far.
polls() { "$MC" --channel "$1" status 2>/dev/null | sed -n 's/.*polls \([0-9]*\),.*/\1/p'; }

# Whether a game polls channel $1 (its counter moves within two seconds).
polled() {
    before=$(polls "$1")
    sleep 2
    after=$(polls "$1")
    [ "${after:-0}" -gt "${before:-0}" ]
}

# One channel name for three games: the second finds it taken (and its
# exit leaves the first's channel alone); the first, killed, leaves the
# channel behind (the client waiting on its launch gives up at once), and
# the third takes it over and removes it at its exit.
channel() {
    c="$CH-shared"
    for n in first second third; do settings "channel.$n" 1 11 1; done
    freeport; game channel.first matchup-idle.fes $PORT "$c"
    channelup "$c" || fail "channel: the first game has no channel"
    freeport; game channel.second matchup-idle.fes $PORT "$c"
    waitfor "$OUT/channel.second.out" "^The match-up channel $c exists: another game has it" 600 ||
        { tail -n 20 "$OUT/channel.second.out"; fail "channel: the second game did not say the channel is taken"; }
    kill "$(gamepid channel.second)"
    waitfor "$OUT/channel.second.out" '^exit ' 300 || fail "channel: the second game did not end"
    polled "$c" || fail "channel: the first game lost its channel"
    # A client waits on the first game's launch; the game dies under it.
    client channel.first "$c" launch --wait
    waitfor "$OUT/channel.first.client" 'posted on' 100 || fail "channel: the launch was not posted"
    kill -KILL "$(gamepid channel.first)"
    waitfor "$OUT/channel.first.out" '^exit ' 100 || fail "channel: the first game was not killed"
    # Its client gives up at once rather than at the end of its time-out.
    waitfor "$OUT/channel.first.client" '^exit ' 100 ||
        fail "channel: the client still waits on the killed game"
    grep -q '^exit 1$' "$OUT/channel.first.client" && grep -q 'the game has ended without a result' "$OUT/channel.first.client" ||
        { cat "$OUT/channel.first.client"; fail "channel: the client did not say the game ended"; }
    [ -e "/dev/shm$c" ] || fail "channel: the killed game left nothing to take over"
    polled "$c" && fail "channel: the killed game's channel is still polled"
    freeport; game channel.third matchup-idle.fes $PORT "$c"
    waitfor "$OUT/channel.third.out" '^  \[frame [0-9]*\] screen ' 600 || fail "channel: the third game did not start"
    polled "$c" || fail "channel: the third game did not take the channel over"
    kill "$(gamepid channel.third)"
    waitfor "$OUT/channel.third.out" '^exit ' 300 || fail "channel: the third game did not end"
    grep -q "exists" "$OUT/channel.third.out" && fail "channel: the third game found the channel taken"
    [ -e "/dev/shm$c" ] && fail "channel: the third game left its channel behind"
}

scenarios=${*:-match stop refused channel}
for s in $scenarios; do
    $s
done
[ $failed = 0 ] && echo "matchup: ok"
exit $failed
