#!/bin/sh
# Whole matches played in step by several netmatch processes on 127.0.0.1:
# two machines over an Internet game and four over a local-network game
# joined by address, each clean and with datagram faults; a client stopped
# for half the connection time-out and continued; a client killed (the rest
# report it and agree to the end); the host killed (the clients give up
# within the time-out). Two machines over a TCP stream (and the joiner
# killed), over a serial cable of two pseudo-terminals joined by
# build/tests/ptyrelay, clean and with bytes damaged and lost on the line,
# and over a call between two AT modems that ptyrelay plays. A highlight
# file sent from the host to the joiner after a match. Every machine that plays on must print the same hash
# reports, result and final hash. Every run is bounded in ticks and time.
# Usage: netmatch.sh BUILD_DIR [SCENARIO...]
BUILD=${1:-build}
shift
NM=$(cd "$BUILD" && pwd)/tools/netmatch
[ -x "$NM" ] || { echo "no $NM"; exit 1; }
OUT=$(mktemp -d)
[ -n "$KEEP" ] && echo "output in $OUT"
RELAY=$(cd "$BUILD" && pwd)/tests/ptyrelay
trap 'kill $(jobs -p) $(cat "$OUT"/*.relaypid 2>/dev/null) 2>/dev/null; [ -n "$KEEP" ] || rm -rf "$OUT"' EXIT
# Ports of our own: a block of twenty from the process id.
PORT=$((20000 + ($$ % 2000) * 20))
# The game's own timer of 100 ticks a second, whose network intervals a
# machine busy with other tests (or built with sanitizers) keeps; the game's
# rates twice as fast.
COMMON="--rate 100 --speed 2 --timeout 60 --loopback"
FAULTS="drop=5,dup=2,reorder=2,delay=3,truncate=1"
failed=0

fail() { echo "FAIL: $*"; failed=1; }

# The lines every machine that plays on prints alike.
agreed() { grep -E '^(tick [0-9]+ hash|result:|final hash|highlight: [0-9]+ bytes)' "$1"; }

# Waits (bounded) until file $1 holds a line matching $2.
waitfor() {
    i=0
    while ! grep -q "$2" "$1" 2>/dev/null; do
        i=$((i + 1)); [ $i -lt 1200 ] || return 1; sleep 0.1
    done
}

# start NAME ARGS...: one machine in the background, its output in $OUT/NAME.
start() {
    one=$1; shift
    (
        XDG_DATA_HOME="$OUT/$one.home" timeout 150 "$NM" $COMMON "$@" > "$OUT/$one" 2>"$OUT/$one.err" &
        echo $! > "$OUT/$one.timeout"
        wait $!
        echo "exit $?" >> "$OUT/$one"
    ) &
}

# The process id of machine NAME (the child of its time limit).
machine() { pgrep -P "$(cat "$OUT/$1.timeout")"; }

# match NAME TYPE MACHINES [EXTRA...]: a host and MACHINES-1 joiners.
match() {
    name=$1 type=$2 n=$3; shift 3
    base=$PORT; PORT=$((PORT + 10))
    start "$name.0" --host --type "$type" --machines "$n" --port $base --seed 7 --controllers h \
        --ticks 600 --hash-every 200 "$@"
    # The joiners come one after another: the host opens one connection
    # at a time, and a joiner waits for its own only 500 timer ticks.
    j=1
    while [ $j -lt "$n" ]; do
        letters=a; [ $((j % 2)) -eq 0 ] && letters=ha
        start "$name.$j" --join 127.0.0.1:$base --type "$type" --port $((base + j)) --controllers $letters "$@"
        j=$((j + 1))
        [ $j -lt "$n" ] && sleep 1
    done
}

# expect NAME MACHINES: every machine exited 0, said n/n agree, and printed
# what the host printed.
expect() {
    name=$1 n=$2
    wait
    m=0
    while [ $m -lt "$n" ]; do
        f="$OUT/$name.$m"
        grep -q '^exit 0$' "$f" || { cat "$f" "$f.err"; fail "$name: machine $m did not end well"; }
        grep -q "^final hash .* $n/$n agree" "$f" || fail "$name: machine $m: no final agreement"
        agreed "$f" > "$f.agreed"
        [ -s "$f.agreed" ] || fail "$name: machine $m printed no reports"
        cmp -s "$OUT/$name.0.agreed" "$f.agreed" || { diff "$OUT/$name.0.agreed" "$f.agreed"; fail "$name: machine $m differs"; }
        m=$((m + 1))
    done
    grep -q "^tick 600 hash .* $n/$n agree" "$OUT/$name.0" || fail "$name: the last report is missing"
    echo "$name: $n machines agree"
}

run() { scenario=$1; shift; if [ -z "$ONLY" ] || echo " $ONLY " | grep -q " $scenario "; then "$@"; fi; }
ONLY="$*"

two() { match two internet 2; expect two 2; }
four() { match four lan 4; expect four 4; }
twofaults() { match twofaults internet 2 --faults $FAULTS; expect twofaults 2; }
fourfaults() { match fourfaults lan 4 --faults $FAULTS; expect fourfaults 4; }

# A client stopped for half the connection time-out (15 s), then continued.
stopped() {
    match stopped internet 2
    waitfor "$OUT/stopped.1" '^tick 200 ' || fail "stopped: the match did not start"
    pid=$(machine stopped.1)
    [ -n "$pid" ] && kill -STOP "$pid" && sleep 7.5 && kill -CONT "$pid"
    expect stopped 2
}

# A client killed: the others report it and play on in agreement.
clientkilled() {
    match clientkilled lan 3
    waitfor "$OUT/clientkilled.2" '^tick 200 ' || fail "clientkilled: the match did not start"
    # The machine number is the order of joining.
    number=$(sed -n 's/^netmatch: machine \([0-9]\) of 3.*/\1/p' "$OUT/clientkilled.2")
    pid=$(machine clientkilled.2)
    [ -n "$pid" ] && kill -KILL "$pid"
    wait
    for m in 0 1; do
        f="$OUT/clientkilled.$m"
        grep -q '^exit 0$' "$f" || { cat "$f"; fail "clientkilled: machine $m did not end well"; }
        grep -q "^machine $number left" "$f" || fail "clientkilled: machine $m did not report the loss of $number"
        grep -q '^final hash .* 2/2 agree' "$f" || fail "clientkilled: machine $m: no final agreement"
        agreed "$f" > "$f.agreed"
    done
    cmp -s "$OUT/clientkilled.0.agreed" "$OUT/clientkilled.1.agreed" || fail "clientkilled: the survivors differ"
    echo "clientkilled: the two left agree"
}

# The host killed: every client gives up with status 4 within the time-out.
hostkilled() {
    match hostkilled lan 3
    waitfor "$OUT/hostkilled.1" '^tick 200 ' || fail "hostkilled: the match did not start"
    pid=$(machine hostkilled.0)
    [ -n "$pid" ] && kill -KILL "$pid"
    wait
    for m in 1 2; do
        f="$OUT/hostkilled.$m"
        grep -q '^exit 4$' "$f" || { cat "$f"; fail "hostkilled: machine $m did not exit 4"; }
        grep -q '^the last other machine was lost' "$f" || fail "hostkilled: machine $m did not say so"
    done
    echo "hostkilled: the clients gave up"
}

# The front end's services: two machines of an Internet game meet through
# the name exchange and share the seed and their versions; then again with
# another "version.txt" on the joiner's side: both show the message and
# still play in step.
user() { echo "$OUT/$1.home/kavo2002/user"; }
frontend() {
    name=$1 game=$2
    base=$PORT; PORT=$((PORT + 10))
    start "$name.0" --frontend --name Hosta --host --type internet --port $base --seed 7 --controllers h \
        --ticks 600 --hash-every 200
    start "$name.1" --frontend --name Joiner --join 127.0.0.1:$base --type internet --port $((base + 1)) \
        --controllers a $game
    expect "$name" 2
    for m in 0 1; do
        f="$OUT/$name.$m"
        grep -q '^names: Hosta, Joiner$' "$f" || fail "$name: machine $m did not print the names"
        [ -s "$(user $name.$m)/vers0.dat" ] && [ -s "$(user $name.$m)/vers1.dat" ] ||
            fail "$name: machine $m has not both version files"
    done
    [ "$(grep '^shared seed' "$OUT/$name.0")" = "$(grep '^shared seed' "$OUT/$name.1")" ] &&
        grep -q '^shared seed' "$OUT/$name.0" || fail "$name: the shared seeds differ"
}
frontendtwo() {
    frontend frontendtwo ""
    for m in 0 1; do
        grep -q '^versions agree' "$OUT/frontendtwo.$m" || fail "frontendtwo: machine $m: the versions differ"
    done
}
frontendversion() {
    # The joiner's game: the build's data with another version text.
    g="$OUT/othergame"
    mkdir -p "$g/data/system"
    for d in "$BUILD"/data/*; do [ "$(basename "$d")" = system ] || ln -s "$(cd "$d" && pwd)" "$g/data/"; done
    cp "$BUILD"/data/system/* "$g/data/system/"
    echo "KAVO 2002 version 0.9 (older)" > "$g/data/system/version.txt"
    frontend frontendversion "--game $g"
    for m in 0 1; do
        grep -q '^message 80060001: Joiner is playing a different version of the game.$' "$OUT/frontendversion.$m" ||
            fail "frontendversion: machine $m did not show the version message"
    done
    grep -q 'version 0.9' "$(user frontendversion.0)/vers1.dat" || fail "frontendversion: the host did not keep the joiner's text"
}

# A local-network host gathers three joiners; a fourth that comes after the
# match started is refused.
frontendlan() {
    base=$PORT; PORT=$((PORT + 10))
    start frontendlan.0 --frontend --name Hosta --host --type lan --machines 4 --port $base --seed 7 \
        --controllers h --ticks 600 --hash-every 200
    for j in 1 2 3; do
        start frontendlan.$j --frontend --name "Joiner$j" --join 127.0.0.1:$base --type lan --machines 4 \
            --port $((base + j)) --controllers a
        sleep 1
    done
    waitfor "$OUT/frontendlan.0" '^shared seed' || fail "frontendlan: the match did not start"
    XDG_DATA_HOME="$OUT/late.home" timeout 60 "$NM" $COMMON --frontend --name Late --join 127.0.0.1:$base --type lan \
        --machines 5 --port $((base + 4)) --timeout 10 > "$OUT/late" 2>&1
    echo "exit $?" >> "$OUT/late"
    grep -q 'refused (-3)' "$OUT/late" && grep -q '^exit 2$' "$OUT/late" || { cat "$OUT/late"; fail "frontendlan: the late joiner was not refused"; }
    expect frontendlan 4
    for m in 0 1 2 3; do
        grep -q '^names: Hosta, Joiner1, Joiner2, Joiner3$' "$OUT/frontendlan.$m" || fail "frontendlan: machine $m names"
    done
}

# The front end's services: a client of a local-network game killed during
# the match. Each machine left is told once (the host by its connection, the
# other client by the host's announcement), its announcer stops sending the
# message once it has come round, and the two left play on in step.
frontendkilled() {
    base=$PORT; PORT=$((PORT + 10))
    start frontendkilled.0 --frontend --name Hosta --host --type lan --machines 3 --port $base --seed 7 \
        --controllers h --ticks 600 --hash-every 200
    for j in 1 2; do
        start frontendkilled.$j --frontend --name "Joiner$j" --join 127.0.0.1:$base --type lan --machines 3 \
            --port $((base + j)) --controllers a
        sleep 1
    done
    waitfor "$OUT/frontendkilled.2" '^tick 200 ' || fail "frontendkilled: the match did not start"
    number=$(sed -n 's/^netmatch: machine \([0-9]\) of 3.*/\1/p' "$OUT/frontendkilled.2")
    pid=$(machine frontendkilled.2)
    [ -n "$pid" ] && kill -KILL "$pid"
    wait
    for m in 0 1; do
        f="$OUT/frontendkilled.$m"
        grep -q '^exit 0$' "$f" || { cat "$f" "$f.err"; fail "frontendkilled: machine $m did not end well"; }
        [ "$(grep -c "^message 8004000$number at tick [0-9]*: Joiner2 has left the game.$" "$f")" = 1 ] ||
            { cat "$f"; fail "frontendkilled: machine $m was not told exactly once"; }
        grep -q '^messages left: 0$' "$f" || fail "frontendkilled: machine $m kept a message"
        grep -q '^final hash .* 2/2 agree' "$f" || fail "frontendkilled: machine $m: no final agreement"
        agreed "$f" > "$f.agreed"
    done
    # The host announces the loss; it stops when its own token has come
    # back, long before the end of the match.
    n=$(sed -n "s/^announced 8004000$number \([0-9]*\) times\{0,1\}$/\1/p" "$OUT/frontendkilled.0")
    [ -n "$n" ] && [ "$n" -ge 1 ] && [ "$n" -le 3 ] ||
        { cat "$OUT/frontendkilled.0"; fail "frontendkilled: the host announced the loss ${n:-0} times"; }
    cmp -s "$OUT/frontendkilled.0.agreed" "$OUT/frontendkilled.1.agreed" || fail "frontendkilled: the two left differ"
    echo "frontendkilled: told once, the two left agree"
}

# linked NAME LINK HOSTTARGET JOINTARGET: a host and a joiner over a TCP
# stream or a serial cable.
linked() {
    start "$1.0" --host --link "$2" "$3" --seed 7 --controllers h --ticks 600 --hash-every 200
    start "$1.1" --join --link "$2" "$4" --controllers a
}

tcp() {
    base=$PORT; PORT=$((PORT + 10))
    linked tcp tcp $base 127.0.0.1:$base
    expect tcp 2
}

# The joiner killed: the host's stream breaks and it gives up at once.
tcplost() {
    base=$PORT; PORT=$((PORT + 10))
    linked tcplost tcp $base 127.0.0.1:$base
    waitfor "$OUT/tcplost.1" '^tick 200 ' || fail "tcplost: the match did not start"
    pid=$(machine tcplost.1)
    [ -n "$pid" ] && kill -KILL "$pid"
    wait
    grep -q '^exit 4$' "$OUT/tcplost.0" || { cat "$OUT/tcplost.0"; fail "tcplost: the host did not exit 4"; }
    grep -q '^the last other machine was lost' "$OUT/tcplost.0" || fail "tcplost: the host did not say so"
    echo "tcplost: the host gave up"
}

# cable NAME [RELAY OPTIONS]: a cable of two pseudo-terminals, $A and $B
# its ends. The relay is no job of this shell (the waits do not wait for
# it); uncable ends it and waits for its count.
cable() {
    name=$1; shift
    ( "$RELAY" --seconds 200 "$@" "$OUT/$name.paths" > "$OUT/$name.relay" 2>&1 & echo $! > "$OUT/$name.relaypid" )
    waitfor "$OUT/$name.paths" '^/' || fail "$name: no cable"
    A=$(sed -n 1p "$OUT/$name.paths") B=$(sed -n 2p "$OUT/$name.paths")
}
uncable() {
    kill "$(cat "$OUT/$1.relaypid")" && rm -f "$OUT/$1.relaypid"
    waitfor "$OUT/$1.relay" '^damaged' || fail "$1: the relay gave no count"
}

serial() {
    cable serial
    linked serial serial "$A" "$B"
    expect serial 2
    uncable serial
}

# About one byte in a thousand damaged and one in three thousand lost: the
# link layer's checks find them and its resends make up for them.
serialnoise() {
    cable serialnoise --damage 1000 --drop 300 --seed 5
    linked serialnoise serial "$A" "$B"
    expect serialnoise 2
    uncable serialnoise
    damaged=$(sed -n 's/^damaged \([0-9]*\) dropped \([0-9]*\)$/\1/p' "$OUT/serialnoise.relay")
    dropped=$(sed -n 's/^damaged \([0-9]*\) dropped \([0-9]*\)$/\2/p' "$OUT/serialnoise.relay")
    [ "${damaged:-0}" -gt 0 ] && [ "${dropped:-0}" -gt 0 ] ||
        fail "serialnoise: the line was not spoiled (damaged ${damaged:-0}, dropped ${dropped:-0})"
    echo "serialnoise: $damaged bytes damaged and $dropped lost on the line"
}

# Two AT modems on pseudo-terminals: the host dials, the joiner answers,
# and the call carries the match.
modem() {
    cable modem --modems
    start modem.0 --host --link modem "$A" --dial 5551234 --seed 7 --controllers h --ticks 600 --hash-every 200
    start modem.1 --join --link modem "$B" --controllers a
    expect modem 2
    uncable modem
    grep -q '^modem 0: ATD[TP]5551234$' "$OUT/modem.relay" || { cat "$OUT/modem.relay"; fail "modem: the host did not dial"; }
    grep -q '^modem 1: ATS0=1$' "$OUT/modem.relay" || fail "modem: the joiner did not answer"
    # Both hang up after the match.
    for m in 0 1; do
        sed -n "/^modem $m: AT\(D\|S0=1\)/,\$p" "$OUT/modem.relay" | grep -q "^modem $m: ATH0$" ||
            fail "modem: modem $m was not hung up"
    done
    echo "modem: the call was made and hung up, the machines agree"
}

# After the match the host keeps its replay as a highlight file, and both
# load it: the file travels whole (its size and checksum alike on both, the
# checksum the one the file carries) and becomes the next replay on both.
highlight() {
    match highlight internet 2 --highlight 3
    expect highlight 2
    for m in 0 1; do
        grep -q '^highlight: 397645 bytes, checksum \([0-9a-f]*\) (file.s \1), loaded (1)$' "$OUT/highlight.$m" ||
            { cat "$OUT/highlight.$m"; fail "highlight: machine $m did not load the whole file"; }
    done
    [ "$(stat -c %s "$OUT/highlight.0.home/kavo2002/user/hilite03.sav" 2>/dev/null)" = 397645 ] ||
        fail "highlight: the host has no highlight file"
    [ -e "$OUT/highlight.1.home/kavo2002/user/hilite03.sav" ] && fail "highlight: the joiner wrote a file"
    echo "highlight: the file went whole from the host to the joiner"
}

run two two
run tcp tcp
run tcplost tcplost
run serial serial
run serialnoise serialnoise
run modem modem
run highlight highlight
run frontendtwo frontendtwo
run frontendversion frontendversion
run frontendlan frontendlan
run frontendkilled frontendkilled
run four four
run twofaults twofaults
run fourfaults fourfaults
run stopped stopped
run clientkilled clientkilled
run hostkilled hostkilled
[ $failed -eq 0 ] && echo "netmatch: passed"
exit $failed
