/* Builds the engine's C interface as strict C99 (and, through header_check.cpp, as C++):
 * every call must be declared as a plain C function, and the code tables must agree. */
#include "engine/qxengn32.h"

/* A common pointer type lets calls with different signatures share one table. The casts keep each
   address, but calling through qx_any_call is undefined behaviour unless the real signature
   matches, so use the entries only as addresses. A new engine call needs its own entry, or this
   check says nothing about it. */
typedef void (*qx_any_call)(void);

/* Taking each call's address fails the build when a declaration is missing. */
qx_any_call qx_header_check_calls[] = {
    (qx_any_call)QX_OpenEnvironment, (qx_any_call)QX_OpenEnvironmentEx,
    (qx_any_call)QX_CloseEnvironment, (qx_any_call)QX_SetWindowHandle,
    (qx_any_call)QX_GetErrorMsg, (qx_any_call)QX_GetDLLVersion,
    (qx_any_call)QX_SetTransferSettings, (qx_any_call)QX_EngineControl,
    (qx_any_call)QX_OLE_Init, (qx_any_call)QX_SetCallbackFunc, (qx_any_call)QX_SetInfoCallback,
    (qx_any_call)QX_OpenInputFile, (qx_any_call)QX_CloseFiles, (qx_any_call)QX_SetWksReadMode,
    (qx_any_call)QX_TxtDelimiter, (qx_any_call)QX_TxtReadVnames, (qx_any_call)QX_TxtLookMaxLines,
    (qx_any_call)QX_FormatHasMembers, (qx_any_call)QX_ReadMembers, (qx_any_call)QX_GetMemberName,
    (qx_any_call)QX_GetQualifiedTname, (qx_any_call)QX_SetMember, (qx_any_call)QX_SetFirstMember,
    (qx_any_call)QX_GetWksNPages, (qx_any_call)QX_GetWksPageName,
    (qx_any_call)QX_GetWksStartPage, (qx_any_call)QX_SetWksPage,
    (qx_any_call)QX_SetWksRangeWithName, (qx_any_call)QX_ReadDict, (qx_any_call)QX_SelectAllVars,
    (qx_any_call)QX_GetVarSelect, (qx_any_call)QX_SetVarSelect, (qx_any_call)QX_DoVarSelect,
    (qx_any_call)QX_GetVarName, (qx_any_call)QX_GetInputVarName, (qx_any_call)QX_GetVarLabel,
    (qx_any_call)QX_GetVarType, (qx_any_call)QX_GetVarPrintWidth, (qx_any_call)QX_GetVarNDec,
    (qx_any_call)QX_GetTType, (qx_any_call)QX_SetTType, (qx_any_call)QX_SetDictOption,
    (qx_any_call)QX_AreValueLabelsPresent, (qx_any_call)QX_GetNValueLabels,
    (qx_any_call)QX_GetValueLabel, (qx_any_call)QX_GetValueLabelStr, (qx_any_call)QX_ParseWhere,
    (qx_any_call)QX_OpenOutFile, (qx_any_call)QX_SetOldVersion, (qx_any_call)QX_SetSasStyle,
    (qx_any_call)QX_SetOutBtOrd, (qx_any_call)QX_SetGauss96, (qx_any_call)QX_TxtWritePrecision,
    (qx_any_call)QX_TxtWriteSchema, (qx_any_call)QX_GetNCases, (qx_any_call)QX_TransferNRecords,
    (qx_any_call)QX_GetPercentTransferred, (qx_any_call)QX_InitReadOnly,
    (qx_any_call)QX_ReadRecord, (qx_any_call)QX_WriteRecord, (qx_any_call)QX_GetVarData,
    (qx_any_call)QX_GetVarMissing, (qx_any_call)QX_CopyVarDataStr, (qx_any_call)QX_UseGFormat,
    (qx_any_call)QX_SavePosn, (qx_any_call)QX_RestorePosn, (qx_any_call)QX_SetVarData,
    (qx_any_call)QX_SetVarMissing, (qx_any_call)QX_SetVarMissingExt,
    (qx_any_call)QX_InitUserDict, (qx_any_call)QX_AddUserVar, (qx_any_call)QX_OptimizeInit,
    (qx_any_call)QX_OptimizeInitEx, (qx_any_call)QX_OptimizeDo, (qx_any_call)QX_OptimizeRecord,
    (qx_any_call)QX_OptimizeClose, (qx_any_call)QX_GetOptionDesc, (qx_any_call)QX_ParseYesNo,
    (qx_any_call)QX_FindKeyword, (qx_any_call)QX_GetKeywordText, (qx_any_call)QX_AssignString,
    (qx_any_call)QX_SetOption, (qx_any_call)QX_DBSetParm, (qx_any_call)QX_DBGetParm,
    (qx_any_call)QX_DBReadSourcesEx, (qx_any_call)QX_DBGetSourceEx, (qx_any_call)QX_FormatIDate,
    (qx_any_call)sub_macro, (qx_any_call)QX_GetDatasetInfo,
};

/* Relations between the code tables that callers compute with (a false one is a negative
 * array size). */
#define QX_HEADER_CHECK(name, cond) typedef char qx_header_check_##name[(cond) ? 1 : -1]
/* Code holding one of these target types gets the matching type word by adding 1. Only the string,
   time and datetime pairs are compared here, so code that does this for another type needs its
   pair added to the condition. */
QX_HEADER_CHECK(type_words_follow_target_types,
                QXW_STRING == QXT_STRING + 1 && QXW_TIME == QXT_TIME + 1 &&
                QXW_DATETIME == QXT_DATETIME + 1);
/* A quick type passed where a type word is expected would turn a time into a datetime and the
   reverse, while a date would come through correctly. Conversions must therefore map these values
   by name and not by cast. */
QX_HEADER_CHECK(quick_types_swap_time_and_datetime,
                QXD_TYPE_DATETIME == QXW_TIME && QXD_TYPE_TIME == QXW_DATETIME &&
                QXD_TYPE_DATE == QXW_DATE);
/* The macro takes an upper-case letter. Only the two ends of the range are compared with the named
   constants. */
QX_HEADER_CHECK(extended_missing_letters, QXM_EXT('A') == QXM_EXT_A && QXM_EXT('Z') == QXM_EXT_Z);
/* Six 4-byte fields make 24 bytes and three make 12. A pointer, padding, or a long on a platform
   where it takes 8 bytes would change the total. The size does not show a change in the order of
   the fields. */
QX_HEADER_CHECK(record_fields_are_32_bit,
                sizeof(transfer_settings) == 6 * 4 && sizeof(info_filter) == 3 * 4);
/* A pointer passed through an intptr_t must not lose bits. The engine header is the sole include,
   so it must also bring in intptr_t itself. */
QX_HEADER_CHECK(pointer_slots_hold_pointers, sizeof(intptr_t) >= sizeof(void *));
