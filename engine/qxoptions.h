/* qxoptions.h - names of the engine's option records and of the fields of the structures that
 * the programs hand to the engine (included by qxengn32.h).
 *
 *   QXOR_  option records: the indexes of QX_GetOptionDesc, each named after the record's `set`
 *          word (reserved records have no name)
 *   QXTS_  fields of transfer_settings
 *   QXIF_  fields of info_filter
 */
#ifndef QXOPTIONS_H
#define QXOPTIONS_H

/* ---- Option records ------------------------------------------------------------------------ */
#define QXOR_OUT_VERSION            0  /* Version or variant of the output format */
#define QXOR_SAMPLE_SEED            2  /* Seed for sampling functions */
#define QXOR_READ_SAS_FORMATS       3  /* Read SAS value labels (formats) for SAS inputs */
#define QXOR_SAS_FORMATS_FILE       4  /* SAS formats file */
#define QXOR_WRITE_PROC_FORMAT      5  /* Write a Proc Format program */
#define QXOR_PROC_FORMAT_FILE       6  /* Proc Format program file name */
#define QXOR_USER_MISSING           7  /* User-missing values: all, first or none */
#define QXOR_DATE_FORMAT_RD         8  /* Date (reading pattern) */
#define QXOR_TIME_FORMAT_RD         9  /* Time (reading pattern) */
#define QXOR_DATETIME_FORMAT_RD    10  /* Date/Time (reading pattern) */
#define QXOR_SCAN_FORMAT_RD        11  /* Scan (pattern that recognises dates in text) */
#define QXOR_DATE_FORMAT_WR        12  /* Date (writing pattern) */
#define QXOR_TIME_FORMAT_WR        13  /* Time (writing pattern) */
#define QXOR_DATETIME_FORMAT_WR    14  /* Date/Time (writing pattern) */
#define QXOR_DELIMITER_RD          15  /* Delimiter (reading text) */
#define QXOR_VAR_NAMES_RD          16  /* Variable names (reading text) */
#define QXOR_MISSING_VALUE_RD      17  /* Numeric missing value (reading text) */
#define QXOR_QUOTE_CHAR_RD         18  /* String quote character (reading text) */
#define QXOR_MAX_LINES_RD          21  /* Max. lines to examine (reading text) */
#define QXOR_DECIMAL_POINT         22  /* Decimal point (reading text) */
#define QXOR_THOUSANDS_SEP         23  /* Thousands separator (reading text) */
#define QXOR_CENTURY_CHANGEOVER    24  /* Century changeover year */
#define QXOR_DELIMITER_WR          25  /* Delimiter (writing text) */
#define QXOR_QUOTE_CHAR_WR         26  /* String quote character (writing text) */
#define QXOR_MISSING_VALUE_WR      27  /* Numeric missing value (writing text) */
#define QXOR_VAR_NAMES_WR          28  /* Write variable names in first row */
#define QXOR_DROP_KEEP             29  /* Lifetime of keep/drop lists: 0 batch, 1 one copy, 2 until replaced */
#define QXOR_WKS_BLANK_ROWS        30  /* Blank rows (worksheets) */
#define QXOR_NEW_VAR_NAMES         31  /* Write new, numeric variable names (Vn) */
#define QXOR_WKS_NAMES_ROW         32  /* Field name row (worksheets) */
#define QXOR_WKS_RANGE             33  /* Data range (worksheets) */
#define QXOR_NO_FULL_PATHS         34  /* Do not write complete paths in generated programs */
#define QXOR_LINE_ENDINGS          38  /* Line endings (writing text) */
#define QXOR_ODBC_APPEND           42  /* Append to Access and ODBC tables */
#define QXOR_AUTO_OPTIMIZE         45  /* Automatically optimize target types */
#define QXOR_COMBINE_BLANKS        47  /* Combine adjacent blanks (reading text) */
#define QXOR_MESSAGE_LEVEL         48  /* Message level: errors, info or verbose */
#define QXOR_IGNORE_FMT_MISSING    49  /* Continue if the format file is not found */
#define QXOR_IGNORE_FMT_ERRORS     50  /* Continue if there is an error processing formats */
#define QXOR_MAP_MISS_EXTENDED     55  /* Map to extended (a-z) missing values */
#define QXOR_SAS_DATA_REP          56  /* SAS data representation */
#define QXOR_FORMATS_CATALOG       57  /* Catalog of a CPORT formats library */
#define QXOR_FORMATS_DATASET       58  /* Dataset of a CPORT or Transport formats library */
#define QXOR_R_FACTORS             59  /* Convert R and S-PLUS factors to labels or strings */
#define QXOR_JMP_VALUE_LABELS      61  /* Write value labels to JMP files */
#define QXOR_JMP_CUSTOM_LABELS     62  /* Use custom properties as variable labels (JMP) */
#define QXOR_PRESERVE_TAG_SETS     63  /* Preserve value label tags and sets */
#define QXOR_WKS_CONCAT_PAGES      64  /* Concatenate worksheet pages */
#define QXOR_WKS_MISSING_VALUE     65  /* Numeric missing value (worksheets) */
#define QXOR_PRESERVE_WIDTHS       66  /* Preserve input widths */
#define QXOR_MATLAB_DT_STRINGS     67  /* Write MATLAB DATE/TIME as strings */
#define QXOR_ENCODING_RD           68  /* Input character set */
#define QXOR_ENCODING_WR           69  /* Output character set */
#define QXOR_SKIP_ENCODING         70  /* Skip all character-set conversion */
#define QXOR_SKIP_NAME_ENCODING    79  /* Skip encoding of variable names */
#define QXOR_WKS_VAR_NAMES_WR      80  /* Write a fieldname row in worksheet output */
#define QXOR_FILE_ENCODING         81  /* Use the character set that an input file declares */
#define QXOR_WRITE_BOM             82  /* Write a byte-order mark in Unicode text output */
#define QXOR_PREFER_VARCHAR        83  /* Prefer (W)VARCHAR over (W)CHAR */
#define QXOR_TRANSLITERATE         84  /* Transliterate characters the output set lacks */
#define QXOR_R_V1_MISSING          85  /* Write Version One string missing (R) */
#define QXOR_ODBC_NULL_MISSING     86  /* Use NULL instead of empty strings for missing values */
#define QXOR_PREFER_DATETIME       87  /* Prefer datetime over smalldatetime (MS SQL, MySQL) */
#define QXOR_MAP_MISS_LABELS       88  /* Map using variable labels */
#define QXOR_STA_VLABEL_DESC       89  /* Add descriptions to value labels (/) for Statistica 7+ files */
#define QXOR_NAME_CASE_CI          90  /* Variable name case for case-insensitive programs */
#define QXOR_NAME_CASE_CS          91  /* Variable name case for case-sensitive programs */
#define QXOR_ON_ENC_ERROR          93  /* On encoding errors: stop or substitute */
#define QXOR_SUBST_CHAR            94  /* Substitution character */
#define QXOR_SUBST_LIMIT           95  /* Substitution limit */
#define QXOR_ODBC_SCAN_ROWS        96  /* Rows to read when scanning datetime variables */
#define QXOR_SKIP_LINES_RD         97  /* Lines to skip (reading text) */
#define QXOR_VAR_LABELS_RD         98  /* Read variable labels from second row (reading text) */
#define QXOR_RATS_START_DATE       99  /* RATS start date (dd/mm/yyyy) */
#define QXOR_RATS_DATE_VAR        100  /* RATS date variable */
#define QXOR_RATS_FREQ_START      101  /* RATS frequency with a start date */
#define QXOR_RATS_FREQUENCY       102  /* RATS frequency */
#define QXOR_RATS_DATE_SOURCE     103  /* RATS dates from: first, specified or none */
#define QXOR_DDI_AGENCY           104  /* DDI agency */
#define QXOR_WKS_VAR_LABELS_RD    105  /* Read variable labels from second row (worksheets) */
#define QXOR_PRESERVE_STR_WIDTH   106  /* Preserve string widths if possible */
#define QXOR_GRETL_LABEL_VAR      107  /* gretl label variable */
#define QXOR_GRETL_ROW_LABELS     108  /* gretl row labels: first, none or specified */
#define QXOR_WKS_VAR_LABELS_WR    109  /* Write variable labels to the second row (worksheets) */
#define QXOR_STATA_STRL_LIMIT     110  /* Stata strl threshold */
#define QXOR_NO_OPT_CHECK         111  /* Skip the engine's option check */
#define QXOR_PRESERVE_NUM_WIDTH   112  /* Preserve numeric widths if possible */
#define QXOR_ODBC_UNICODE_RD      113  /* Use the Unicode ODBC interface (reading) */
#define QXOR_ODBC_UNICODE_WR      114  /* Use the Unicode ODBC interface (writing) */
#define QXOR_ODBC_SESS_ENC_RD     115  /* ODBC session encoding (reading) */
#define QXOR_ODBC_SESS_ENC_WR     116  /* ODBC session encoding (writing) */

/* ---- transfer_settings fields -------------------------------------------------------------- */
#define QXTS_SAS_STYLE_V7       0   /* 0 lets QX_SetSasStyle apply to SAS V7-9 outputs */
#define QXTS_OUTPUT_VARIANT     1   /* output variant flag, set before each QX_SetTransferSettings */
#define QXTS_STATA_VERSION      2   /* Stata output version (unused: QXO_OUT_VERSION carries it) */
#define QXTS_DROP_KEEP_LIFETIME 3   /* lifetime of a drop/keep text, as QXTS_WHERE_LIFETIME */
#define QXTS_WHERE_LIFETIME     4   /* 0 kept while a wildcard batch runs, 2 kept until replaced,
                                       any other value released after each transfer */
#define QXTS_AUTO_OPTIMIZE      5   /* automatic optimisation on */

/* ---- info_filter fields -------------------------------------------------------------------- */
#define QXIF_CONTINUE_FORMAT_ERRORS 0  /* continue after format errors */
#define QXIF_CONTINUE_NO_CATALOG    1  /* continue without a format catalogue */
#define QXIF_CLASS_MASK             2  /* mask of the message classes wanted */

#endif
