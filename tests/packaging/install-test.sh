#!/bin/sh
# Installs the build into a temporary prefix and checks what a user and a packager
# rely on: the layout and modes, nothing stray, the icon sizes, a valid desktop entry
# whose Exec and Icon resolve inside the prefix, valid AppStream metainfo naming the
# entry, manual pages that name every option and the installed README,
# the version line, and the installed client finding its assets (also after the
# prefix is moved).
# Usage: install-test.sh CMAKE BUILD_DIR VERSION DESKTOP_FILE_VALIDATE APPSTREAMCLI
set -u
cmake=$1
build=$2
version=$3
validate=$4
appstreamcli=$5

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d "${TMPDIR:-/tmp}/ovra-install-test.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
prefix=$work/prefix

if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: cmake --install failed" >&2
  exit 1
fi

# Every file expected, with its mode.
while read -r mode path; do
  if [ ! -f "$prefix/$path" ]; then
    fail "missing $path"
  elif [ "$(stat -c %a "$prefix/$path")" != "$mode" ]; then
    fail "$path has mode $(stat -c %a "$prefix/$path"), not $mode"
  fi
done <<'LIST'
755 bin/ovra
755 bin/ovra-refservice
644 share/ovra/publisher
644 share/applications/ovra.desktop
644 share/metainfo/app.ovra.ovra.metainfo.xml
644 share/icons/hicolor/scalable/apps/ovra.svg
644 share/icons/hicolor/48x48/apps/ovra.png
644 share/icons/hicolor/128x128/apps/ovra.png
644 share/icons/hicolor/256x256/apps/ovra.png
644 share/man/man1/ovra.1.gz
644 share/man/man1/ovra-refservice.1.gz
644 share/doc/ovra/copyright
644 share/doc/ovra/changelog.gz
644 share/doc/ovra/README.md
644 share/doc/ovra/library.png
LIST

# Nothing outside the program's own places (a package must not spill into others').
stray=$(cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | grep -v -E \
  '^(bin/ovra|bin/ovra-refservice|share/ovra/.+|share/applications/ovra\.desktop|share/metainfo/app\.ovra\.ovra\.metainfo\.xml|share/icons/hicolor/[^/]+/apps/ovra\.(png|svg)|share/man/man1/ovra(-refservice)?\.1\.gz|share/doc/ovra/[^/]+)$')
[ -z "$stray" ] || fail "files outside the program's places: $stray"
stray_dirs=$(cd "$prefix" && find . -type d ! -perm 755)
[ -z "$stray_dirs" ] || fail "folders without mode 755: $stray_dirs"

# Each PNG has the size its folder names (width and height from the IHDR chunk).
for size in 48 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/ovra.png
  [ -f "$png" ] || continue
  magic=$(od -An -tx1 -N8 "$png" | tr -d ' \n')
  [ "$magic" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
  dims=$(od -An -tu4 --endian=big -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //;s/ $//')
  [ "$dims" = "$size $size" ] || fail "$png is $dims pixels, not $size $size"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/ovra.svg" || fail "the scalable icon is not an SVG"

# The desktop entry: valid (hints are allowed, warnings and errors are not) and
# pointing at what is installed.
entry=$prefix/share/applications/ovra.desktop
if [ -f "$entry" ]; then
  if ! "$validate" "$entry" >"$work/validate.log" 2>&1; then
    fail "desktop-file-validate rejects the entry: $(cat "$work/validate.log")"
  elif grep -q -E ': (error|warning): ' "$work/validate.log"; then
    fail "desktop-file-validate warns: $(cat "$work/validate.log")"
  fi
  for line in 'Type=Application' 'Name=Ovra' 'Exec=ovra' 'Icon=ovra' 'Categories=Education;'; do
    grep -q -x -F "$line" "$entry" || fail "the desktop entry has no line $line"
  done
  [ "$(grep -c '^Comment=' "$entry")" = 1 ] || fail "the desktop entry needs one Comment line"
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  (PATH=$prefix/bin command -v "$exec_name" >/dev/null) || fail "Exec=$exec_name is not a program in $prefix/bin"
  icon_name=$(sed -n 's/^Icon=//p' "$entry")
  for size in scalable 48x48 128x128 256x256; do
    ls "$prefix/share/icons/hicolor/$size/apps/$icon_name".* >/dev/null 2>&1 ||
      fail "Icon=$icon_name has no $size picture in the hicolor theme"
  done
fi

# The AppStream metainfo: valid (no network: the screenshot's address is not fetched),
# launching the desktop entry installed beside it, with this version among its releases.
metainfo=$prefix/share/metainfo/app.ovra.ovra.metainfo.xml
if [ -f "$metainfo" ]; then
  if ! "$appstreamcli" validate --no-net "$metainfo" >"$work/metainfo.log" 2>&1; then
    fail "appstreamcli rejects the metainfo: $(cat "$work/metainfo.log")"
  fi
  launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
  [ -f "$prefix/share/applications/$launchable" ] || fail "the metainfo launches \"$launchable\", which is not installed"
  grep -q -F "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
  grep -q '<description>' "$metainfo" || fail "the metainfo has no description"
  grep -q '<screenshot ' "$metainfo" || fail "the metainfo has no screenshot"
fi

# The manual pages: intact archives, and every option of a program's usage text in its page.
check_manual() {
  program=$1
  page=$prefix/share/man/man1/$program.1.gz
  [ -f "$page" ] || return
  if ! gzip -t "$page" 2>/dev/null; then
    fail "$page is not a gzip file"
    return
  fi
  title=$(echo "$program" | tr a-z A-Z | sed 's/-/\\\\-/g')
  gzip -dc "$page" | grep -q "^\.TH $title 1" || fail "$page has no .TH $title 1 line"
  text=$(gzip -dc "$page" | sed 's/\\-/-/g')
  options=$("$prefix/bin/$program" --help | grep -o -E -- '--[a-z][a-z-]*' | sort -u)
  [ -n "$options" ] || fail "$program --help names no options"
  for option in $options; do
    echo "$text" | grep -q -F -- "$option" || fail "$program's option $option is not in packaging/man/$program.1"
  done
}
check_manual ovra
check_manual ovra-refservice
gzip -dc "$prefix/share/man/man1/ovra.1.gz" 2>/dev/null | grep -q -F '/usr/share/doc/ovra/README.md' ||
  fail "the manual page does not name the installed README"

# The version line, from the version set in CMake.
for program in ovra ovra-refservice; do
  line=$("$prefix/bin/$program" --version 2>&1)
  code=$?
  [ "$code" = 0 ] || fail "$program --version ends with code $code"
  case "$line" in
    "$program $version" | "$program $version (commit "*")") ;;
    *) fail "$program --version prints \"$line\", not \"$program $version\" and the commit" ;;
  esac
done

# The installed client runs headless from the prefix, away from the build and source
# folders, and reads its assets from the prefix's share/ovra; again after the prefix
# has moved, so the folder is found from the program, not built in.
run_client() {
  root=$1
  profile=$work/profile-$(basename "$root")
  (cd "$work" && "$root/bin/ovra" --headless --quit-after 1 --profile "$profile") >"$work/run.log" 2>&1
  code=$?
  [ "$code" = 0 ] || fail "the client installed in $root ended with code $code: $(cat "$work/run.log")"
  grep -q -F "Read-only assets: $root/share/ovra" "$profile/ovra.log" 2>/dev/null ||
    fail "the client installed in $root did not take its assets from $root/share/ovra: $(grep -F 'Read-only assets' "$profile/ovra.log" 2>/dev/null)"
  grep -q -F "OVRA client stopped (exit code 0)" "$profile/ovra.log" 2>/dev/null ||
    fail "the client installed in $root did not stop cleanly"
}
run_client "$prefix"
mv "$prefix" "$work/moved"
run_client "$work/moved"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed layout, desktop entry, manual pages, version and run from the prefix: all good"
