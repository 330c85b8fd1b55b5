#!/usr/bin/env bash
# cmake --install puts the tool and its manual page in place, and the page renders without warnings.
set -u
build=$1
source_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
[ -x "$prefix/bin/braxmore" ] || fail "no bin/braxmore installed"
[ -f "$prefix/share/man/man1/braxmore.1" ] || fail "no share/man/man1/braxmore.1 installed"
warnings=$(groff -ww -man -z "$source_dir/doc/braxmore.1" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
if command -v mandoc >/dev/null; then
    lint=$(mandoc -T lint -W warning "$source_dir/doc/braxmore.1" 2>&1)
    [ -z "$lint" ] || fail "mandoc warns: $lint"
fi
[ $failures = 0 ] && echo "install test passed"
exit $((failures > 0))
