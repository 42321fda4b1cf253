/* pending_settings.cpp - the texts stored for the next transfer. */
#include "qx/transfers/pending_settings.h"

#include <cstdlib>
#include <cstring>

#include "qx/language/messages.h"

char *where_text = nullptr;
char *drop_keep_text = nullptr;
char *types_inline_text = nullptr;
char types_file_name[TYPES_FILE_NAME_SIZE] = "";
int types_file_keep = 0;

void release_pending_text(char **slot)
{
    if (slot == nullptr)
        return;
    free(*slot);
    *slot = nullptr;
}

int store_pending_text(char **slot, const char *text)
{
    if (slot == nullptr)
        return -1;
    release_pending_text(slot);
    if (text == nullptr)
        return 0;
    size_t size = strlen(text) + 1;
    char *copy = static_cast<char *>(malloc(size));
    if (copy == nullptr) {
        qx_message("Not enough memory to store the statement", nullptr, QX_MSG_ERROR);
        return -1;
    }
    memcpy(copy, text, size);
    *slot = copy;
    return 0;
}
