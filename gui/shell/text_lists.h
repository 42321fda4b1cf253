/* text_lists.h - constant word lists that turn small integers of the option table into the
 * words shown in choices and written into command files. Their order is their meaning: users
 * index them by number. */
#ifndef QX_GUI_TEXT_LISTS_H
#define QX_GUI_TEXT_LISTS_H

#include <cstddef>

extern const wchar_t *const date_frequency_names[6];
extern const wchar_t *const first_specified_none_words[3];
extern const wchar_t *const first_none_specified_words[3];
/* By the target-type code of a variable, 0 string .. 8 datetime. */
extern const wchar_t *const var_type_names[9];
/* SAS data representations: the value v of the record (1 .. 16) selects entry v - 1. */
extern const wchar_t *const sas_platform_names[16];

/* Entry index of list (count entries), or nullptr when index is out of range: a stored value
 * never indexes past a list. */
const wchar_t *text_list_entry(const wchar_t *const *list, std::size_t count, long index);

template <std::size_t N>
const wchar_t *text_list_entry(const wchar_t *const (&list)[N], long index)
{
    return text_list_entry(list, N, index);
}

#endif
