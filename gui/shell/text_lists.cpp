/* text_lists.cpp - the shared word lists. */
#include "gui/shell/text_lists.h"

const wchar_t *const date_frequency_names[6] = {
    L"Autosense from date variable", L"daily", L"weekly", L"monthly", L"quarterly", L"annual"};

const wchar_t *const first_specified_none_words[3] = {L"first", L"specified", L"none"};

const wchar_t *const first_none_specified_words[3] = {L"first", L"none", L"specified"};

const wchar_t *const var_type_names[9] = {L"string", L"byte", L"int",  L"long",    L"float",
                                          L"double", L"date", L"time", L"datetime"};

/* Spelled as SAS spells its data representations. */
const wchar_t *const sas_platform_names[16] = {
    L"ALPHA_TRUE64", L"ALPHA_VMS_32",   L"ALPHA_VMS_64",   L"ALPHA_IA64",
    L"HP_UX_32",     L"HP_UX_64",       L"INTEL_ABI",      L"LINUX_32",
    L"MIPS_ABI",     L"OS2",            L"RS_6000_AIX_32", L"RS_6000_AIX_64",
    L"SOLARIS_32",   L"SOLARIS_64",     L"WINDOWS_32",     L"WINDOWS_64"};

const wchar_t *text_list_entry(const wchar_t *const *list, std::size_t count, long index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        return nullptr;
    return list[index];
}
