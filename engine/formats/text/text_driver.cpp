// The text family's face to the table of formats: delimited text (QXF_DELIMITED), fixed-format
// text (QXF_FIXED), the QX schema formats (QXF_SCHEMA_FIXED, QXF_SCHEMA_DATA,
// QXF_SCHEMA_DELIMITED) and HTML tables (QXF_HTML, written only).
#include "engine/formats/format_factories.h"
#include "engine/formats/text/qx_schema.h"
#include "engine/formats/text/text_internal.h"
#include "engine/qxcodes.h"

namespace qxe::formats {

std::unique_ptr<Reader> open_delimited_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return delimited::open_delimited_reader(path, ctx, st);
}

std::unique_ptr<Writer> make_delimited_writer() { return delimited::make_delimited_writer(); }

std::unique_ptr<Reader> open_schema_text_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return qxe::open_schema_text_reader(path, ctx, st);
}

std::unique_ptr<Writer> make_fixed_text_writer() { return make_schema_text_writer(QXF_FIXED); }

std::unique_ptr<Writer> make_schema_fixed_writer() { return make_schema_text_writer(QXF_SCHEMA_FIXED); }

std::unique_ptr<Writer> make_schema_data_writer() { return make_schema_text_writer(QXF_SCHEMA_DATA); }

std::unique_ptr<Writer> make_schema_delimited_writer() { return make_schema_text_writer(QXF_SCHEMA_DELIMITED); }

bool sniff_schema(const unsigned char *head, size_t n) { return looks_like_schema(head, n); }

std::unique_ptr<Writer> make_html_writer() { return qxe::make_html_writer(); }

}  // namespace qxe::formats
