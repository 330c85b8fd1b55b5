#!/usr/bin/env bash
# ./build.sh run   builds braxmore and starts it in examples/ on the sample files
# ./build.sh test  builds braxmore and runs the whole test suite, then builds it again with
#                  AddressSanitizer and UndefinedBehaviorSanitizer and runs the suite on that
# Either first installs, with apt-get, whatever a fresh Debian or Ubuntu machine lacks.
set -euo pipefail
cd "$(dirname "$0")"

install_missing() {
    local needed=()
    command -v cmake >/dev/null || needed+=(cmake)
    command -v g++ >/dev/null || needed+=(g++)
    if [ "$1" = test ]; then
        command -v tmux >/dev/null || needed+=(tmux)
        [ -f /usr/include/gtest/gtest.h ] || needed+=(libgtest-dev)
    fi
    [ ${#needed[@]} -eq 0 ] && return 0
    command -v apt-get >/dev/null || { echo "please install: ${needed[*]}"; exit 1; }
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${needed[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)
case "${1:-}" in
    run)
        install_missing run
        cmake -S . -B build -DBUILD_TESTING=OFF >/dev/null
        cmake --build build -j "$jobs" --target braxmore
        cd examples && exec ../build/braxmore
        ;;
    test)
        install_missing test
        cmake -S . -B build
        cmake --build build -j "$jobs"
        ctest --test-dir build --output-on-failure -j "$jobs"
        # Any sanitizer report ends its test with a failure.
        cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAXMORE_SANITIZE=ON
        cmake --build build-sanitize -j "$jobs"
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
        ;;
    *)
        echo "usage: ./build.sh run | ./build.sh test"
        exit 2
        ;;
esac
