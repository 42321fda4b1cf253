/* copy_request.cpp - the one copy request, and the end of a statement that used it. */
#include "qx/transfers/copy_request.h"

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
