#!/bin/sh
# The version header written at build time names the version and the commit of the
# source tree: the short hash of HEAD, "-dirty" when tracked files have changed since,
# and the fallback (-DOVRA_BUILD_COMMIT) when the tree is not a git clone.
# Usage: version-header-test.sh CMAKE SOURCE_DIR
set -u
cmake=$1
source=$2

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/ovra-version-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM

# Writes the header for the tree $1 with the fallback commit $2; prints its commit.
header_commit() {
  "$cmake" -DSOURCE_DIR="$1" -DOUTPUT="$work/OvraVersion.h" -DVERSION=9.8.7 -DFALLBACK_COMMIT="$2" \
    -DTEMPLATE="$source/cmake/OvraVersion.h.in" -P "$source/cmake/WriteVersionHeader.cmake" || fail "the script failed for $1"
  grep -q '^#define OVRA_VERSION "9.8.7"$' "$work/OvraVersion.h" || fail "no version 9.8.7 in the header"
  sed -n 's/^#define OVRA_BUILD_COMMIT "\(.*\)"$/\1/p' "$work/OvraVersion.h"
}

tree=$work/tree
mkdir -p "$tree"
echo one >"$tree/file"
git -C "$tree" init -q
git -C "$tree" add file
git -C "$tree" -c user.name=test -c user.email=test@example.com commit -q -m one
head=$(git -C "$tree" rev-parse --short=12 HEAD)

seen=$(header_commit "$tree" "")
[ "$seen" = "$head" ] || fail "a clean clone gives \"$seen\", not \"$head\""

# The same text leaves the file (and its time) alone.
touch -d '2000-01-01' "$work/OvraVersion.h"
header_commit "$tree" "" >/dev/null
[ "$(stat -c %Y "$work/OvraVersion.h")" = "$(date -d 2000-01-01 +%s)" ] ||
  fail "the header was rewritten with the same text (every build would recompile its users)"

echo two >"$tree/file"
seen=$(header_commit "$tree" "")
[ "$seen" = "$head-dirty" ] || fail "a changed clone gives \"$seen\", not \"$head-dirty\""

plain=$work/plain
mkdir -p "$plain"
seen=$(header_commit "$plain" "given123")
[ "$seen" = "given123" ] || fail "a tree without git gives \"$seen\", not the fallback \"given123\""
seen=$(header_commit "$plain" "")
[ -z "$seen" ] || fail "a tree without git and no fallback gives \"$seen\", not nothing"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "version header: commit, dirty mark, fallback and unchanged rewrites all good"
