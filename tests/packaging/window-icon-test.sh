#!/bin/sh
# Installs the build into a temporary prefix, starts the installed client with a window
# on a private Xvfb and checks that the window carries the installed 256x256 icon as
# _NET_WM_ICON (what task switchers and title bars show).
# Usage: window-icon-test.sh CMAKE BUILD_DIR
set -u
cmake=$1
build=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/ovra-icon-test.XXXXXX") || exit 1
xvfb_pid=""
client_pid=""
cleanup() {
  [ -n "$client_pid" ] && kill "$client_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

if ! "$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  echo "FAIL: cmake --install failed" >&2
  exit 1
fi

# Xvfb picks a free display and writes its number to the pipe.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
read -r number <"$work/display"
[ -n "$number" ] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$number
export DISPLAY
# The server answers once its socket takes connections.
tries=0
until xwininfo -root >/dev/null 2>&1; do
  tries=$((tries + 1))
  if [ $tries -ge 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "FAIL: Xvfb on $DISPLAY does not answer" >&2
    exit 1
  fi
  sleep 0.1
done

SDL_AUDIODRIVER=dummy "$work/prefix/bin/ovra" --profile "$work/profile" --quit-after 30 >"$work/run.log" 2>&1 &
client_pid=$!

window=""
tries=0
while [ -z "$window" ] && [ $tries -lt 200 ]; do
  window=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "Ovra".*/\1/p' | head -n 1)
  [ -n "$window" ] && break
  kill -0 "$client_pid" 2>/dev/null || break
  tries=$((tries + 1))
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "FAIL: the installed client opened no window named Ovra: $(cat "$work/run.log")" >&2
  exit 1
fi

# The first two numbers of the property are the icon's width and height.
icon=""
tries=0
while [ $tries -lt 50 ]; do
  icon=$(xprop -id "$window" -len 8 _NET_WM_ICON 2>/dev/null)
  case "$icon" in *"256 x 256"* | *"= 256, 256"*) break ;; esac
  tries=$((tries + 1))
  sleep 0.1
done
case "$icon" in
  *"256 x 256"* | *"= 256, 256"*) echo "the installed client's window carries the 256x256 icon" ;;
  *) echo "FAIL: the window's _NET_WM_ICON is \"$icon\", not the 256x256 icon" >&2; exit 1 ;;
esac
