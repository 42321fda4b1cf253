/* qxengn32.h - the C interface of the transfer engine (libqxengn32).
 *
 * Both programs and the common library call the engine only through this header.
 */
#ifndef QXENGN32_H
#define QXENGN32_H

#include <stdint.h>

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
 * the address handed to QX_SetTransferSettings. */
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


/* Replaces the heap text in *slot with a fresh copy of text (NULL leaves the slot NULL),
 * freeing the old text first when free_old is not 0. The copy is freed with free().
 * Returns 0, or -1 when slot is NULL or the copy cannot be allocated. */
QX_API int QX_AssignString(char **slot, const char *text, int free_old);

/* Dataset information: code selects what is asked, *inout and text carry the value.
 * Returns 0 on success, a negative value on failure (unknown code or environment). */
QX_API int QX_GetDatasetInfo(int env, int code, int *inout, char *text);

#ifdef __cplusplus
}
#endif

#endif /* QXENGN32_H */
