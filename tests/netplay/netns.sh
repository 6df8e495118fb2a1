#!/bin/sh
# Datagrams between machines, in network namespaces this script makes inside
# a user namespace of its own (nothing it sends leaves them): two machines on
# a bridge, where a game search broadcast from one reaches a socket on port
# 2048 of the other; a machine with only a loopback interface, where the
# UDP provider is unusable unless a loopback address is allowed; and eight
# machines on a bridge, all on port 2048, that find one hosted game by the
# broadcast search and play a match in step to the end of its ticks.
# Usage: netns.sh BUILD_DIR. Exit 77 (skipped) without user namespaces.
BUILD=${1:-build}
PROBE=$(cd "$BUILD" && pwd)/tools/netprobe
NETMATCH=$(cd "$BUILD" && pwd)/tools/netmatch
[ -x "$PROBE" ] || { echo "no $PROBE"; exit 1; }
[ -x "$NETMATCH" ] || { echo "no $NETMATCH"; exit 1; }
if ! unshare -rnm true 2>/dev/null || ! command -v ip >/dev/null; then
    echo "skipped: user and network namespaces are not available"
    exit 77
fi
exec unshare -rnm sh -s "$PROBE" "$NETMATCH" <<'INNER'
PROBE=$1
NETMATCH=$2
set -e
mount -t tmpfs tmpfs /run
ip link set lo up
fail() { echo "FAIL: $*"; exit 1; }

# Only a loopback interface.
if "$PROBE" --register; then fail "the provider registered with only a loopback address"; fi
"$PROBE" --register --loopback || fail "a loopback address was not accepted with the setting"

# Two namespaces on a bridge.
ip link add br0 type bridge
ip link set br0 up
n=1
for m in a b c d e f g h; do
    ip netns add $m
    ip link add veth$n type veth peer name eth$n
    ip link set eth$n netns $m
    ip link set veth$n master br0 up
    ip netns exec $m ip link set lo up
    ip netns exec $m ip addr add 10.77.0.$n/24 broadcast 10.77.0.255 dev eth$n
    ip netns exec $m ip link set eth$n up
    ip netns exec $m ip route add default dev eth$n
    n=$((n + 1))
done
ip netns exec a "$PROBE" --register || fail "the provider did not register beside a bridge"
out=$(mktemp)
ip netns exec b "$PROBE" --listen --port 2048 --wait-ms 8000 > "$out" &
listener=$!
i=0
while ! grep -q listening "$out" 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 100 ] || fail "the listener did not start"; sleep 0.05
done
ip netns exec a "$PROBE" --search OVGAME:netns --port 2048 --times 20
wait $listener || { cat "$out"; fail "no search arrived"; }
cat "$out"
grep -q 'search from 10.77.0.1:2048 "OVGAME:netns"' "$out" || fail "the search came from elsewhere"

# Eight machines, one game: the host in a, the others find it by the search.
dir=$(mktemp -d)
for m in a b c d e f g h; do
    if [ $m = a ]; then role="--host --type lan --machines 8 --seed 3 --ticks 600 --hash-every 200"
    else role="--find"; fi
    letters=a; [ $m = a ] && letters=h
    ( ip netns exec $m timeout 240 "$NETMATCH" $role --port 2048 --rate 250 --speed 5 --timeout 120 \
        --controllers $letters > "$dir/$m" 2>&1; echo "exit $?" >> "$dir/$m" ) &
    # One joiner after another: the host opens one connection at a time.
    sleep 1
done
wait
for m in a b c d e f g h; do
    grep -q '^exit 0$' "$dir/$m" || { cat "$dir/$m"; fail "machine in $m did not end well"; }
    grep -q '^final hash .* 8/8 agree' "$dir/$m" || { cat "$dir/$m"; fail "machine in $m: no 8/8 agreement"; }
    grep -E '^(tick [0-9]+ hash|result:|final hash)' "$dir/$m" > "$dir/$m.agreed"
    cmp -s "$dir/a.agreed" "$dir/$m.agreed" || fail "machine in $m printed other hashes"
done
grep '^tick 600 ' "$dir/a" || fail "the host's last report is missing"
rm -rf "$dir"
echo "netns: passed"
INNER
