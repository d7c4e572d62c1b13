#!/bin/sh
# SPDX-FileCopyrightText: 2026 The VEXO installer team
# SPDX-License-Identifier: MIT
# man_page.sh HELP2MAN PROGRAM SUMMARY EXTRA OUTPUT
# Writes PROGRAM's man page, gzip-compressed, to OUTPUT: help2man's page from its
# --help and --version, the sections of the help2man include file EXTRA, and, for a
# program with subcommands (a "Subcommands:" list in its --help, as CLI11 prints
# it), a COMMANDS section with each subcommand's own --help (help_to_roff.awk).
set -eu
here=$(dirname "$0")
help2man=$1 program=$2 summary=$3 extra=$4 output=$5
# Run by name from PATH, so that the usage lines name it as a user types it.
name=$(basename "$program")
PATH=$(dirname "$program"):$PATH
commands=$output.commands.h2m
trap 'rm -f "$commands" "$output.tmp"' EXIT
set --   # the includes, from here on: the commands first, so that their section
         # comes right after the options

subcommands=$("$name" --help | awk '/^Subcommands:/ { on = 1; next } /^[^ ]/ { on = 0 } on && /^  [^ ]/ { print $1 }')
if [ -n "$subcommands" ]; then
    echo "[COMMANDS]" > "$commands"
    set -- "--include=$commands"
    for sub in $subcommands; do
        "$name" "$sub" --help | awk -f "$here/help_to_roff.awk" >> "$commands"
    done
fi

"$help2man" --no-info --name="$summary" "$@" "--include=$extra" --output="$output.tmp" "$program"
# help2man breaks the COPYRIGHT section's lines only before "Copyright" and "This is
# free software"; the licence line would run on after the copyright, so it gets its own.
sed -i '/^\.SH COPYRIGHT$/,/^\.SH/ s/^License/.br\
License/' "$output.tmp"
gzip -9n < "$output.tmp" > "$output"
