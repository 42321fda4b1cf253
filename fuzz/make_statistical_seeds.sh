#!/usr/bin/env bash
# Makes the seed corpora of the SAS, transport, SPSS and portable fuzz targets with Debian tools:
# pspp writes .sav, .zsav and .por files; a small program against the readstat library writes
# .sas7bdat, .xpt, .sav, .por and .sas7bcat catalogues (no command-line tool writes one; the
# library writes the numeric sets of a catalogue only). Each file holds a few records: numbers,
# strings, dates, missing values and value labels.
#   fuzz/make_statistical_seeds.sh      rewrites fuzz/corpus/{sas7bdat,xport,sav,por,sas7bcat}/
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
corpus=$root/fuzz/corpus
work=$(mktemp -d /tmp/qx-seeds-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$corpus"/{sas7bdat,xport,sav,por,sas7bcat}

# pspp: value labels, user-missing values (discrete and a range), a date and a long string.
cat > "$work/seed.sps" <<'SPS'
DATA LIST LIST /id (F4.0) score (F8.2) q1 (F1.0) born (DATE11) city (A12).
BEGIN DATA
1 3.5 1 01-JAN-1960 Oslo
2 -1.25 2 29-FEB-2000 Bergen
3 . 9 15-OCT-1582 ""
4 1e10 8 31-DEC-1999 Trondheim
END DATA.
VARIABLE LABELS score 'Test score' q1 'Agree?'.
VALUE LABELS q1 1 'No' 2 'Yes' 9 'Refused' /city 'Oslo' 'Capital'.
MISSING VALUES q1 (8, 9) score (LO THRU -1).
STRING note (A300).
COMPUTE note = CONCAT(city, ' is a city with a note longer than the short-string limit').
SAVE OUTFILE='SAV' /UNCOMPRESSED.
SAVE OUTFILE='CSAV' /COMPRESSED.
SAVE OUTFILE='ZSAV' /ZCOMPRESSED.
EXPORT OUTFILE='POR'.
SPS
sed -i -e "s|'SAV'|'$work/pspp.sav'|" -e "s|'CSAV'|'$work/pspp-compressed.sav'|" \
       -e "s|'ZSAV'|'$work/pspp.zsav'|" -e "s|'POR'|'$work/pspp.por'|" "$work/seed.sps"
pspp -O format=txt -o /dev/null "$work/seed.sps" >/dev/null
cp "$work/pspp.sav" "$work/pspp-compressed.sav" "$work/pspp.zsav" "$corpus/sav/"
cp "$work/pspp.por" "$corpus/por/"

# readstat's writers.
cat > "$work/seeds.c" <<'C'
#include <readstat.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static ssize_t out(const void *data, size_t len, void *ctx) {
    return fwrite(data, 1, len, (FILE *)ctx) == len ? (ssize_t)len : -1;
}

static void check(readstat_error_t rc, const char *what) {
    if (rc != READSTAT_OK) {
        fprintf(stderr, "%s: %s\n", what, readstat_error_message(rc));
        exit(1);
    }
}

enum kind { SAS7BDAT, XPORT5, XPORT8, SAV, POR, SAS7BCAT };

static void write_file(const char *path, enum kind kind, int compress, const char *table) {
    FILE *f = fopen(path, "wb");
    if (!f) exit(1);
    readstat_writer_t *w = readstat_writer_init();
    readstat_set_data_writer(w, out);
    readstat_writer_set_file_label(w, "Seed");
    if (kind == XPORT5) readstat_writer_set_file_format_version(w, 5);
    if (kind == XPORT8) readstat_writer_set_file_format_version(w, 8);
    if (compress) readstat_writer_set_compression(w, READSTAT_COMPRESS_ROWS);
    if (table) readstat_writer_set_table_name(w, table);
    int sas = kind == SAS7BDAT || kind == XPORT5 || kind == XPORT8 || kind == SAS7BCAT;
    readstat_label_set_t *agree = readstat_add_label_set(w, READSTAT_TYPE_DOUBLE, sas || kind == POR ? "AGREE" : "agree");
    readstat_label_double_value(agree, 1, "No");
    readstat_label_double_value(agree, 2, "Yes");
    readstat_label_double_value(agree, 3.5, "Half");
    if (sas) readstat_label_tagged_value(agree, 'A', "Refused");
    readstat_label_set_t *cities = readstat_add_label_set(w, READSTAT_TYPE_STRING, sas ? "$CITY" : kind == POR ? "CITY" : "city");
    readstat_label_string_value(cities, "Oslo", "Capital");
    if (kind == SAS7BCAT) {
        check(readstat_begin_writing_sas7bcat(w, f), "catalogue");
        check(readstat_end_writing(w), "end");
        readstat_writer_free(w);
        fclose(f);
        return;
    }
    int upper = kind == POR;  /* portable files hold upper-case names */
    readstat_variable_t *id = readstat_add_variable(w, upper ? "ID" : "id", READSTAT_TYPE_DOUBLE, 0);
    readstat_variable_t *q1 = readstat_add_variable(w, upper ? "Q1" : "q1", READSTAT_TYPE_DOUBLE, 0);
    readstat_variable_t *born = readstat_add_variable(w, upper ? "BORN" : "born", READSTAT_TYPE_DOUBLE, 0);
    readstat_variable_t *city = readstat_add_variable(w, upper ? "CITY" : "city", READSTAT_TYPE_STRING, 12);
    readstat_variable_set_label(q1, "Agree?");
    readstat_variable_set_label_set(q1, agree);
    readstat_variable_set_label_set(city, cities);
    readstat_variable_set_format(born, sas ? "DATE9" : "DATE11");
    if (kind == SAV || kind == POR) {
        readstat_variable_add_missing_double_value(q1, 9);
        readstat_variable_add_missing_double_range(id, -99, -90);
    }
    readstat_error_t rc = READSTAT_OK;
    switch (kind) {
        case SAS7BDAT: rc = readstat_begin_writing_sas7bdat(w, f, 4); break;
        case XPORT5: case XPORT8: rc = readstat_begin_writing_xport(w, f, 4); break;
        case SAV: rc = readstat_begin_writing_sav(w, f, 4); break;
        case POR: rc = readstat_begin_writing_por(w, f, 4); break;
        default: break;
    }
    check(rc, path);
    static const char *const names[] = {"Oslo", "Bergen", "", "Trondheim"};
    for (int r = 0; r < 4; ++r) {
        check(readstat_begin_row(w), path);
        readstat_insert_double_value(w, id, r + 1);
        if (r == 2 && sas) readstat_insert_tagged_missing_value(w, q1, 'A');
        else if (r == 2) readstat_insert_missing_value(w, q1);
        else readstat_insert_double_value(w, q1, 1 + r % 2);
        if (r == 3) readstat_insert_missing_value(w, born);
        else readstat_insert_double_value(w, born, sas ? 14610.0 * r : 12219379200.0 + 86400.0 * 365 * r);
        readstat_insert_string_value(w, city, names[r]);
        check(readstat_end_row(w), "row end");
    }
    check(readstat_end_writing(w), "end");
    readstat_writer_free(w);
    fclose(f);
}

/* A catalogue with a long set name and labels enough to need more than one page. */
static void write_long_catalogue(const char *path) {
    FILE *f = fopen(path, "wb");
    if (!f) exit(1);
    readstat_writer_t *w = readstat_writer_init();
    readstat_set_data_writer(w, out);
    readstat_label_set_t *set = readstat_add_label_set(w, READSTAT_TYPE_DOUBLE, "LIKERTSCALEFIVE");
    char label[120];
    for (int i = 0; i < 60; ++i) {
        snprintf(label, sizeof label, "Answer %d, a label long enough to fill the catalogue's blocks quickly", i);
        readstat_label_double_value(set, i * 1.5, label);
    }
    readstat_label_tagged_value(set, 'Z', "Not asked");
    readstat_label_set_t *yes = readstat_add_label_set(w, READSTAT_TYPE_DOUBLE, "YN");
    readstat_label_double_value(yes, 0, "No");
    readstat_label_double_value(yes, 1, "Yes");
    check(readstat_begin_writing_sas7bcat(w, f), path);
    check(readstat_end_writing(w), path);
    readstat_writer_free(w);
    fclose(f);
}

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    char path[4096];
#define AT(name) (snprintf(path, sizeof path, "%s/%s", argv[1], name), path)
    write_file(AT("sas7bdat/readstat.sas7bdat"), SAS7BDAT, 0, NULL);
    write_file(AT("sas7bdat/readstat-rle.sas7bdat"), SAS7BDAT, 1, NULL);
    write_file(AT("xport/readstat-v5.xpt"), XPORT5, 0, "FIRST");
    write_file(AT("xport/readstat-v8.xpt"), XPORT8, 0, "FIRST");
    write_file(AT("xport-second-v5.xpt"), XPORT5, 0, "SECOND");
    write_file(AT("sav/readstat.sav"), SAV, 0, NULL);
    write_file(AT("por/readstat.por"), POR, 0, NULL);
    write_file(AT("sas7bcat/readstat.sas7bcat"), SAS7BCAT, 0, NULL);
    write_long_catalogue(AT("sas7bcat/readstat-long.sas7bcat"));
    return 0;
}
C
gcc -O1 -o "$work/seeds" "$work/seeds.c" -lreadstat
mkdir -p "$work/out"/{sas7bdat,xport,sav,por,sas7bcat}
"$work/seeds" "$work/out"
cp "$work/out/sas7bdat/"* "$corpus/sas7bdat/"
cp "$work/out/xport/"* "$corpus/xport/"
cp "$work/out/sav/"* "$corpus/sav/"
cp "$work/out/por/"* "$corpus/por/"
cp "$work/out/sas7bcat/"* "$corpus/sas7bcat/"
# A transport library of two members: the second file's members follow the first file's
# (everything after its 3 library header records of 80 bytes).
{ cat "$work/out/xport/readstat-v5.xpt"; tail -c +241 "$work/out/xport-second-v5.xpt"; } > "$corpus/xport/two-members-v5.xpt"
ls -l "$corpus"/{sas7bdat,xport,sav,por,sas7bcat}
