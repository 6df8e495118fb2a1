#!/bin/sh
# Datagrams between machines, in network namespaces this script makes inside
# a user namespace of its own (nothing it sends leaves them): two machines on
# a bridge, where a game search broadcast from one reaches a socket on port
# 2048 of the other; and a machine with only a loopback interface, where the
# UDP provider is unusable unless a loopback address is allowed.
# Usage: netns.sh BUILD_DIR. Exit 77 (skipped) without user namespaces.
BUILD=${1:-build}
PROBE=$(cd "$BUILD" && pwd)/tools/netprobe
[ -x "$PROBE" ] || { echo "no $PROBE"; exit 1; }
if ! unshare -rnm true 2>/dev/null || ! command -v ip >/dev/null; then
    echo "skipped: user and network namespaces are not available"
    exit 77
fi
exec unshare -rnm sh -s "$PROBE" <<'INNER'
PROBE=$1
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
for m in a b; do
    ip netns add $m
    ip link add v$m type veth peer name e$m
    ip link set e$m netns $m
    ip link set v$m master br0 up
    ip netns exec $m ip link set lo up
    ip netns exec $m ip addr add 10.77.0.$n/24 broadcast 10.77.0.255 dev e$m
    ip netns exec $m ip link set e$m up
    ip netns exec $m ip route add default dev e$m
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
echo "netns: passed"
INNER
