// Registers the schema text drivers: fixed-format text (19), fixed-format text with a QX schema
// (46, and 53 named by its data file) and delimited text with a QX schema (55).
#include "engine/formats/text/schema_internal.h"
#include "engine/formats/text/qx_schema.h"

namespace qxe {

namespace {

FormatDriver schema_driver(int code, const char *name, bool sniffs) {
    FormatDriver d;
    d.code = code;
    d.name = name;
    d.open_reader = [](const std::string &path, DriverContext &ctx, Status &st) {
        return open_schema_text_reader(path, ctx, st);
    };
    d.make_writer = [code]() { return make_schema_text_writer(code); };
    if (sniffs) d.sniff = [](const unsigned char *head, size_t n) { return looks_like_schema(head, n); };
    return d;
}

const DriverRegistration kFixedText(schema_driver(kCodeFixedText, "Fixed Format ASCII File", false));
const DriverRegistration kSchemaFixed(schema_driver(kCodeSchemaFixed, "ASCII/Text File - Fixed Format (QX Schema)",
                                                    true));
const DriverRegistration kSchemaData(schema_driver(kCodeSchemaData,
                                                   "ASCII/Text File - Fixed Format (QX Schema data)", false));
// Only 46, the family code, claims schema files by their content.
const DriverRegistration kSchemaDelimited(schema_driver(kCodeSchemaDelimited,
                                                        "ASCII/Text File - Delimited (QX Schema)", false));

}  // namespace

}  // namespace qxe
