#!/usr/bin/env bash
# ./build.sh run   builds braxmore and starts it in examples/ on the sample files
# ./build.sh test  builds braxmore and runs the whole test suite, then builds it again with
#                  AddressSanitizer and UndefinedBehaviorSanitizer and runs the suite on that,
#                  then cross-builds for Windows and runs the unit and end-to-end tests under wine,
#                  cross-builds for aarch64 and runs them under qemu, and builds and runs the
#                  unit tests with clang and libc++; the unit tests also run in a Debug build, and the
#                  scan's tests under ThreadSanitizer; first of all, the sources' format is checked
# Either first installs, with apt-get, whatever a fresh Debian or Ubuntu machine lacks.
set -euo pipefail
cd "$(dirname "$0")"

install_missing() {
    local needed=()
    command -v cmake >/dev/null || needed+=(cmake)
    command -v g++ >/dev/null || needed+=(g++)
    if [ "$1" = test ]; then
        command -v tmux >/dev/null || needed+=(tmux)
        command -v groff >/dev/null || needed+=(groff-base)
        [ -f /usr/include/gtest/gtest.h ] || needed+=(libgtest-dev)
        [ -d /usr/src/googletest ] || needed+=(googletest)
        command -v x86_64-w64-mingw32-g++-posix >/dev/null || needed+=(g++-mingw-w64-x86-64)
        [ -x /usr/lib/wine/wine64 ] || needed+=(wine64)
        command -v aarch64-linux-gnu-g++ >/dev/null || needed+=(g++-aarch64-linux-gnu)
        command -v qemu-aarch64 >/dev/null || needed+=(qemu-user)
        command -v clang++ >/dev/null || needed+=(clang)
        command -v clang-format >/dev/null || needed+=(clang-format)
        dpkg -s libc++-dev libc++abi-dev >/dev/null 2>&1 || needed+=(libc++-dev libc++abi-dev)
        # The HTML report's browser test: Debian's chromium (Ubuntu's is a snap: the test is skipped there).
        if grep -qs '^ID=debian' /etc/os-release; then
            command -v chromium >/dev/null || needed+=(chromium)
            [ -x /usr/bin/python3 ] && /usr/bin/python3 -c 'import html5lib' 2>/dev/null || needed+=(python3-html5lib)
        fi
    fi
    [ ${#needed[@]} -eq 0 ] && return 0
    command -v apt-get >/dev/null || { echo "please install: ${needed[*]}"; exit 1; }
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${needed[@]}"
}

# The Windows build under wine: its unit tests, then the end-to-end tests of the Linux build
# run against braxmore.exe with the same expected output. POSIX signals and the terminal test
# have no meaning there.
windows_tests() {
    cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
    cmake --build build-windows -j "$jobs"
    export WINEPREFIX="$PWD/build-windows/wine-prefix" WINEDEBUG=-all
    /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
    # The prefix is made by processes that run on after wineboot returns: wait until they end.
    /usr/lib/wine/wineserver -w || true
    # Then one server for all the tests, kept 30 s after its last program: one that ends 3 s
    # after its last program, as by default, can end just as the next one connects to it.
    /usr/lib/wine/wineserver -p30 || true
    ctest --test-dir build-windows --output-on-failure -j "$jobs"
    BRAXMORE_E2E_RUNNER=/usr/lib/wine/wine64 BRAXMORE_E2E_BINARY="$PWD/build-windows/braxmore.exe" \
        build/tests/braxmore_e2e_tests --gtest_brief=1 --gtest_filter='-Signals.*:SetupFiles.FatalSignal*:Limits.FileSizeLimit*:Limits.NonBlocking*'
}

# The aarch64 build under qemu: its unit tests through CMake's cross-compiling emulator, then
# the end-to-end tests of the native build against the aarch64 binary, same expected output.
aarch64_tests() {
    cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
    cmake --build build-aarch64 -j "$jobs"
    ctest --test-dir build-aarch64 --output-on-failure -j "$jobs"
    BRAXMORE_E2E_RUNNER="$(command -v qemu-aarch64)" BRAXMORE_E2E_BINARY="$PWD/build-aarch64/braxmore" \
        build/tests/braxmore_e2e_tests --gtest_brief=1
}

# clang with libc++, the standard library of Apple's toolchain: the unit tests.
libcxx_tests() {
    cmake -S . -B build-libcxx -DCMAKE_TOOLCHAIN_FILE=cmake/clang-libcxx.cmake
    cmake --build build-libcxx -j "$jobs" --target unit_tests
    ctest --test-dir build-libcxx --output-on-failure -j "$jobs" -L unit
}

# The code's style (.clang-format): any source that clang-format would change fails the run.
# Only in a git checkout, whose files it lists.
format_check() {
    if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        echo "not a git checkout: the format is not checked"
        return 0
    fi
    git ls-files -z 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' |
        xargs -0 -r clang-format --dry-run --Werror
}

# A Debug build (-O0, assertions on): the unit tests, and the check that no two finder objects
# share a symbol, which matters most here, where nothing is inlined.
debug_tests() {
    cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug
    cmake --build build-debug -j "$jobs" --target unit_tests
    ctest --test-dir build-debug --output-on-failure -j "$jobs" -L unit
}

# ThreadSanitizer (clang) on the scan's tests, which run the parallel scan on many threads.
thread_sanitizer_tests() {
    CXX=clang++ cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
    cmake --build build-tsan -j "$jobs" --target braxmore_analysis_tests
    TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/braxmore_analysis_tests --gtest_brief=1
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
        format_check
        # Tests on, said every time: the folder's cache keeps what `run` set, which is off.
        cmake -S . -B build -DBUILD_TESTING=ON
        cmake --build build -j "$jobs"
        ctest --test-dir build --output-on-failure -j "$jobs"
        # Any sanitizer report ends its test with a failure.
        cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRAXMORE_SANITIZE=ON
        cmake --build build-sanitize -j "$jobs"
        ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
            ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
        debug_tests
        thread_sanitizer_tests
        windows_tests
        aarch64_tests
        libcxx_tests
        ;;
    *)
        echo "usage: ./build.sh run | ./build.sh test"
        exit 2
        ;;
esac
