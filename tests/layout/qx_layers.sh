#!/usr/bin/env bash
# qx's language part (qx/language: the statement reader and loop, command files, macros, the
# command tables, messages, the log) is the ground the rest of qx stands on: it includes no
# header of the transfers (qx/transfers) or of the other commands (qx/commands). Their handlers
# reach the tables through qx/language/command_handlers.h instead. Run from the repository root;
# prints each offending include and fails.
set -u
status=0
while IFS= read -r -d '' file; do
    while IFS= read -r hit; do
        echo "$file:$hit: the language part includes a higher part of qx"
        status=1
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]qx/(transfers|commands)/' "$file" | cut -d: -f1,2)
done < <(find qx/language -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
[ -d qx/language ] || { echo "qx/language not found: run from the repository root"; exit 1; }
exit $status
