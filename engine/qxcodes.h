/* qxcodes.h - named codes of the transfer engine's C interface (included by qxengn32.h).
 *
 * Prefixes:
 *   QXF_  engine format codes            QXO_  QX_SetOption codes
 *   QXI_  QX_GetDatasetInfo codes        QXC_  QX_EngineControl codes
 *   QXD_  QX_SetDictOption codes         QXP_  DB parameter codes (QX_DBSetParm, QX_DBGetParm)
 *   QXS_  sides (input, output)          QXT_  target types (QX_GetTType, QX_SetTType)
 *   QXW_  type words (QXO_FORCE_TYPE)    QXV_  variable type flags (QX_GetVarType, ...)
 *   QXM_  missing codes                  QXQ_  question callback kinds and subjects
 *   QXN_  information callback kinds and message classes
 *   QXZ_  optimiser flags                QXPH_ phases of QX_SetTransferSettings
 *   QXR_  result codes that callers tell apart
 */
#ifndef QXCODES_H
#define QXCODES_H

/* ---- Engine format codes ------------------------------------------------------------------
 * One code per format family. An input opened with a family code is read in the version its
 * content shows (QXF_EXCEL: .xls and .xlsx; QXF_SAS6: .sd2, .ssd01, .ssd04 and .sas7bdat;
 * QXF_ACCESS: .mdb and .accdb; QXF_SCHEMA_FIXED: any schema text). Codes 1-5, 15 and 50 are
 * not used. A code without a driver fails at open with "<format name> is not supported". */
#define QXF_123                 0   /* 1-2-3 worksheet */
#define QXF_DBASE               6   /* dBASE III / IV (QX_SetOldVersion) */
#define QXF_EXCEL               7   /* Excel: any version on input, Excel 2.1 on output */
#define QXF_FOXPRO              8
#define QXF_GAUSS               9   /* v89 or v96 layout (QX_SetGauss96) */
#define QXF_PARADOX             10
#define QXF_QUATTRO             11  /* Quattro Pro worksheet */
#define QXF_SAS_XPORT           12  /* SAS Transport (XPORT) library: members */
#define QXF_SPSS_PORTABLE       13  /* SPSS portable (.por) */
#define QXF_STATA               14  /* Stata .dta (version by QXO_OUT_VERSION) */
#define QXF_SYSTAT              16
#define QXF_SPLUS               17  /* S-PLUS (byte order by QX_SetOutBtOrd) */
#define QXF_DELIMITED           18  /* delimited text */
#define QXF_FIXED               19  /* fixed-format text */
#define QXF_SAS6                20  /* SAS data set V6 (platform by QX_SetSasStyle) */
#define QXF_SIGMAPLOT           21
#define QXF_SPSS                22  /* SPSS .sav / .zsav (byte order by QX_SetOutBtOrd) */
#define QXF_ACCESS              23  /* Access database: tables */
#define QXF_ODBC                24  /* ODBC data source: tables; no file */
#define QXF_RSYBASE             25  /* database servers; no file */
#define QXF_RORACLE             26
#define QXF_RINFORMIX           27
#define QXF_RMSSQL              28
#define QXF_MATLAB              29  /* Matlab 5 matrix */
#define QXF_STATISTICA          30  /* Statistica 5/6 */
#define QXF_HTML                31  /* HTML table; output only */
#define QXF_EPI_INFO            32
#define QXF_LIMDEP              33  /* LIMDEP / NLOGIT */
#define QXF_MINESET             34
#define QXF_JMP                 35  /* JMP up to 5 (QXO_JMP_OLD_INPUT, QX_SetOldVersion) */
#define QXF_OSIRIS              36  /* input only */
#define QXF_MINITAB             37
#define QXF_SAS7                38  /* SAS data set V7-8 (.sas7bdat) */
#define QXF_SPSS_PROGRAM_DATA   39  /* SPSS program + text data; output only */
#define QXF_SAS_PROGRAM_DATA    40  /* SAS program + text data; output only */
#define QXF_STATA_PROGRAM_DATA  41  /* Stata program + text data; output only */
#define QXF_ORACLE              42  /* database servers; no file */
#define QXF_SQLSERVER           43
#define QXF_DB2                 44
#define QXF_SYBASE              45
#define QXF_SCHEMA_FIXED        46  /* fixed-format text with QX schema */
#define QXF_SCHEMA_FIXED_ALL    47  /* fixed-format text with every schema; output only */
#define QXF_EXCEL97             48  /* Excel 97-2003 (.xls) */
#define QXF_SAS_CPORT           49  /* SAS CPORT library: members and catalogs */
#define QXF_RDATA               51  /* R workspace: members (objects) */
#define QXF_SAS_DOS             52  /* SAS PC/DOS 6.04; input only */
#define QXF_SCHEMA_DATA         53  /* fixed-format text data of a QX schema */
#define QXF_EXCEL2007           54  /* Excel 2007 and later (.xlsx) */
#define QXF_SCHEMA_DELIMITED    55  /* delimited text with QX schema */
#define QXF_MATLAB7             56  /* Matlab 7 data set; output only */
#define QXF_TRIPLE_S            57  /* Triple-S: members (modes) */
#define QXF_ACCESS2007          58  /* Access 2007 (.accdb): tables */
#define QXF_XML                 59  /* XML document */
#define QXF_JMP6                60  /* JMP 6 and later; output only */
#define QXF_STATISTICA7         61  /* Statistica 7 and later */
#define QXF_SAS9                62  /* SAS data set V9; output only */
#define QXF_RATS                63
#define QXF_MPLUS               64  /* output only */
#define QXF_ODS                 65  /* Open Document spreadsheet */
#define QXF_DDI                 66  /* DDI XML + delimited data */
#define QXF_GRETL               67
#define QXF_GENSTAT             68  /* GenStat book: members (spreadsheets) */
#define QXF_GENSTAT15           69  /* GenStat 15 compressed book; output only */
#define QXF_EVIEWS              70  /* EViews 6-8; input */
#define QXF_EVIEWS6             71  /* EViews 6; output */

/* ---- QX_SetOption codes -------------------------------------------------------------------
 * Kept per environment (handle 0: engine-wide); a code never writes an option record. "in
 * place of N": for that environment the code's value is used instead of record N. */
#define QXO_SAS_FORMATS_ON        2   /* 1/0: a SAS formats file is in use (in place of 3) */
#define QXO_SAS_FORMATS_FILE      3   /* text: formats file, macros expanded (in place of 4) */
#define QXO_PAGE_CHOSEN           8   /* 1: a worksheet page was chosen */
#define QXO_CALLER_KIND           9   /* 4 console program, 2 windowed program; stored only */
#define QXO_ACCESS_VERSION        10  /* Access output: 4 = 2000 and later, 3 = 97 */
#define QXO_PROGRAM_KINDS         13  /* program+data outputs: mask 1 SAS, 2 SPSS, 4 Stata */
#define QXO_PROGRAM_NO_PATHS      14  /* 0 complete paths, 1 none in generated programs (in place of 34) */
#define QXO_PROGRAM_NO_OPTIMIZE   15  /* program+data outputs: 1 = do not optimise target types */
#define QXO_SEED                  16  /* seed > 0 for the next QX_ParseWhere only (in place of 2) */
#define QXO_SHEET_NAME            23  /* text: choose a worksheet page by name; non-zero = no such page */
#define QXO_VIEWER_DONE           24  /* 0: end of a data-viewer session */
#define QXO_OUT_CHARSET           26  /* text: output character set or "system" (in place of 69) */
#define QXO_DATA_PATH             27  /* handle 0, text: folder for names the engine opens itself */
#define QXO_STARTUP               28  /* handle 0, NULL: accepted before the first environment */
#define QXO_OPEN_OUTPUT_ONLY      64  /* 1: QX_OpenOutFile opens the output and no records follow */
#define QXO_PROGRAM_COMMENTS      69  /* 1: comments in generated programs */
#define QXO_OUT_VERSION           77  /* Stata 13..4 (+ QXO_STATA_SE) or SPSS 18..12; low byte 0 = none */
#define QXO_STRING_LIMIT          83  /* 32767 before every input; stored, strings are never cut */
#define QXO_INPUT_SETUP           86  /* 1 before every input; accepted */
#define QXO_JMP_OLD_INPUT         88  /* JMP input: 0 version 4 and later, 1 older */
#define QXO_SAS_FORMATS_CATALOG   89  /* text: catalog in a CPORT formats library (in place of 57 when not empty) */
#define QXO_SAS_FORMATS_DATASET   90  /* text: data set in a CPORT/Transport formats library (in place of 58 when not empty) */
#define QXO_R_FACTORS_AS_STRINGS  91  /* R input: 1 factors as strings, 0 labelled numbers (in place of 59) */
#define QXO_ENCODING_RESET        95  /* 1 before every input; accepted (counters restart per transfer) */
#define QXO_WKS_CONCATENATE       97  /* worksheet input: concatenate pages (in place of 64) */
#define QXO_WKS_MISSING           98  /* text: worksheet numeric missing value (in place of 65) */
#define QXO_RESTORE_SUBSTITUTIONS 125 /* give back QXI_SUBSTITUTIONS_LEFT saved before a pass */
#define QXO_SKIP_OPTION_CHECK     141 /* 1: skip the option check (as record 111) */
#define QXO_DOC_FILE              200 /* text or NULL: documentation file */
#define QXO_FORCE_TYPE            201 /* value QXW_*, text input variable name; -1 / -2 (QXR_*) */
#define QXO_TYPE_CHANGED          203 /* query, value = variable: result 1 when its type was changed by hand */
#define QXO_LIST_ENCODINGS        204 /* text "console" or a file name: list supported character sets */

#define QXO_STATA_SE              0x100 /* added to a Stata version in QXO_OUT_VERSION */

/* ---- QX_GetDatasetInfo codes --------------------------------------------------------------
 * The result is a status (0, negative on failure); the value comes through *inout or text. */
#define QXI_DB_MEMBER_KIND        2   /* text in: table name; *inout out: QXI_KIND_* */
#define QXI_R_OBJECT_KIND         3   /* text in: object name; *inout out: QXI_R_* */
#define QXI_CHARSET_NAME          100 /* *inout in: QXS_*; text out: that side's character set */
#define QXI_ENC_IN_TOTAL          103 /* *inout out: input encoding errors, all kinds */
#define QXI_ENC_IN_VAR_NAMES      104 /* *inout out: input errors in variable names */
#define QXI_ENC_IN_VAR_LABELS     105 /* ... in variable labels */
#define QXI_ENC_IN_VALUE_LABELS   106 /* ... in value labels */
#define QXI_ENC_IN_LABEL_VALUES   107 /* ... in values of value labels */
#define QXI_ENC_IN_FORMATS        108 /* ... in formats */
#define QXI_ENC_IN_INFORMATS      109 /* ... in informats */
#define QXI_ENC_IN_DATA           110 /* ... in data records */
#define QXI_ENC_OUT_TOTAL         111 /* *inout out: output encoding errors, all kinds */
#define QXI_ENC_OUT_VAR_NAMES     112 /* *inout out: output errors in variable names */
#define QXI_ENC_OUT_VAR_LABELS    113 /* ... in variable labels */
#define QXI_ENC_OUT_VALUE_LABELS  114 /* ... in value labels */
#define QXI_ENC_OUT_LABEL_VALUES  115 /* ... in values of value labels */
#define QXI_ENC_OUT_DATA          116 /* ... in data records */
#define QXI_TABLE_OWNER           117 /* *inout in: table index; text out: owner, "" when none */
#define QXI_NEEDS_OPTIMIZE        118 /* *inout out: variables that need optimising (> 0: run it) */
#define QXI_ENC_IN_GENERAL        119 /* *inout out: general input encoding errors */
#define QXI_ENC_OUT_GENERAL       120 /* *inout out: general output encoding errors */
#define QXI_SUBSTITUTIONS_LEFT    121 /* *inout out: substitutions left of the allowance (record 95) */
#define QXI_SYSTEM_CODEPAGE       122 /* text out: the system's character set name */
#define QXI_IN_CHARSET_SUPPORTED  123 /* text in: name; *inout out: 1 when readable */
#define QXI_OUT_CHARSET_SUPPORTED 124 /* text in: name; *inout out: 1 when writable */
#define QXI_OPTION_VALUE          128 /* *inout in: a QXO_ code (QXO_OUT_VERSION); out: its value */
#define QXI_64BIT                 129 /* Windows only: always fails here (no 32/64-bit Windows distinction) */
#define QXI_OUTPUT_VERSION        130 /* *inout in: an output format code; out: the version its writer writes (0: none) */

#define QXI_KIND_TABLE            0   /* QXI_DB_MEMBER_KIND */
#define QXI_KIND_VIEW             1
#define QXI_R_DATA_FRAME          1   /* QXI_R_OBJECT_KIND */
#define QXI_R_FACTOR              2
#define QXI_R_MATRIX              3
#define QXI_R_VECTOR              4

/* ---- QX_EngineControl codes ---------------------------------------------------------------- */
#define QXC_POST_INFO             4   /* (env, 4, (intptr_t)text, class flags): post text to the information callback */
#define QXC_SHUTDOWN              5   /* (0, 5, 0, 0): after the last environment is closed */
#define QXC_TYPES_BEFORE_OPTIMIZE 6   /* (env, 6, 0, 1) marks the pass; (env, 6, 0, 0) asks: bit 0 set = before */
#define QXC_TYPES_AFTER_OPTIMIZE  7   /* (env, 7, 0, 1) marks the pass */
#define QXC_FORMAT_SUPPORT        8   /* (0, 8, format code, 0): QXFS_* bits, 0 for an unknown code */
#define QXFS_READ                 1   /* the engine reads the format */
#define QXFS_WRITE                2   /* the engine writes the format */

/* ---- QX_SetDictOption codes ---------------------------------------------------------------- */
#define QXD_CATALOG_COUNT         5   /* result: number of catalogs in the open CPORT library */
#define QXD_CATALOG_NAME          7   /* value: catalog index; text out: its name */
#define QXD_DATAFRAME_NAME        9   /* text: data-frame name of the open RData output */
#define QXD_QUICK_TYPES           11  /* value: QXD_TYPE_* code; text: variable list */
#define QXD_RESET                 12  /* (env, 12, 0, NULL) after QX_CloseFiles: per-transfer reset */

/* Type codes of QXD_QUICK_TYPES: as the QXW_ words except that 8 and 9 are swapped. */
#define QXD_TYPE_STRING           1
#define QXD_TYPE_BYTE             2
#define QXD_TYPE_INT              3
#define QXD_TYPE_LONG             4
#define QXD_TYPE_FLOAT            5
#define QXD_TYPE_DOUBLE           6
#define QXD_TYPE_DATE             7
#define QXD_TYPE_DATETIME         8
#define QXD_TYPE_TIME             9

/* ---- DB parameters: sides and codes -------------------------------------------------------- */
#define QXS_INPUT                 1   /* read side */
#define QXS_OUTPUT                2   /* write side */

#define QXP_SERVER                0
#define QXP_USER                  1
#define QXP_PASSWORD              2
#define QXP_DATASOURCE            3   /* ODBC data source or database */
#define QXP_CONNSTR               4   /* connection string; after a connect, the full one without password */
#define QXP_TABLE                 5   /* table, or the input/output member name */
#define QXP_SQL                   6   /* SQL query (read) */
#define QXP_ACCESS_DS             7   /* Access data source */
#define QXP_ENCODING              8   /* session character encoding; NULL = none */
#define QXP_CHAR_MODE             9   /* "multibyte" or "wide" */
#define QXP_EXEC_SQL              10  /* statement executed first; returns no data */

/* ---- Target types (QX_GetTType, QX_SetTType) ----------------------------------------------- */
#define QXT_STRING                0
#define QXT_BYTE                  1
#define QXT_INT                   2
#define QXT_LONG                  3
#define QXT_FLOAT                 4
#define QXT_DOUBLE                5
#define QXT_DATE                  6
#define QXT_TIME                  7
#define QXT_DATETIME              8

/* Type words of QXO_FORCE_TYPE: target type + 1. */
#define QXW_STRING                1
#define QXW_BYTE                  2
#define QXW_INT                   3
#define QXW_LONG                  4
#define QXW_FLOAT                 5
#define QXW_DOUBLE                6
#define QXW_DATE                  7
#define QXW_TIME                  8
#define QXW_DATETIME              9

/* ---- Variable (source) type flags (QX_GetVarType, QX_GetVarData, QX_AddUserVar) ------------
 * A negative type means not determined. */
#define QXV_NUMBER                1
#define QXV_STRING                2
#define QXV_DATE                  4
#define QXV_TIME                  8
#define QXV_DATETIME              16
#define QXV_VALUE_LABEL           64  /* labelled numeric; stands alone */

/* ---- Missing codes (QX_GetVarMissing, QX_GetVarData, QX_SetVarMissingExt) ------------------ */
#define QXM_PRESENT               0
#define QXM_SYSTEM                1   /* "." */
#define QXM_EXT_A                 2   /* ".A"; ".A" to ".Z" are 2 to 27 */
#define QXM_EXT_Z                 27
#define QXM_EXT_UNDERSCORE        29  /* "._" */
#define QXM_NOT_SELECTED          (-1) /* QX_GetVarMissing: the variable is not selected */
#define QXM_EXT(letter)           ((letter) - 'A' + QXM_EXT_A) /* 'A'..'Z' -> 2..27 */

/* ---- Question callback --------------------------------------------------------------------
 * Kinds double as the bits of QX_SetCallbackFunc's mask. */
#define QXQ_OUTPUT_EXISTS         1   /* name: the output; what: QXQ_WHAT_* */
#define QXQ_FORMATS_MISSING       2   /* name: the SAS formats catalogue or file */

#define QXQ_WHAT_FILE             0
#define QXQ_WHAT_TABLE            1
#define QXQ_WHAT_SAS_PROGRAM      2

/* ---- Information callback: kinds (bits of QX_SetInfoCallback's mask) and classes ---------- */
#define QXN_USER                  1   /* message for the user */
#define QXN_DIAGNOSTIC            4   /* diagnostic; class bit 0 = internal log only */

#define QXN_CLASS_ERROR           0x0000000Fu /* bits 0-3 */
#define QXN_CLASS_LOG             0x00000002u /* belongs in the user's transfer log */
#define QXN_CLASS_WARNING         0x0FFFFFF0u /* bits 4-27 */
#define QXN_CLASS_INFO            0x30000000u /* bits 28-29 */

/* The flags the engine sends: a warning, an information, and with QXN_DIAGNOSTIC a text for the
 * program's internal log only. */
#define QXN_WARNING               0x00000010
#define QXN_INFO                  0x10000000
#define QXN_INTERNAL              0x00000001

/* Values of info_filter field [2]. */
#define QXN_FILTER_ERRORS         0x0000000F
#define QXN_FILTER_INFO           0x0FFFFFFF /* information and errors */
#define QXN_FILTER_VERBOSE        0x3FFFFFFF

/* ---- Optimiser flags (QX_OptimizeInit, QX_OptimizeInitEx) ---------------------------------- */
#define QXZ_USE_DOUBLES           0x1u
#define QXZ_DROP_CONSTANTS        0x2u /* deselect variables that hold one value */
#define QXZ_ALWAYS_OPTIMIZED      0x4u /* the output format is always optimised */
#define QXZ_MANUAL                0x8u /* a pass the user started */

/* ---- QX_SetTransferSettings phases --------------------------------------------------------- */
#define QXPH_NONE                 (-1) /* hand over the settings address only */
#define QXPH_INPUT                0
#define QXPH_OUTPUT               1

/* ---- Results that callers tell apart ------------------------------------------------------- */
#define QXR_OK                    0
#define QXR_END                   (-1) /* QX_ReadRecord: no more records; QX_TransferNRecords: stopped */
#define QXR_NO_READ_ACCESS        (-2) /* QX_OpenInputFile */
#define QXR_READ_ERROR            (-2) /* QX_TransferNRecords */
#define QXR_WRITE_ERROR           (-3) /* QX_TransferNRecords */
#define QXR_INTERNAL_ERROR        (-4) /* QX_TransferNRecords */
#define QXR_DECLINED              (-6) /* QX_OpenOutFile: the user declined to overwrite */
#define QXR_BUFFER_TOO_SMALL      (-7) /* a text did not fit the caller's buffer; nothing cut */
#define QXR_UNKNOWN_VARIABLE      (-1) /* QXO_FORCE_TYPE */
#define QXR_TYPE_REFUSED          (-2) /* QXO_FORCE_TYPE, QX_SetTType */
#define QXR_FAILED                (-1) /* any other failure; the message, where the call sets one, says why */
#define QXR_NOT_SUPPORTED         (-5) /* QX_OpenInputFile, QX_OpenOutFile: no reader or writer for the format */
#define QXR_NO_VALUE              (-2) /* QX_GetVarMissing: no such variable or no current record */
#define QXR_NO_CASE_COUNT         (-1) /* QX_GetPercentTransferred: the input's case count is not known */

#define QX_OPTION_COUNT           117 /* option records 0..116 */

#endif /* QXCODES_H */
