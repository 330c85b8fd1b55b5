#!/usr/bin/env bash
# ./build.sh in the README's order: `run`, then `test`, must run the normal build's tests.
# CMake keeps a cache per build folder, so whatever `run` configured must not switch the
# tests off for `test`. cmake and ctest are stand-ins here that keep such a cache: a real build
# of the whole project inside a test would take minutes.
set -u
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$work/tree/examples" "$work/bin"
cp "$source_dir/build.sh" "$work/tree/"

# cmake: a configure remembers each -DNAME=VALUE in the folder's cache, as CMake does, and a
# build leaves a tool that exits at once.
cat > "$work/bin/cmake" <<'FAKE'
#!/usr/bin/env bash
if [ "$1" = --build ]; then
    mkdir -p "$2"; printf '#!/bin/sh\nexit 0\n' > "$2/braxmore"; chmod +x "$2/braxmore"; exit 0
fi
folder=""; settings=()
while [ $# -gt 0 ]; do
    case "$1" in -B) folder=$2; shift ;; -D*) settings+=("${1#-D}") ;; esac
    shift
done
mkdir -p "$folder"; touch "$folder/cache"
for setting in "${settings[@]}"; do
    grep -v "^${setting%%=*}=" "$folder/cache" > "$folder/cache.new"; echo "$setting" >> "$folder/cache.new"
    mv "$folder/cache.new" "$folder/cache"
done
FAKE
# ctest: finds no tests where the cache switched them off. It stops the script after the
# normal build's tests, which is all this test is about.
cat > "$work/bin/ctest" <<'FAKE'
#!/usr/bin/env bash
while [ $# -gt 0 ]; do [ "$1" = --test-dir ] && folder=$2; shift; done
if grep -q '^BUILD_TESTING=OFF$' "$folder/cache"; then echo "No tests were found!!!"; exit 8; fi
echo "tests ran in $folder" >> "$folder/../ctest.log"
exit 3
FAKE
printf '#!/bin/sh\nexit 0\n' > "$work/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' > "$work/bin/sudo"
chmod +x "$work/bin/"*

cd "$work/tree"
PATH="$work/bin:$PATH" ./build.sh run </dev/null >/dev/null 2>&1 || fail "./build.sh run failed"
PATH="$work/bin:$PATH" ./build.sh test </dev/null >/dev/null 2>&1
grep -qx "tests ran in build" ctest.log 2>/dev/null || fail "./build.sh test after ./build.sh run ran no tests in build/"

[ $failures = 0 ] && echo "build script test passed"
exit $((failures > 0))
