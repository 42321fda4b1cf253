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
