// Indexes of the option records that the engine reads by number. The names are the records'
// `set` words; reserved records (nothing reads them) have no constant.
#pragma once

namespace qxe {

enum OptionId : int {
    kOptOutVersion = 0,            // out-version
    kOptSampleSeed = 2,            // sample-seed
    kOptReadSasFormats = 3,        // read-sas-formats
    kOptSasFormatsFile = 4,        // sas-formats-file
    kOptWriteProcFormat = 5,       // write-proc-format
    kOptProcFormatFile = 6,        // proc-format-file
    kOptUserMissing = 7,           // user-missing
    kOptReadDateFormat = 8,        // date-format-rd
    kOptReadTimeFormat = 9,        // time-format-rd
    kOptReadDatetimeFormat = 10,   // datetime-format-rd
    kOptReadScanFormat = 11,       // scan-format-rd
    kOptWriteDateFormat = 12,      // date-format-wr
    kOptWriteTimeFormat = 13,      // time-format-wr
    kOptWriteDatetimeFormat = 14,  // datetime-format-wr
    kOptReadDelimiter = 15,        // delimiter-rd
    kOptReadVarNames = 16,         // var-names-rd
    kOptReadMissingValue = 17,     // missing-value-rd
    kOptReadQuoteChar = 18,        // quote-char-rd
    kOptReadMaxLines = 21,         // max-lines-rd
    kOptDecimalPoint = 22,         // decimal-point
    kOptThousandsSep = 23,         // thousands-sep
    kOptCenturyChangeover = 24,    // century-changeover
    kOptWriteDelimiter = 25,       // delimiter-wr
    kOptWriteQuoteChar = 26,       // quote-char-wr
    kOptWriteMissingValue = 27,    // missing-value-wr
    kOptWriteVarNames = 28,        // var-names-wr
    kOptDropKeep = 29,             // drop-keep
    kOptWksBlankRows = 30,         // wks-blank-rows
    kOptNewVarNames = 31,          // new-var-names
    kOptWksNamesRow = 32,          // wks-names-row
    kOptWksRange = 33,             // wks-range
    kOptNoFullPaths = 34,          // no-full-paths
    kOptLineEndings = 38,          // line-endings
    kOptOdbcAppend = 42,           // odbc-append
    kOptAutoOptimize = 45,         // auto-optimize
    kOptCombineBlanks = 47,        // combine-blanks
    kOptMessageLevel = 48,         // message-level
    kOptIgnoreFmtMissing = 49,     // ignore-fmt-missing
    kOptIgnoreFmtErrors = 50,      // ignore-fmt-errors
    kOptMapMissExtended = 55,      // map-miss-extended
    kOptSasDataRep = 56,           // sas-data-rep
    kOptFormatsCatalog = 57,       // formats-catalog
    kOptFormatsDataset = 58,       // formats-dataset
    kOptRFactors = 59,             // r-factors
    kOptJmpValueLabels = 61,       // jmp-value-labels
    kOptJmpCustomLabels = 62,      // jmp-custom-labels
    kOptPreserveTagSets = 63,      // preserve-tag-sets
    kOptWksConcatPages = 64,       // wks-concat-pages
    kOptWksMissingValue = 65,      // wks-missing-value
    kOptPreserveWidths = 66,       // preserve-widths
    kOptMatlabDtStrings = 67,      // matlab-dt-strings
    kOptReadEncoding = 68,         // encoding-rd
    kOptWriteEncoding = 69,        // encoding-wr
    kOptSkipEncoding = 70,         // skip-encoding
    kOptSkipNameEncoding = 79,     // skip-name-encoding
    kOptWksWriteVarNames = 80,     // wks-var-names-wr
    kOptFileEncoding = 81,         // file-encoding
    kOptWriteBom = 82,             // write-bom
    kOptPreferVarchar = 83,        // prefer-varchar
    kOptTransliterate = 84,        // transliterate
    kOptRV1Missing = 85,           // r-v1-missing
    kOptOdbcNullMissing = 86,      // odbc-null-missing
    kOptPreferDatetime = 87,       // prefer-datetime
    kOptMapMissLabels = 88,        // map-miss-labels
    kOptStaVlabelDesc = 89,        // sta-vlabel-desc
    kOptNameCaseCi = 90,           // name-case-ci
    kOptNameCaseCs = 91,           // name-case-cs
    kOptOnEncError = 93,           // on-enc-error
    kOptSubstChar = 94,            // subst-char
    kOptSubstLimit = 95,           // subst-limit
    kOptOdbcScanRows = 96,         // odbc-scan-rows
    kOptReadSkipLines = 97,        // skip-lines-rd
    kOptReadVarLabels = 98,        // var-labels-rd
    kOptRatsStartDate = 99,        // rats-start-date
    kOptRatsDateVar = 100,         // rats-date-var
    kOptRatsFreqStart = 101,       // rats-freq-start
    kOptRatsFrequency = 102,       // rats-frequency
    kOptRatsDateSource = 103,      // rats-date-source
    kOptDdiAgency = 104,           // ddi-agency
    kOptWksReadVarLabels = 105,    // wks-var-labels-rd
    kOptPreserveStrWidth = 106,    // preserve-str-width
    kOptGretlLabelVar = 107,       // gretl-label-var
    kOptGretlRowLabels = 108,      // gretl-row-labels
    kOptWksWriteVarLabels = 109,   // wks-var-labels-wr
    kOptStataStrlLimit = 110,      // stata-strl-limit
    kOptNoOptCheck = 111,          // no-opt-check
    kOptPreserveNumWidth = 112,    // preserve-num-width
    kOptOdbcReadUnicode = 113,     // odbc-unicode-rd
    kOptOdbcWriteUnicode = 114,    // odbc-unicode-wr
    kOptOdbcReadSessEnc = 115,     // odbc-sess-enc-rd
    kOptOdbcWriteSessEnc = 116,    // odbc-sess-enc-wr
};

constexpr int kOptionCount = 117;

}  // namespace qxe
