#!/bin/sh
# Runs a command in a terminal window: wzterm.sh <program> [argument...]
# The program and its arguments are handed on as they came, one word each:
# nothing here joins them into a line for a shell or evaluates them.
# The terminal is the first found of $WZ_TERMINAL (a program that takes
# "-e program argument..."), x-terminal-emulator, xterm, konsole and
# gnome-terminal; the window stays until the user presses Return.
if [ $# -eq 0 ]; then
    echo "wzterm.sh: no command given" >&2
    exit 2
fi

# Inside the terminal: run the command, then wait for Return so that its
# last output can be read. "$@" keeps every argument a word of its own.
if [ "${WZTERM_INSIDE:-}" = 1 ]; then
    "$@"
    status=$?
    printf '\n[%s] Press Return to close this window.' "$status"
    read -r _
    exit "$status"
fi

self=$0
export WZTERM_INSIDE=1
for terminal in "${WZ_TERMINAL:-}" x-terminal-emulator xterm konsole; do
    [ -n "$terminal" ] || continue
    if command -v "$terminal" >/dev/null 2>&1; then
        exec "$terminal" -e "$self" "$@"
    fi
done
if command -v gnome-terminal >/dev/null 2>&1; then
    exec gnome-terminal --wait -- "$self" "$@"
fi
echo "wzterm.sh: no terminal program found" >&2
exit 127
