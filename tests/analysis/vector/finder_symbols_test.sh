#!/usr/bin/env bash
# Fails when two of the vector finders' objects define the same global symbol. Each object is
# compiled for its own instruction set; the linker keeps one copy of a symbol defined in two
# (an inline function, say), so code meant to run everywhere could run the copy built for a
# wider instruction set and die of an illegal instruction on a processor without it.
#   finder_symbols_test.sh NM LIBRARY
set -euo pipefail
nm_tool=$1
library=$2
# "member: address type name" for every defined global symbol of the finder objects.
shared=$("$nm_tool" -A --defined-only "$library" |
    awk '{ member = $1; type = $(NF - 1); name = $NF
           sub(/:[^:]*$/, "", member); n = split(member, parts, ":"); member = parts[n]
           if (member !~ /finder_(sse2|avx2|neon|portable)/) next
           if (type !~ /^[A-TV-Zu]$/) next      # global and weak definitions; lower case is local
           if (name ~ /^DW\.ref\./) next        # the exception personality pointer: data, no code
           print name, member }' |
    sort -u | awk '{ count[$1]++ } END { for (name in count) if (count[name] > 1) print name }')
if [ -n "$shared" ]; then
    echo "symbols defined in more than one finder object:"
    echo "$shared" | head -20
    exit 1
fi
members=$("$nm_tool" -A --defined-only "$library" | grep -c 'finder_' || true)
echo "no symbol shared between finder objects ($members symbols looked at)"
