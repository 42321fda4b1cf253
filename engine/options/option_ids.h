// The engine's names of the option records it reads: the records of qxoptions.h (QXOR_*), which
// alone gives their numbers, under the names the engine's sources use. The comments give each
// record's `set` word; reserved records (nothing reads them) have no name.
#pragma once

#include "engine/qxcodes.h"
#include "engine/qxoptions.h"

namespace qxe {

enum OptionId : int {
    kOptOutVersion = QXOR_OUT_VERSION,                  // out-version
    kOptSampleSeed = QXOR_SAMPLE_SEED,                  // sample-seed
    kOptReadSasFormats = QXOR_READ_SAS_FORMATS,         // read-sas-formats
    kOptSasFormatsFile = QXOR_SAS_FORMATS_FILE,         // sas-formats-file
    kOptWriteProcFormat = QXOR_WRITE_PROC_FORMAT,       // write-proc-format
    kOptProcFormatFile = QXOR_PROC_FORMAT_FILE,         // proc-format-file
    kOptUserMissing = QXOR_USER_MISSING,                // user-missing
    kOptReadDateFormat = QXOR_DATE_FORMAT_RD,           // date-format-rd
    kOptReadTimeFormat = QXOR_TIME_FORMAT_RD,           // time-format-rd
    kOptReadDatetimeFormat = QXOR_DATETIME_FORMAT_RD,   // datetime-format-rd
    kOptReadScanFormat = QXOR_SCAN_FORMAT_RD,           // scan-format-rd
    kOptWriteDateFormat = QXOR_DATE_FORMAT_WR,          // date-format-wr
    kOptWriteTimeFormat = QXOR_TIME_FORMAT_WR,          // time-format-wr
    kOptWriteDatetimeFormat = QXOR_DATETIME_FORMAT_WR,  // datetime-format-wr
    kOptReadDelimiter = QXOR_DELIMITER_RD,              // delimiter-rd
    kOptReadVarNames = QXOR_VAR_NAMES_RD,               // var-names-rd
    kOptReadMissingValue = QXOR_MISSING_VALUE_RD,       // missing-value-rd
    kOptReadQuoteChar = QXOR_QUOTE_CHAR_RD,             // quote-char-rd
    kOptReadMaxLines = QXOR_MAX_LINES_RD,               // max-lines-rd
    kOptDecimalPoint = QXOR_DECIMAL_POINT,              // decimal-point
    kOptThousandsSep = QXOR_THOUSANDS_SEP,              // thousands-sep
    kOptCenturyChangeover = QXOR_CENTURY_CHANGEOVER,    // century-changeover
    kOptWriteDelimiter = QXOR_DELIMITER_WR,             // delimiter-wr
    kOptWriteQuoteChar = QXOR_QUOTE_CHAR_WR,            // quote-char-wr
    kOptWriteMissingValue = QXOR_MISSING_VALUE_WR,      // missing-value-wr
    kOptWriteVarNames = QXOR_VAR_NAMES_WR,              // var-names-wr
    kOptDropKeep = QXOR_DROP_KEEP,                      // drop-keep
    kOptWksBlankRows = QXOR_WKS_BLANK_ROWS,             // wks-blank-rows
    kOptNewVarNames = QXOR_NEW_VAR_NAMES,               // new-var-names
    kOptWksNamesRow = QXOR_WKS_NAMES_ROW,               // wks-names-row
    kOptWksRange = QXOR_WKS_RANGE,                      // wks-range
    kOptNoFullPaths = QXOR_NO_FULL_PATHS,               // no-full-paths
    kOptLineEndings = QXOR_LINE_ENDINGS,                // line-endings
    kOptOdbcAppend = QXOR_ODBC_APPEND,                  // odbc-append
    kOptAutoOptimize = QXOR_AUTO_OPTIMIZE,              // auto-optimize
    kOptCombineBlanks = QXOR_COMBINE_BLANKS,            // combine-blanks
    kOptMessageLevel = QXOR_MESSAGE_LEVEL,              // message-level
    kOptIgnoreFmtMissing = QXOR_IGNORE_FMT_MISSING,     // ignore-fmt-missing
    kOptIgnoreFmtErrors = QXOR_IGNORE_FMT_ERRORS,       // ignore-fmt-errors
    kOptMapMissExtended = QXOR_MAP_MISS_EXTENDED,       // map-miss-extended
    kOptSasDataRep = QXOR_SAS_DATA_REP,                 // sas-data-rep
    kOptFormatsCatalog = QXOR_FORMATS_CATALOG,          // formats-catalog
    kOptFormatsDataset = QXOR_FORMATS_DATASET,          // formats-dataset
    kOptRFactors = QXOR_R_FACTORS,                      // r-factors
    kOptJmpValueLabels = QXOR_JMP_VALUE_LABELS,         // jmp-value-labels
    kOptJmpCustomLabels = QXOR_JMP_CUSTOM_LABELS,       // jmp-custom-labels
    kOptPreserveTagSets = QXOR_PRESERVE_TAG_SETS,       // preserve-tag-sets
    kOptWksConcatPages = QXOR_WKS_CONCAT_PAGES,         // wks-concat-pages
    kOptWksMissingValue = QXOR_WKS_MISSING_VALUE,       // wks-missing-value
    kOptPreserveWidths = QXOR_PRESERVE_WIDTHS,          // preserve-widths
    kOptMatlabDtStrings = QXOR_MATLAB_DT_STRINGS,       // matlab-dt-strings
    kOptReadEncoding = QXOR_ENCODING_RD,                // encoding-rd
    kOptWriteEncoding = QXOR_ENCODING_WR,               // encoding-wr
    kOptSkipEncoding = QXOR_SKIP_ENCODING,              // skip-encoding
    kOptSkipNameEncoding = QXOR_SKIP_NAME_ENCODING,     // skip-name-encoding
    kOptWksWriteVarNames = QXOR_WKS_VAR_NAMES_WR,       // wks-var-names-wr
    kOptFileEncoding = QXOR_FILE_ENCODING,              // file-encoding
    kOptWriteBom = QXOR_WRITE_BOM,                      // write-bom
    kOptPreferVarchar = QXOR_PREFER_VARCHAR,            // prefer-varchar
    kOptTransliterate = QXOR_TRANSLITERATE,             // transliterate
    kOptRV1Missing = QXOR_R_V1_MISSING,                 // r-v1-missing
    kOptOdbcNullMissing = QXOR_ODBC_NULL_MISSING,       // odbc-null-missing
    kOptPreferDatetime = QXOR_PREFER_DATETIME,          // prefer-datetime
    kOptMapMissLabels = QXOR_MAP_MISS_LABELS,           // map-miss-labels
    kOptStaVlabelDesc = QXOR_STA_VLABEL_DESC,           // sta-vlabel-desc
    kOptNameCaseCi = QXOR_NAME_CASE_CI,                 // name-case-ci
    kOptNameCaseCs = QXOR_NAME_CASE_CS,                 // name-case-cs
    kOptOnEncError = QXOR_ON_ENC_ERROR,                 // on-enc-error
    kOptSubstChar = QXOR_SUBST_CHAR,                    // subst-char
    kOptSubstLimit = QXOR_SUBST_LIMIT,                  // subst-limit
    kOptOdbcScanRows = QXOR_ODBC_SCAN_ROWS,             // odbc-scan-rows
    kOptReadSkipLines = QXOR_SKIP_LINES_RD,             // skip-lines-rd
    kOptReadVarLabels = QXOR_VAR_LABELS_RD,             // var-labels-rd
    kOptRatsStartDate = QXOR_RATS_START_DATE,           // rats-start-date
    kOptRatsDateVar = QXOR_RATS_DATE_VAR,               // rats-date-var
    kOptRatsFreqStart = QXOR_RATS_FREQ_START,           // rats-freq-start
    kOptRatsFrequency = QXOR_RATS_FREQUENCY,            // rats-frequency
    kOptRatsDateSource = QXOR_RATS_DATE_SOURCE,         // rats-date-source
    kOptDdiAgency = QXOR_DDI_AGENCY,                    // ddi-agency
    kOptWksReadVarLabels = QXOR_WKS_VAR_LABELS_RD,      // wks-var-labels-rd
    kOptPreserveStrWidth = QXOR_PRESERVE_STR_WIDTH,     // preserve-str-width
    kOptGretlLabelVar = QXOR_GRETL_LABEL_VAR,           // gretl-label-var
    kOptGretlRowLabels = QXOR_GRETL_ROW_LABELS,         // gretl-row-labels
    kOptWksWriteVarLabels = QXOR_WKS_VAR_LABELS_WR,     // wks-var-labels-wr
    kOptStataStrlLimit = QXOR_STATA_STRL_LIMIT,         // stata-strl-limit
    kOptNoOptCheck = QXOR_NO_OPT_CHECK,                 // no-opt-check
    kOptPreserveNumWidth = QXOR_PRESERVE_NUM_WIDTH,     // preserve-num-width
    kOptOdbcReadUnicode = QXOR_ODBC_UNICODE_RD,         // odbc-unicode-rd
    kOptOdbcWriteUnicode = QXOR_ODBC_UNICODE_WR,        // odbc-unicode-wr
    kOptOdbcReadSessEnc = QXOR_ODBC_SESS_ENC_RD,        // odbc-sess-enc-rd
    kOptOdbcWriteSessEnc = QXOR_ODBC_SESS_ENC_WR,       // odbc-sess-enc-wr
};

constexpr int kOptionCount = QX_OPTION_COUNT;

}  // namespace qxe
