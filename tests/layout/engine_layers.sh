#!/usr/bin/env bash
# The layers of the engine, which the compiler cannot see:
#   - engine/core and engine/api reach the formats only through the table of formats
#     (engine/core/format_registry.h): they include no header of engine/formats;
#   - the formats never see the engine's C interface: no file under engine/formats includes
#     engine/qxengn32.h (they have the named codes of qxcodes.h and qxoptions.h);
#   - an engine format code has one name, its QXF_ name in engine/qxcodes.h: no file under
#     engine/formats declares a code of its own (a macro, constant or enumerator whose name speaks
#     of a format or a code and whose value is a format code) or compares a format code with a
#     bare number (an identifier that names a format, such as format_code, out_format_ or code_,
#     on one side of == or !=, or the subject of a switch with a `case` of a bare format code).
# Run from the repository root; prints each offence as file:line: what, and fails when any is found.
set -uo pipefail

engine=engine
[ -f "$engine/qxcodes.h" ] || { echo "engine_layers.sh: run from the repository root" >&2; exit 2; }

# The numbers of the engine format codes, separated by blanks.
codes=$(sed -n 's/^#define[[:space:]]\{1,\}QXF_[A-Z0-9_]\{1,\}[[:space:]]\{1,\}\([0-9]\{1,\}\).*/\1/p' "$engine/qxcodes.h" | tr '\n' ' ')
[ -n "$codes" ] || { echo "engine_layers.sh: no QXF_ codes found in $engine/qxcodes.h" >&2; exit 2; }

offences=0
report() {
    [ -n "$1" ] || return 0
    printf '%s\n' "$1"
    offences=$((offences + $(printf '%s\n' "$1" | wc -l)))
}

# 1. The core and the C interface's wrappers include no format header.
report "$(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"engine/formats/' \
              "$engine/core" "$engine/api" | sed 's/$/: includes a header of engine\/formats (use the table of formats)/')"

# 2. The formats never see the C interface.
report "$(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"engine/qxengn32\.h"' \
              "$engine/formats" | sed 's/$/: includes engine\/qxengn32.h (drivers use qxcodes.h and qxoptions.h)/')"

# 3. No format code of a format's own.
find_own_codes() {
    awk -v codes="$codes" -v quote="'" '
    BEGIN {
        n = split(codes, list, " ")
        for (i = 1; i <= n; ++i) is_code[list[i]] = 1
        # An identifier that holds a format code: one that names a format, or a code of the
        # input or output, or a writer member code_ (plain `code` is left out: encodings and
        # characters have codes too).
        ident = "([A-Za-z0-9_]*(format|fmt|Format|FORMAT|Fmt)[A-Za-z0-9_]*|[A-Za-z_]*(in|out|input|output)_code_?|code_)(\\(\\))?"
        # The name of a constant that holds a format code: one that begins or ends with "format"
        # or "code" (kSpssFormat, kCodeHtml, FORMAT_STATA, STATA_FORMAT_CODE). Names that only
        # contain the words are left alone (kRecordProcFormatFile: SAS display formats), and so
        # are codes followed by a digit (kCode0, the portable character code of "0").
        fmt = "([Ff][Oo][Rr][Mm][Aa][Tt]|[Ff][Mm][Tt])"
        cod = "[Cc][Oo][Dd][Ee]"
        code_name = "^_*[Kk]?_?(" fmt "|" cod ")([A-Z_]|$)|(" fmt "|" cod ")_?$"
        char_literal = quote "([^" quote "\\\\]|\\\\.[0-9A-Fa-f]*)" quote
    }
    FNR == 1 { depth = 0; nswitch = 0; pending = 0; enum_depth = 0; enum_pending = 0; in_comment = 0 }
    {
        line = $0
        # Comments, character and string literals are no code.
        gsub(char_literal, "0", line)
        gsub(/"([^"\\]|\\.)*"/, "\"\"", line)
        if (in_comment) {
            if (index(line, "*/") == 0) next
            sub(/^.*\*\//, "", line)
            in_comment = 0
        }
        gsub(/\/\*([^*]|\*+[^*\/])*\*+\//, "", line)
        if (match(line, /\/\*/)) { line = substr(line, 1, RSTART - 1); in_comment = 1 }
        sub(/\/\/.*$/, "", line)

        where = FILENAME ":" FNR ": "
        opens = gsub(/\{/, "{", line); closes = gsub(/\}/, "}", line)
        # A macro, constant or enumerator of its own holding a format code.
        if (match(line, /^[[:space:]]*#[[:space:]]*define[[:space:]]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]+\(?[0-9]+\)?[[:space:]]*$/)) {
            item = line; sub(/^[[:space:]]*#[[:space:]]*define[[:space:]]+/, "", item)
            name = item; sub(/[[:space:]].*$/, "", name)
            value = item; sub(/^[A-Za-z0-9_]+[[:space:](]+/, "", value); sub(/[^0-9].*$/, "", value)
            if (name ~ code_name && (value in is_code)) print where "macro " name " holds format code " value " (use its QXF_ name)"
        }
        if (line ~ /(^|[^A-Za-z0-9_])enum([^A-Za-z0-9_]|$)/) enum_pending = 1
        if (enum_pending && opens > 0) { enum_depth = depth + 1; enum_pending = 0 }
        constant = line ~ /(^|[^A-Za-z0-9_])(constexpr|const)[^A-Za-z0-9_]/ || (enum_depth > 0 && (depth >= enum_depth || opens > 0))
        rest = line
        while (constant && match(rest, /[A-Za-z_][A-Za-z0-9_]*[[:space:]]*=[[:space:]]*[0-9]+[[:space:]]*([,;}]|$)/)) {
            item = substr(rest, RSTART, RLENGTH)
            rest = substr(rest, RSTART + RLENGTH)
            name = item; sub(/[[:space:]]*=.*/, "", name)
            value = item; sub(/^[^=]*=[[:space:]]*/, "", value); sub(/[^0-9].*$/, "", value)
            if (name ~ code_name && (value in is_code))
                print where "constant " name " holds format code " value " (use its QXF_ name)"
        }
        # A bare number compared with an identifier that holds a format code.
        rest = line
        while (match(rest, "(^|[^A-Za-z0-9_])" ident "[[:space:]]*[!=]=[[:space:]]*[0-9]+([^0-9.xXeE]|$)")) {
            item = substr(rest, RSTART, RLENGTH)
            rest = substr(rest, RSTART + RLENGTH - 1)
            value = item; sub(/^.*[!=]=[[:space:]]*/, "", value); sub(/[^0-9].*$/, "", value)
            if (value in is_code) print where "compares a format code with the bare number " value " (use its QXF_ name)"
        }
        rest = line
        while (match(rest, "(^|[^A-Za-z0-9_.>])[0-9]+[[:space:]]*[!=]=[[:space:]]*([A-Za-z_][A-Za-z0-9_]*(->|\\.))*" ident "([^A-Za-z0-9_(]|$)")) {
            item = substr(rest, RSTART, RLENGTH)
            rest = substr(rest, RSTART + RLENGTH - 1)
            value = item; sub(/^[^0-9]*/, "", value); sub(/[^0-9].*$/, "", value)
            if (value in is_code) print where "compares a format code with the bare number " value " (use its QXF_ name)"
        }
        # case labels of a switch on a format code.
        if (match(line, "switch[[:space:]]*\\([[:space:]]*([A-Za-z_][A-Za-z0-9_]*(->|\\.))*" ident "[[:space:]]*\\)"))
            pending = 1
        if (pending && opens > 0) { ++nswitch; switch_depth[nswitch] = depth + 1; pending = 0 }
        if (nswitch > 0) {
            rest = line
            while (match(rest, /case[[:space:]]+[0-9]+[[:space:]]*:/)) {
                item = substr(rest, RSTART, RLENGTH)
                rest = substr(rest, RSTART + RLENGTH)
                value = item; sub(/^case[[:space:]]+/, "", value); sub(/[^0-9].*$/, "", value)
                if (value in is_code) print where "a switch on a format code has the bare case " value " (use its QXF_ name)"
            }
        }
        depth += opens - closes
        while (nswitch > 0 && depth < switch_depth[nswitch]) --nswitch
        if (enum_depth > 0 && depth < enum_depth) enum_depth = 0
    }' "$@"
}
mapfile -t format_files < <(find "$engine/formats" -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort)
if [ "${#format_files[@]}" -gt 0 ]; then
    report "$(find_own_codes "${format_files[@]}")"
fi

if [ "$offences" -gt 0 ]; then
    echo "engine_layers.sh: $offences offence(s) against the engine's layers" >&2
    exit 1
fi
echo "engine_layers.sh: the engine's layers hold"
