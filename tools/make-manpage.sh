#!/usr/bin/env bash
# Writes the manual page of kestrelon-cli from the program's own help: the command list of
# `kestrelon-cli help` and each command's `kestrelon-cli COMMAND --help`, so the page lists exactly
# the commands and options the built program has.
#   tools/make-manpage.sh path/to/kestrelon-cli OUT.1
set -euo pipefail
cli=$1
out=$2
export LC_ALL=C.UTF-8

# roff text: backslashes, hyphens (so options print and search as ASCII "-") and a leading dot.
roff() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\([.']\)/\\\\\&\1/"; }

version=$("$cli" --version)
commands=$("$cli" help | sed -n 's/^  \([a-z][a-z-]*\)  .*/\1/p')
[ -n "$commands" ] || { echo "make-manpage: no commands from $cli help" >&2; exit 1; }

{
  echo '.TH KESTRELON\-CLI 1 "" "'"$(echo "$version" | sed 's/.*(Kestrelon) //' | roff)"'" "Kestrelon"'
  echo '.SH NAME'
  echo 'kestrelon\-cli \- the Kestrelon trading\-system workbench without windows'
  echo '.SH SYNOPSIS'
  "$cli" help | sed -n 's/^usage: //p; s/^       \(kestrelon-cli\)/\1/p' | roff | sed 's/^/.br\n/' | sed '1d'
  echo '.SH DESCRIPTION'
  echo 'Runs the core of the Kestrelon workbench without windows: it loads candle histories, runs'
  echo 'trading systems (scripts in PascalScript, C++Script, JScript or BasicScript) candle by candle'
  echo 'on the simulated dealer, optimises their external parameters and prints the program'"'"'s own'
  echo 'texts.'
  echo 'Errors go to standard error.'
  echo 'Every command takes'
  echo '.B \-\-time\-limit'
  echo '.I SECONDS'
  echo '(it then stops as on Ctrl+C) and'
  echo '.B \-\-help'
  echo '(its usage and options);'
  echo '.B \-\-json'
  echo 'where a command offers it prints one JSON object.'
  echo '.SH COMMANDS'
  for command in $commands; do
    help=$("$cli" "$command" --help)
    echo '.TP'
    echo "\\fB$(echo "$command" | roff)\\fR"
    # The summary: the first line after the usage lines. (sed stops reading there, so the text is
    # given as a here-string: a writer into a pipe would die of SIGPIPE now and then.)
    sed -n '/^usage: \|^       kestrelon-cli/!{p;q}' <<<"$help" | roff
    echo '.RS'
    echo '.PP'
    echo "$help" | sed -n 's/^usage: //p; s/^       \(kestrelon-cli\)/\1/p' | roff | sed 's/^/.br\n/' | sed '1d'
    # The options with their descriptions, from the help's "options:" list ("  OPTION [VALUE]  what
    # it does"); --time-limit and --help, which every command takes, are told once above.
    options=$(echo "$help" | sed -n '/^options:$/,$p' | sed -n 's/^  //p' \
              | grep -v -e '^--time-limit ' -e '^-h, --help ' || true)
    if [ -n "$options" ]; then
      echo '.PP'
      echo 'Options:'
      echo "$options" | sed -E 's/^(([^ ]| [^ ])*)  +/\1\t/' | while IFS=$'\t' read -r option text; do
        name=${option%% *}
        value=${option#"$name"}
        echo '.TP'
        if [ -n "$value" ]; then
          echo "\\fB$(echo "$name" | roff)\\fR\\fI$(echo "$value" | roff)\\fR"
        else
          echo "\\fB$(echo "$name" | roff)\\fR"
        fi
        echo "$text" | roff
      done
    fi
    echo '.RE'
  done
  echo '.SH EXIT STATUS'
  echo '.TP'
  echo '.B 0'
  echo 'success'
  echo '.TP'
  echo '.B 1'
  echo 'a failure reported to the user (a history, trading system or file that cannot be used)'
  echo '.TP'
  echo '.B 2'
  echo 'a usage error'
  echo '.TP'
  echo '.B 130'
  echo 'stopped by Ctrl+C, SIGTERM or \-\-time\-limit after printing what the command had'
  echo '.SH VERSION'
  echo "$version" | roff
} > "$out.tmp"
mv "$out.tmp" "$out"
