#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed programs as a user would, with
# HOME and the XDG folders in a temporary folder: the command line on a history, the workbench from
# start to exit (under a virtual X server; SIGTERM closes it as "Выход" does and the question
# "Сохранить рабочий стол?" is answered with Enter). The settings must land in the XDG folders, the
# scripts folder must be seeded, and nothing may be written beside the installed executables.
# Also validates the desktop entry and renders the manual page.
#   tests/install/install-test.sh BUILD_DIR SHARED_DATA_DIR
set -euo pipefail
build=$1
data=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$root/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
export HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data
mkdir -p "$HOME"
unset XDG_RUNTIME_DIR
before=$(cd "$prefix" && find . | sort)

cli=$prefix/bin/kestrelon-cli
"$cli" --version | grep -q "Версия 3.2, сборка 3\." || fail "kestrelon-cli --version"
info=$(cd "$root" && "$cli" info "$data/EURUSD_D.txt") || fail "kestrelon-cli info"
grep -q "EUR/USD" <<<"$info" || fail "kestrelon-cli info printed: $info"

if [ -x "$prefix/bin/kestrelon" ]; then
  "$prefix/bin/kestrelon" --version | grep -q "^kestrelon (Kestrelon) Версия 3.2" || fail "kestrelon --version"
  if command -v Xvfb >/dev/null && command -v xauth >/dev/null && command -v mcookie >/dev/null \
    && command -v xdotool >/dev/null; then
    # Start, then end the session; Enter answers the question with its default button (Yes).
    export LSAN_OPTIONS="suppressions=$(dirname "$(realpath "$0")")/lsan-system-libraries.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    # The X server picks a free display number itself (-displayfd) and writes it once it listens:
    # test runs starting X servers at the same moment can never be given the same display.
    cookie=$(mcookie)
    xauth -q -f "$root/server-auth" add :0 . "$cookie" # the server takes every cookie of its file
    Xvfb -displayfd 3 -nolisten tcp -auth "$root/server-auth" -screen 0 1280x1024x24 \
      3>"$root/display" 2>"$root/xvfb-errors" &
    xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true; rm -rf "$root"' EXIT
    for _ in $(seq 600); do
      [ -s "$root/display" ] && break
      kill -0 $xvfb 2>/dev/null || fail "the virtual X server did not start: $(cat "$root/xvfb-errors")"
      sleep 0.1
    done
    [ -s "$root/display" ] || fail "the virtual X server did not start within a minute: $(cat "$root/xvfb-errors")"
    display=:$(head -n 1 "$root/display")
    xauth -q -f "$root/auth" add "$display" . "$cookie"
    env -u QT_QPA_PLATFORM DISPLAY="$display" XAUTHORITY="$root/auth" bash -c '
      "$1" 2>"$2" & program=$!
      # Up once its window shows (a sanitizer build on a slow machine takes a while).
      for _ in $(seq 60); do
        xdotool search --onlyvisible --class kestrelon >/dev/null 2>&1 && break
        sleep 0.5
      done
      sleep 1
      kill -TERM $program
      for _ in $(seq 40); do
        kill -0 $program 2>/dev/null || break
        sleep 0.5
        xdotool key Return 2>/dev/null || true
      done
      if kill -0 $program 2>/dev/null; then kill -KILL $program; exit 1; fi
      wait $program' sh "$prefix/bin/kestrelon" "$root/workbench-errors" \
      || fail "the installed workbench did not end on SIGTERM: $(grep -v propagateSizeHints "$root/workbench-errors")" \
        "(X server on $display $(kill -0 $xvfb 2>/dev/null && echo running || echo gone): $(cat "$root/xvfb-errors"))"
    kill $xvfb 2>/dev/null || true
    wait $xvfb 2>/dev/null || true
    [ -s "$XDG_CONFIG_HOME/kestrelon/kestrelon.ini" ] || fail "no settings in $XDG_CONFIG_HOME/kestrelon"
    grep -q "^\[MainForm\]" "$XDG_CONFIG_HOME/kestrelon/kestrelon.ini" || fail "the settings lack [MainForm]"
  else
    # No virtual X server: the offscreen start, ended by force (no settings are written then).
    QT_QPA_PLATFORM=offscreen "$prefix/bin/kestrelon" 2>/dev/null & program=$!
    sleep 3
    kill -KILL $program 2>/dev/null || true
    wait $program 2>/dev/null || true
    [ -d "$XDG_CONFIG_HOME/kestrelon" ] || fail "no settings folder in $XDG_CONFIG_HOME"
  fi
  # The user guide beside the built workbench is installed with the data.
  for guide in "$build"/src/gui/*.html; do
    [ -e "$guide" ] || continue
    cmp -s "$guide" "$prefix/share/kestrelon/$(basename "$guide")" || fail "$(basename "$guide") not installed"
  done
  [ -s "$prefix/share/kestrelon/Interface.txt" ] || fail "Interface.txt not installed"
  for script in GBPUSD.pas Template.pas; do
    cmp -s "$prefix/share/kestrelon/Scripts/$script" "$XDG_DATA_HOME/kestrelon/Scripts/$script" \
      || fail "scripts folder not seeded with $script"
  done
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/kestrelon.desktop" || fail "desktop entry"
  fi
  # The 256 px icon: PNG signature, then width and height in the IHDR chunk.
  [ "$(od -An -tx1 -j16 -N8 "$prefix/share/icons/hicolor/256x256/apps/kestrelon.png" | tr -d ' ')" = 0000010000000100 ] \
    || fail "the PNG icon is not 256 x 256"
fi

after=$(cd "$prefix" && find . | sort)
[ "$before" = "$after" ] || fail "files written beside the installed program: $(diff <(echo "$before") <(echo "$after") | grep '^>' || true)"
[ ! -e "$HOME/.config" ] && [ ! -e "$HOME/.local" ] || fail "files in HOME instead of the XDG folders"

if command -v man >/dev/null; then
  page=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/kestrelon-cli.1" 2>"$root/man-warnings")
  [ ! -s "$root/man-warnings" ] || fail "man page warnings: $(cat "$root/man-warnings")"
  for command in $("$cli" help | sed -n 's/^  \([a-z][a-z-]*\)  .*/\1/p'); do
    grep -q "^       $command" <<<"$page" || fail "the man page lacks the command $command"
  done
fi
echo "installed, ran and left the prefix as it was"
