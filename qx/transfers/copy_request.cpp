/* copy_request.cpp - the one copy request, and the end of a statement that used it. */
#include "qx/transfers/copy_request.h"

#include <cstring>

#include "qx/language/messages.h"

copy_request_record copy_request;

void clear_transfer_spec(void)
{
    copy_request.input_row = nullptr;
    copy_request.output_row = nullptr;
    copy_request.input_file[0] = '\0';
    copy_request.output_file[0] = '\0';
}

int output_is_variant(void)
{
    return (copy_request.output_row != nullptr && (copy_request.output_row->flags & FMT_VARIANT) != 0)
               ? 1
               : 0;
}

bool set_request_text(char *field, size_t size, const std::string &text)
{
    if (text.size() + 1 > size)
        return false;
    memcpy(field, text.c_str(), text.size() + 1);
    return true;
}

bool store_request_text(char *field, size_t size, const char *text, const char *message, const char *shown)
{
    if (!set_request_text(field, size, text)) {
        qx_message(message, shown, QX_MSG_ERROR);
        return false;
    }
    return true;
}
