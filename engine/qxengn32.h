/* qxengn32.h - the C interface of the transfer engine (libqxengn32).
 *
 * Both programs and the common library call the engine only through this header. Named codes
 * are in qxcodes.h.
 *
 * Conventions of every call:
 * - Environments: QX_OpenEnvironment gives a handle >= 1; a negative handle means failure.
 *   Handle 0 addresses the engine as a whole. Environments are independent: each has its own
 *   files, dictionary, selection, where expression, DB parameters, transfer settings,
 *   callbacks and QX_SetOption state. The option table is one for the whole process.
 * - Variables are numbered 0 .. QX_ReadDict()-1 in dictionary order.
 * - Texts are UTF-8 and zero-terminated. A text the engine returns as `const char *` stays
 *   the engine's and is valid until the next call on the same environment.
 * - Failure is a negative result, or a non-zero status where a call says so; its message is
 *   then in QX_GetErrorMsg(env).
 * - Buffers: where the caller hands a buffer to fill, the buffer's size in bytes (terminator
 *   included) follows it. The engine never writes past it and never cuts a name or a value:
 *   a text that does not fit fails with QXR_BUFFER_TOO_SMALL and leaves "" in the buffer.
 * - One thread. Callbacks run inside the call that triggers them; no engine call is made from
 *   inside a callback.
 * - Heap texts handed between the engine and the programs (QX_AssignString, option record
 *   texts) are allocated with malloc and freed with free.
 */
#ifndef QXENGN32_H
#define QXENGN32_H

#include <stddef.h>
#include <stdint.h>

#include "engine/qxcodes.h"
#include "engine/qxoptions.h"

#if defined(QX_ENGINE_BUILD)
#define QX_API __attribute__((visibility("default")))
#else
#define QX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One record of the engine's option table (117 records, reached with QX_GetOptionDesc).
 * The engine never reads or writes `setting` or `gui_binding`. */
typedef struct option_record {
    const char *name;         /* the word after `set`; the settings key */
    const char *default_text; /* default value as text */
    const char *description;  /* one line for listings and help */
    uint32_t flags;           /* kind bit and state bits, OPT_* below */
    int32_t value;            /* yes/no, integer, keyword index or character code */
    uint32_t group;           /* low 4 bits: group 0-8; 0x100, 0x200: settings-store bits */
    char *text;               /* keyword list (keyword kinds) or the string value */
    char *setting;            /* the program's setting text */
    void *gui_binding;        /* the windowed program's bound string; never touched here */
} option_record;

#define OPT_USER_SET        0x1u
#define OPT_YES_NO          0x2u
#define OPT_INTEGER         0x4u
#define OPT_STRING          0x8u
#define OPT_KEYWORD         0x10u
#define OPT_CHARACTER       0x20u
#define OPT_HIDDEN          0x40u
#define OPT_OWNED_TEXT      0x80u
#define OPT_KEYWORD_OR_CHAR 0x100u
#define OPT_FROM_STORE      0x200u
#define OPT_FROM_CONTROLS   0x800u

#define OPT_GROUP_MASK      0xFu
#define OPT_GROUP_NO_WRITE  0x100u
#define OPT_GROUP_NO_READ   0x200u

/* Six integers each program keeps in one static, zero-initialised instance; the engine keeps
 * the address handed to QX_SetTransferSettings and reads the fields at use time:
 * [0] 0 lets QX_SetSasStyle apply to SAS V7-9 outputs; [1] output variant flag, written by
 * the program before each QX_SetTransferSettings; [2] Stata output version (unused, see
 * QXO_OUT_VERSION); [3] lifetime of a drop/keep text; [4] lifetime of a where text: 0 kept
 * while a wildcard batch runs, 2 kept until replaced, other released after each transfer;
 * [5] automatic optimisation on. */
typedef struct transfer_settings {
    int32_t field[6];
} transfer_settings;

/* Handed with the information callback and read live: [0] continue after format errors,
 * [1] continue without a format catalogue, [2] mask of the message classes wanted. */
typedef struct info_filter {
    int32_t field[3];
} info_filter;

/* Callbacks of the programs. The question callback answers a yes/no question of a kind
 * (1 the output exists, 2 the SAS format catalogue is missing) with 1 yes or 0 no; the
 * information callback receives a message of a kind with its class flags. */
typedef int (*question_callback)(int kind, const char *name, int what, void *context);
typedef int (*info_callback)(int kind, const char *text, int flags, void *context);


/* ==== Environments ========================================================================= */

/* Opens a new, empty environment: no files, dictionary or callbacks.
 * Returns its handle (>= 1), or a negative value on failure. */
QX_API int QX_OpenEnvironment(void);

/* Opens an extra environment, independent of every other. kind 0 and 2 both give an ordinary
 * environment. Returns its handle (>= 1), or a negative value on failure. */
QX_API int QX_OpenEnvironmentEx(int kind);

/* Closes whatever the environment still has open (as QX_CloseFiles) and releases it.
 * Returns 0, negative for an unknown handle. */
QX_API int QX_CloseEnvironment(int env);

/* Stores the program's native window (may be NULL); the engine connects to data sources
 * without prompting. A pointer here, since a window handle is pointer-sized. Returns 0. */
QX_API int QX_SetWindowHandle(int env, void *native_window);

/* The environment's last message: the error of a failed call, or the report of a successful
 * QX_DoVarSelect or QX_SetDictOption(QXD_QUICK_TYPES). NULL or "" when there is none.
 * Cleared when a call that can fail starts. */
QX_API const char *QX_GetErrorMsg(int env);

/* The engine's version text (static), for log headers and the About page. */
QX_API const char *QX_GetDLLVersion(void);

/* Hands over the address of the caller's transfer_settings, which the engine keeps, and sets
 * up a phase for the output format out_format_code (QXF_*). One int follows `settings`:
 *   QXPH_INPUT  before QX_OpenInputFile (the output's code; the file's own code when both
 *               files are opened as inputs);
 *   QXPH_OUTPUT before the output setters and QX_OpenOutFile;
 *   QXPH_NONE   the address only (e.g. before a user dictionary is written).
 * Callers always pass the phase, QXPH_NONE included: the engine cannot tell a missing
 * variable argument. `settings` is typed as the transfer_settings record (six int32).
 * Returns 0, negative for an unknown environment or NULL settings. */
QX_API int QX_SetTransferSettings(int env, int out_format_code, transfer_settings *settings, ...);

/* Engine and pass control by code (QXC_*); arg1 is pointer-sized since code 4 passes a text:
 *   QXC_SHUTDOWN (0, 5, 0, 0) after the last environment is closed. The option table stays
 *     valid and unchanged afterwards; program-owned texts are not freed.
 *   QXC_TYPES_BEFORE_OPTIMIZE (env, 6, 0, 1): the following QXO_FORCE_TYPE changes are the pass
 *     before optimisation; (env, 6, 0, 0) asks: result bit 0 set = the current pass is that one.
 *   QXC_TYPES_AFTER_OPTIMIZE (env, 7, 0, 1): the following changes are the pass after it.
 *   QXC_FORMAT_SUPPORT (any env, 8, format code, 0): QXFS_READ | QXFS_WRITE as far as the
 *     engine reads and writes the format; 0 for a code it does not know. Needs no environment.
 *   QXC_POST_INFO (env, 4, (intptr_t)text, flags): delivers text to the information callback
 *     as kind QXN_USER with those class flags (QXN_CLASS_INFO), whatever the filter says,
 *     since the caller asked for it.
 * Returns 0 or the answer of a query; negative for an unknown code or environment. */
QX_API intptr_t QX_EngineControl(int env, int code, intptr_t arg1, intptr_t arg2);

/* Platform initialisation the windowed program asks for before it takes a hardware inventory;
 * nothing is needed here. Returns 0. */
QX_API int QX_OLE_Init(int flag);


/* ==== Callbacks ============================================================================ */

/* Registers the yes/no question callback; the last registration wins, cb NULL removes it.
 * mask: the kinds asked (QXQ_OUTPUT_EXISTS | QXQ_FORMATS_MISSING); context goes back to cb.
 *   QXQ_OUTPUT_EXISTS, inside QX_OpenOutFile (name: file or table; what: QXQ_WHAT_*):
 *     1 overwrite; 0 QX_OpenOutFile fails with QXR_DECLINED.
 *   QXQ_FORMATS_MISSING, inside QX_ReadDict (name: the catalogue or file): 1 read on without
 *     value labels; 0 the read fails.
 * Not asked (kind outside the mask, or no callback): an existing output is overwritten; a
 * missing catalogue is passed over when info_filter field [1] is set, else the read fails.
 * Returns 0. */
QX_API int QX_SetCallbackFunc(int env, int mask, void *context, question_callback cb);

/* Registers the message callback and the caller's info_filter, whose address the engine keeps
 * and reads live. kind_mask: the kinds wanted (QXN_USER | QXN_DIAGNOSTIC). A message reaches
 * cb only when its class flags meet filter field [2]; fields [0] and [1] say whether to go on
 * after a formats error and without the formats file. Texts are passed as they are, never used
 * as a format. reserved: 0. `filter` is typed as the info_filter record (three int32).
 * Returns 0, non-zero when messages cannot be delivered (NULL filter). */
QX_API int QX_SetInfoCallback(int env, int kind_mask, info_filter *filter, int reserved,
                              void *context, info_callback cb);


/* ==== Input ================================================================================ */

/* Opens the input of format format_code (QXF_*) at path, closing first whatever the
 * environment still has open (an output opened and never written is committed empty).
 * Family codes read the version the file's content shows. Database formats (QXF_ODBC, the
 * servers) take the connection from the QXS_INPUT DB parameters, not from path. The dictionary
 * is not read yet: a member, page or range may be chosen first. Input encoding counters
 * restart. Returns 0; QXR_NO_READ_ACCESS when the file cannot be read; another negative value
 * on any other error, e.g. "<format name> is not supported". */
QX_API int QX_OpenInputFile(int env, int format_code, const char *path);

/* Closes the input and the output and ends the transfer state. The output is finished here
 * and renamed into place from its temporary file; a read or write error of the transfer, or
 * an error finishing it, commits nothing and gives a non-zero result. A transfer the user
 * stopped commits what was written. Returns 0, also when nothing is open. */
QX_API int QX_CloseFiles(int env);

/* Worksheet reading mode; every caller passes 2 (pages read on demand). Stored. Returns 0. */
QX_API int QX_SetWksReadMode(int env, int mode);

/* Read delimiter override for delimited text: 0 = use record 15, else coded as record 15.
 * Returns 0. */
QX_API int QX_TxtDelimiter(int env, int delim);

/* Variable-names override for delimited text: -1 = use record 16, else coded as record 16.
 * Returns 0. */
QX_API int QX_TxtReadVnames(int env, int mode);

/* Lines examined in delimited text: 0 = use record 21, else that number. Returns 0. */
QX_API int QX_TxtLookMaxLines(int env, int lines);

/* Non-zero when the open input is made of named members or tables (SAS Transport and CPORT
 * libraries, R workspaces, Triple-S, GenStat books, Access and ODBC tables) rather than
 * worksheet pages; 0 otherwise, also when no input is open. */
QX_API int QX_FormatHasMembers(int env);


/* ==== Members and worksheet pages ========================================================== */

/* Lists the members of the open input. Returns the number of data members (catalogs do not
 * count), numbered 0..count-1; 0 when there are none; negative on failure. */
QX_API int QX_ReadMembers(int env);

/* Copies the name of member index (0-based) into buf. Index 0 with no member chosen names the
 * default member. `size` (buf's size) is our addition so that the engine checks the buffer.
 * Returns 0; non-zero for an index out of range, an input without members, or
 * QXR_BUFFER_TOO_SMALL. */
QX_API int QX_GetMemberName(int env, int index, char *buf, size_t size);

/* The qualified name of a member (owner.table for database inputs), or NULL or "" when it has
 * none. */
QX_API const char *QX_GetQualifiedTname(int env, const char *member_name);

/* Chooses the member the next QX_ReadDict reads; "" goes back to the default member.
 * Returns 0, non-zero for an unknown name. */
QX_API int QX_SetMember(int env, const char *name);

/* Chooses the member at index (from 0, as QX_GetMemberName lists them), which tells apart
 * members of the same name. Returns 0, non-zero for an index out of range. */
QX_API int QX_SetMemberAt(int env, int index);

/* Chooses member 0. Returns 0, non-zero when the input has no members. */
QX_API int QX_SetFirstMember(int env);

/* The number of pages of the open workbook; 0 when it has none, negative on failure. */
QX_API int QX_GetWksNPages(int env);

/* Copies the name of page index (0-based) into buf. `size` (buf's size) is our addition so
 * that the engine checks the buffer. Returns 0; negative for an index out of range (ends a
 * listing) or QXR_BUFFER_TOO_SMALL. */
QX_API int QX_GetWksPageName(int env, int index, char *buf, size_t size);

/* The index of the page read when none is chosen; 0 when there is no better choice. */
QX_API int QX_GetWksStartPage(int env);

/* Chooses page index (0-based) for QX_ReadDict. Returns 0, non-zero when out of range.
 * (A page is chosen by name with QXO_SHEET_NAME.) */
QX_API int QX_SetWksPage(int env, int index);

/* Restricts worksheet input to a named range or a cell range ("A1:D20"); "autosense", "none",
 * "" and NULL mean no range, in any letter case. Returns 0, non-zero for an invalid range. */
QX_API int QX_SetWksRangeWithName(int env, const char *range);


/* ==== Dictionary and variables ============================================================= */

/* Reads the dictionary of the open input's current member, page or table; the input stays
 * open and positioned. Afterwards every variable is selected and earlier type changes are
 * forgotten. Value labels are read here (QXQ_FORMATS_MISSING may be asked). Returns the
 * number of variables (0 when there are none); negative on failure. */
QX_API int QX_ReadDict(int env);

/* Selects every variable. Returns 0, negative without a dictionary. */
QX_API int QX_SelectAllVars(int env);

/* 1 when variable var is selected, 0 when not (also after QXZ_DROP_CONSTANTS dropped it);
 * negative for a bad index. */
QX_API int QX_GetVarSelect(int env, int var);

/* Selects (1) or deselects (0) variable var. Returns 0, negative for a bad index. */
QX_API int QX_SetVarSelect(int env, int var, int selected);

/* Keeps or drops the variables of a list. mode 0: text is a whole statement, command word
 * first ("keep a b c", "drop d"); mode 1: drop the listed variables; mode 2: keep only the
 * listed ones. Names are output or input names, matched whole without regard to case, in
 * double quotes when they hold blanks; the list syntax is the engine's (engine/core/README.md).
 * flag: 1 from the console program, 0 from the windowed one. Returns 0 or minus the number of
 * variables this call deselected; the report, or why nothing changed, is in QX_GetErrorMsg. */
QX_API int QX_DoVarSelect(int env, const char *text, int mode, int flag);

/* The output name of variable var (after renaming for the target); NULL for a bad index. */
QX_API const char *QX_GetVarName(int env, int var);

/* The name of variable var as read from the input; NULL for a bad index. */
QX_API const char *QX_GetInputVarName(int env, int var);

/* The label of variable var; NULL or "" when it has none. */
QX_API const char *QX_GetVarLabel(int env, int var);

/* The source type of variable var, one QXV_* flag: QXV_VALUE_LABEL for a number with value
 * labels (a labelled string or date keeps QXV_STRING or its date kind); negative when not
 * determined or for a bad index. With QX_GetVarPrintWidth and QX_GetVarNDec it is a valid
 * QX_AddUserVar definition. */
QX_API int QX_GetVarType(int env, int var);

/* The print width of variable var (bytes for strings); negative for a bad index. */
QX_API int QX_GetVarPrintWidth(int env, int var);

/* The number of decimals of variable var; negative for a bad index. */
QX_API int QX_GetVarNDec(int env, int var);

/* The target type of variable var in the output (QXT_*); negative for a bad index. */
QX_API int QX_GetTType(int env, int var);

/* Sets the target type of variable var (QXT_*); the change outlives a later optimisation.
 * Returns 0; negative for a bad index or a refused change (message). */
QX_API int QX_SetTType(int env, int var, int ttype);

/* Dictionary options by code (QXD_*). text is an input text, or the output buffer of
 * QXD_CATALOG_NAME whose size is text_size; text_size is our addition so that the engine checks
 * that buffer (0 with input texts and NULL).
 *   QXD_CATALOG_COUNT (env, 5, 0, NULL, 0): result = number of catalogs of the CPORT library.
 *   QXD_CATALOG_NAME (env, 7, i, buf, size): name of catalog i into buf; 0, negative.
 *   QXD_DATAFRAME_NAME (env, 9, 0, name, 0) after QX_OpenOutFile of an RData output: 0,
 *     non-zero when the name was not set.
 *   QXD_QUICK_TYPES (env, 11, QXD_TYPE_*, list, 0): give every listed variable that type;
 *     0 with a report in QX_GetErrorMsg. List syntax as QX_DoVarSelect. Negative with a
 *     message naming the entries, and no variable changed, when an entry names no variable
 *     (QXR_UNKNOWN_VARIABLE) or a listed variable may not change its kind (QXR_TYPE_REFUSED:
 *     string, number, date and time are kinds; only free-kind inputs change them).
 *   QXD_RESET (env, 12, 0, NULL, 0) after QX_CloseFiles: clears the per-transfer dictionary
 *     options (data-frame name, forced types). Returns 0.
 * Unknown code: negative. */
QX_API int QX_SetDictOption(int env, int code, int value, char *text, size_t text_size);


/* ==== Value labels ========================================================================= */

/* Non-zero when the read dictionary has any value labels. */
QX_API int QX_AreValueLabelsPresent(int env);

/* The number of value labels of variable var (0 when none; negative for a bad index). Makes var
 * the current variable of QX_GetValueLabel and QX_GetValueLabelStr. */
QX_API int QX_GetNValueLabels(int env, int var);

/* Label j (0-based) of the current variable: *value its value as an integer (a non-integer
 * value truncated toward zero; a string value its numeric reading, else 0), *label its text.
 * Returns 0, negative for a bad j. */
QX_API int QX_GetValueLabel(int env, int j, int *value, const char **label);

/* Label j (0-based) of the current variable: *value its value as text (a number in general
 * format), *label its text. Returns 0, negative for a bad j. */
QX_API int QX_GetValueLabelStr(int env, int j, const char **value, const char **label);


/* ==== Where expressions ==================================================================== */

/* Checks (mode 0) or checks and installs (mode 1) the case selection expr; the language is in
 * engine/where/README.md. An optional leading "where" (any case) is skipped; an empty or blank
 * text means no selection. Sampling functions take their seed from QXO_SEED, else record 2. The
 * installed expression applies to optimisation, transfer and QX_ReadRecord until replaced.
 * Returns 0; non-zero for an error, whose message names its position. */
QX_API int QX_ParseWhere(int env, const char *expr, int mode);


/* ==== Output =============================================================================== */

/* Opens the output of format format_code (QXF_*) at path ("stdout": standard output, for text
 * outputs). Its variables are the selected ones with their target types and output names, or
 * the user dictionary. Database outputs take the connection from the QXS_OUTPUT DB parameters
 * and the table from QXP_TABLE. An existing output raises QXQ_OUTPUT_EXISTS. The transfer
 * starts at the first input record that passes the where expression, whatever was read
 * before. With QXO_OPEN_OUTPUT_ONLY no records follow. Output encoding counters restart.
 * Returns 0; QXR_DECLINED when the user refused to overwrite; another negative value on any
 * other error. */
QX_API int QX_OpenOutFile(int env, int format_code, const char *path);

/* JMP outputs: 0 version 4 and later, 1 version 3. dBASE output: 1 dBASE III, 0 dBASE IV.
 * Harmless on inputs. Returns 0. */
QX_API int QX_SetOldVersion(int env, int old);

/* SAS data set platform style for QXF_SAS6 output (and SAS V7-9 while transfer_settings field
 * [0] is 0): the low four bits are 1 Windows/OS2 (.sd2), 2 HP/IBM/SGI/Sun Unix (.ssd01),
 * 4 Dec Unix (.ssd04); other bits are ignored. Returns 0. */
QX_API int QX_SetSasStyle(int env, unsigned flags);

/* Byte order of SPSS and S-PLUS outputs: 1 high-low, 2 low-high. Returns 0. */
QX_API int QX_SetOutBtOrd(int env, int order);

/* Gauss output: 1 the Gauss 96 (Unix) layout, 0 v89 (PC). Returns 0. */
QX_API int QX_SetGauss96(int env, int on);

/* Significant digits of numbers in delimited text output (callers pass 15). Returns 0. */
QX_API int QX_TxtWritePrecision(int env, int digits);

/* 1: write a schema file beside fixed-format text output; 0: none. Schema and program outputs
 * write their companion files regardless. Returns 0. */
QX_API int QX_TxtWriteSchema(int env, int on);


/* ==== Records and the transfer loop ======================================================== */

/* The number of cases of the open input; negative when unknown. */
QX_API int QX_GetNCases(int env);

/* Reads up to n input records that pass the where expression and writes them to the open
 * output. Returns the number moved (fewer than n: the end); QXR_END stops without an error;
 * QXR_READ_ERROR, QXR_WRITE_ERROR, QXR_INTERNAL_ERROR with a message. */
QX_API int QX_TransferNRecords(int env, int n);

/* The whole percentage (0-100) of the input's records processed so far by the running
 * transfer, optimisation pass or record-by-record reading: the records handed to the caller
 * (or passed over by the where expression) against the case count, never what the reader has
 * read ahead; the true value, which may skip steps. QXR_NO_CASE_COUNT when the case count is
 * not known (QX_GetNCases is negative). */
QX_API int QX_GetPercentTransferred(int env);

/* Rewinds the open input for record-by-record reading, before the first record, with the
 * current selection and where expression (also one installed after an earlier call).
 * Returns 0, negative without an input. */
QX_API int QX_InitReadOnly(int env);

/* Makes the next record that passes the where expression current. Returns 0; QXR_END at the
 * end of the data; below -1 a read error. */
QX_API int QX_ReadRecord(int env);

/* Writes the current record to the output: the current input record converted to the target
 * types, or in user-dictionary mode the values set since the last write. Returns 0, non-zero
 * on failure. */
QX_API int QX_WriteRecord(int env);

/* The value of variable var in the current record. *type gets its QXV_* flags; *value points
 * into the engine (no caller buffer) and stays valid until the next QX_ReadRecord: a
 * zero-terminated text for QXV_STRING, else a double (dates, times and datetimes as days since
 * 30 Dec 1899). A missing value still points to a placeholder (NaN, or ""). Returns 0 present,
 * a QXM_* missing code (> 0; above 1 an extended code), -1 for a bad index or no record. */
QX_API int QX_GetVarData(int env, int var, const void **value, int *type);

/* The missing code of variable var in the current record: QXM_PRESENT, QXM_SYSTEM .. QXM_EXT_*;
 * QXM_NOT_SELECTED (-1) when var is not selected; below -1 for an index out of range. */
QX_API int QX_GetVarMissing(int env, int var);

/* Copies the value of variable var in the current record as text into buf (numbers in general
 * format after QX_UseGFormat(env, 1); dates and times by the write patterns). `size` (buf's
 * size) is our addition so that long strings are never cut or overflowed. Returns 0 or more on
 * success; negative on failure, QXR_BUFFER_TOO_SMALL when the text does not fit. */
QX_API int QX_CopyVarDataStr(int env, int var, char *buf, size_t size);

/* 1: QX_CopyVarDataStr gives numbers in general format (15 significant digits, no trailing
 * zeros); 0 (the default): in the target format, whole numbers for byte, int and long targets,
 * 7 significant digits for a float, and for a double the variable's decimals when it declares
 * some, else 15 significant digits. Returns 0. */
QX_API int QX_UseGFormat(int env, int on);

/* Saves the read position in the environment's one slot. Returns 0. */
QX_API int QX_SavePosn(int env);

/* Goes back to the saved read position; the input stays usable for transfer and optimiser.
 * Returns 0, negative when nothing was saved. */
QX_API int QX_RestorePosn(int env);

/* Sets variable var of the record being built (user-dictionary mode): value points to a
 * zero-terminated text for a string variable, else to a double. Copied at once. A text longer
 * than the variable's width is refused. Returns 0, negative on failure. */
QX_API int QX_SetVarData(int env, int var, const void *value);

/* Sets variable var of the record being built to system missing. Returns 0, negative for a bad
 * index. */
QX_API int QX_SetVarMissing(int env, int var);

/* Sets variable var of the record being built to missing code `code` (QXM_SYSTEM .. QXM_EXT_*).
 * Returns 0, negative for a bad index or code. */
QX_API int QX_SetVarMissingExt(int env, int var, int code);


/* ==== User dictionary ====================================================================== */

/* Starts an output-only dictionary of nvars variables (no input needed); define each with
 * QX_AddUserVar before QX_OpenOutFile or QX_OptimizeInitEx. Returns 0, negative on failure. */
QX_API int QX_InitUserDict(int env, int nvars);

/* Defines user variable index: name, QXV_* type, width, decimals. Its target type starts as a
 * string of that width, a double, or the date, time or datetime type. Returns 0, negative on
 * failure. */
QX_API int QX_AddUserVar(int env, int index, const char *name, int vtype, int width, int ndec);


/* ==== Optimiser ============================================================================ */

/* Starts a pass (without an output format) that finds the smallest target type holding every
 * value of each selected variable, over the cases that pass the where expression. flags:
 * QXZ_*. Returns 0, negative on failure. */
QX_API int QX_OptimizeInit(int env, unsigned flags);

/* As QX_OptimizeInit, within what output format out_format_code (QXF_*) can store; on a user
 * dictionary, fed by QX_OptimizeRecord. Types changed by hand are kept. Returns 0, negative on
 * failure. */
QX_API int QX_OptimizeInitEx(int env, int out_format_code, unsigned flags);

/* Examines the next ncases cases. Returns how many it examined (fewer than ncases: the pass
 * has finished and its types are applied); negative on error. A pass not finished changes no
 * type. */
QX_API int QX_OptimizeDo(int env, int ncases);

/* Feeds the record built on the user dictionary to the pass. Returns 0, negative on failure. */
QX_API int QX_OptimizeRecord(int env);

/* Ends a pass fed by QX_OptimizeRecord and applies its types. Returns 0, negative on failure. */
QX_API int QX_OptimizeClose(int env);


/* ==== Options and keywords ================================================================= */

/* Record index (0 .. QX_OPTION_COUNT-1) of the one option table, or NULL out of range. The
 * programs change records in place; the engine reads them at use time. The table lives until
 * the process ends. */
QX_API option_record *QX_GetOptionDesc(int index);

/* Reads a yes/no text: y, yes, 1, true, on give 1; n, no, 0, false, off give 0 (any case).
 * Any other text gives 0 and a complaint in complaint (may be NULL); a valid one leaves "".
 * `complaint_size` is our addition; a complaint, being a message, is shortened to fit. */
QX_API int QX_ParseYesNo(const char *text, char *complaint, size_t complaint_size);

/* The 0-based index of text among the comma-separated entries of list (whole entry, any
 * case); negative when absent. */
QX_API int QX_FindKeyword(const char *list, const char *text);

/* Copies entry index of list, as spelled there, into buf and returns buf; NULL for an index
 * out of range or a buf too small (buf gets ""). `size` (buf's size) is our addition. */
QX_API const char *QX_GetKeywordText(const char *list, int index, char *buf, size_t size);

/* Replaces the heap text in *slot with a fresh copy of text (NULL leaves the slot NULL),
 * freeing the old text first when free_old is not 0. The copy is freed with free().
 * Returns 0, or -1 when slot is NULL or the copy cannot be allocated. */
QX_API int QX_AssignString(char **slot, const char *text, int free_old);

/* Sets an engine setting of the environment (handle 0: engine-wide) by code (QXO_*); text may
 * be NULL. Codes never write option records. Returns 0, except: QXO_SHEET_NAME non-zero for no
 * such page; QXO_FORCE_TYPE (needs a read dictionary; text the input name) QXR_UNKNOWN_VARIABLE
 * or QXR_TYPE_REFUSED; QXO_TYPE_CHANGED (query) 1 when variable `value` was changed by hand,
 * else 0; an unknown code -1 with "Unknown option code %d". */
QX_API int QX_SetOption(int env, int code, int value, const char *text);


/* ==== Database parameters (side QXS_INPUT or QXS_OUTPUT, code QXP_*) ======================= */

/* Stores a DB parameter; NULL clears it. Values stay until changed. Returns 0, non-zero for a
 * bad side or code. */
QX_API int QX_DBSetParm(int env, int side, int code, const char *value);

/* The current value of a DB parameter, or NULL when none. After a connect QXP_CONNSTR holds
 * the full connection string, without the password. */
QX_API const char *QX_DBGetParm(int env, int side, int code);

/* Reads the list of ODBC data sources (user and system) for the side; format_code is QXF_ODBC.
 * Returns their number; below 1 none, or an error with a message. */
QX_API int QX_DBReadSourcesEx(int env, int format_code, int side);

/* Copies the name and description of data source index (0-based) into name and description.
 * `name_size` and `description_size` (the buffers' sizes) are our addition. Returns 0;
 * negative for an index out of range or QXR_BUFFER_TOO_SMALL. */
QX_API int QX_DBGetSourceEx(int env, int index, char *name, size_t name_size,
                            char *description, size_t description_size, int side);


/* ==== Dates and macros ===================================================================== */

/* Formats day_value (days since 30 Dec 1899, time of day as the fraction; -1000000.0 = now,
 * local time) by pattern, in the date pattern language of the common library, into buf. env
 * may be 0. `size` is buf's whole size, terminator included, as a size_t. Returns 0; negative
 * for a bad pattern or QXR_BUFFER_TOO_SMALL. */
QX_API int QX_FormatIDate(int env, double day_value, const char *pattern, char *buf, size_t size);

/* Replaces "%ipath%", "%iname%", "%opath%" and "%oname%" (any case) in text, in place, from
 * the input and output file names: path = the folder without a trailing separator, name = the
 * base name without extension. Unknown %...% sequences stay. in_path and out_path are only read
 * (const); `text_size` (text's size) is our addition. Returns 0 or more; negative when a used
 * macro has no source (text then holds the partly expanded text) or QXR_BUFFER_TOO_SMALL (text
 * unchanged). */
QX_API int sub_macro(const char *in_path, const char *out_path, char *text, size_t text_size);


/* ==== Dataset information ================================================================== */

/* Dataset information by code (QXI_*): *inout and text carry the value in or out as the code
 * says; text is NULL where the code has no text. `text_size` (text's size, for the codes that
 * fill it: QXI_CHARSET_NAME, QXI_TABLE_OWNER, QXI_SYSTEM_CODEPAGE) is our addition; 0 otherwise.
 * Returns 0 on success, negative on failure (unknown code or environment, QXR_BUFFER_TOO_SMALL);
 * the value is always in the output argument, never the result. The encoding counters cover the
 * last transfer; QXI_SUBSTITUTIONS_LEFT is given back with QXO_RESTORE_SUBSTITUTIONS. */
QX_API int QX_GetDatasetInfo(int env, int code, int *inout, char *text, size_t text_size);

#ifdef __cplusplus
}
#endif

#endif /* QXENGN32_H */
