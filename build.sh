#!/usr/bin/env bash
# One-step set-up for a fresh Debian 12 machine (run as root):
#   ./build.sh run    installs what the game needs, builds it and its data,
#                     and plays: in a window when there is a display; without
#                     one the quick match headless (halves of 10 clock
#                     seconds), then one full match at full speed (matchsim)
#   ./build.sh test   the same set-up in the test build (sanitizers), and
#                     the game alone in the race-finding build (ThreadSanitizer),
#                     then every test
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES="cmake ninja-build g++ clang pkg-config libsdl2-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libpng-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-apps imagemagick
          libfreetype-dev fonts-dejavu-core espeak-ng sox"

install_packages() {
    local missing=""
    for p in $PACKAGES; do
        dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
    done
    if [ -n "$missing" ]; then
        echo "Installing:$missing"
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq
        apt-get install -y -qq $missing
    fi
}

jobs=$(nproc)

# Every test, then once more each test that failed: the network, serial and
# window tests talk to threads and processes of their own, and on a machine
# loaded by the other tests one of them can lose a race with the scheduler.
# A real fault fails twice. The run ends by naming every test that passed
# only on its second try, so a flaky test never passes unseen.
run_tests() {
    local dir=build-test log first_rc=0 total failed_first retried="" still=""
    log=$(mktemp)
    {
        ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600 2>&1 | tee "$log"
        first_rc=${PIPESTATUS[0]}
    } || true
    total=$(sed -n 's/.*tests failed out of \([0-9][0-9]*\).*/\1/p' "$log" | tail -1)
    rm -f "$log"
    failed_first="$dir/Testing/Temporary/LastTestsFailed.log"
    if [ "$first_rc" -ne 0 ] && [ -s "$failed_first" ]; then
        local names
        names=$(cut -d: -f2- "$failed_first")
        # ctest leaves the old list in place when every test passes.
        cp "$failed_first" "$dir/Testing/Temporary/FailedFirstTry.log"
        echo
        echo "Running the failed tests once more:"
        local again="" rerun_rc=0
        ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 600 --rerun-failed || rerun_rc=$?
        # What failed on the second try is what LastTestsFailed.log now holds.
        if [ "$rerun_rc" -ne 0 ] && [ -s "$failed_first" ]; then
            again=$(cut -d: -f2- "$failed_first")
        fi
        while IFS= read -r t; do
            [ -z "$t" ] && continue
            if printf '%s\n' "$again" | grep -qxF -- "$t"; then
                still="$still $t"
            else
                retried="$retried $t"
            fi
        done <<< "$names"
    elif [ "$first_rc" -ne 0 ]; then
        still="(ctest itself failed: status $first_rc)"
    fi
    echo
    echo "Tests that passed only on their second try:${retried:- none}"
    if [ -n "$still" ]; then
        echo "Tests that failed twice:$still"
        local nfail
        nfail=$(wc -w <<< "$still")
        echo "Tests: $(( ${total:-0} - nfail )) passed, $nfail failed"
        return 1
    fi
    echo "${total:-0} passed, 0 failed"
}

case "${1:-run}" in
run)
    install_packages
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVO_TESTS=OFF
    cmake --build build -j "$jobs"
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        # With a display the game starts as a player starts it: its films,
        # its menus, in a window, until it is quit from its menus.
        build/kavo2002 -WINDOWED=1
    else
        SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
            build/kavo2002 -SKIP_FE=1 -EXIT_AFTER_MATCHES=1 -SUPER_SOAK_QUICK_GAME=1 -OPTIONS/TIE_BREAK=0
        build/tools/matchsim --seed 1
    fi
    ;;
test)
    install_packages
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Asan \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKAVO_BENCH=ON
    cmake --build build-test -j "$jobs"
    # The game alone built with ThreadSanitizer (no tools, tests or data:
    # it plays on the test build's data) for the tsan_match test, which is
    # skipped where clang cannot build with it.
    # (Built and started: on some kernels a ThreadSanitizer program cannot
    # map its shadow memory and stops at once.)
    tsan_probe=$(mktemp)
    if echo 'int main() { return 0; }' | clang++ -x c++ -fsanitize=thread -o "$tsan_probe" - 2>/dev/null &&
        "$tsan_probe" >/dev/null 2>&1; then
        cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Tsan \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKAVO_TESTS=OFF
        cmake --build build-tsan -j "$jobs" --target kavo2002
    fi
    rm -f "$tsan_probe"
    run_tests
    ;;
*)
    echo "usage: $0 run|test" >&2
    exit 2
    ;;
esac
