/* help_pages_main.cpp - qx_help_pages FOLDER: writes the pages of the help book that come from
 * the program's own tables, so that they say what was built: qx_options.html (every option
 * the set statement reaches, by group, with its default and the values it takes) and
 * qx_format_table.html (every format a statement can name, with its tag and extensions).
 * The build runs it and puts the pages beside the written ones. */
#include <cstdio>
#include <string>

#include "qx/commands/option_commands.h"
#include "qx/transfers/format_table.h"
#include "engine/qxengn32.h"

namespace {

std::string escaped(const char *text)
{
    std::string out;
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        switch (*p) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += *p; break;
        }
    }
    return out;
}

bool write_page(const std::string &path, const std::string &title, const std::string &body)
{
    FILE *file = fopen(path.c_str(), "w");
    if (file == nullptr) {
        fprintf(stderr, "qx_help_pages: cannot write %s\n", path.c_str());
        return false;
    }
    fprintf(file,
            "<html>\n<head><meta charset=\"UTF-8\"><title>%s</title></head>\n<body>\n<h2>%s</h2>\n%s"
            "<p><a href=\"qx.html\">The command processor qx</a></p>\n</body>\n</html>\n",
            title.c_str(), title.c_str(), body.c_str());
    return fclose(file) == 0;
}

std::string options_body()
{
    std::string body =
        "<p>Every option is set with <tt>set NAME VALUE</tt> and stays set for the rest of the run "
        "(<tt>set_opt</tt> forgets them all). A value an option does not take is refused with "
        "\"Invalid parameter in SET command\" and the values it takes; the option keeps its "
        "value. Inside qx, <tt>help set GROUP</tt> lists a group, and <tt>set list FILE</tt> writes "
        "every option with its default.</p>\n";
    for (int group = 0; group < 9; ++group) {
        std::string rows;
        for (int i = 0; i < QX_OPTION_COUNT; ++i) {
            const option_record *record = QX_GetOptionDesc(i);
            if (record == nullptr || (record->flags & OPT_HIDDEN) != 0 || static_cast<int>(record->group & 0xF) != group)
                continue;
            rows += "<tr><td><tt>" + escaped(record->name) + "</tt></td><td><tt>" + escaped(record->default_text) +
                    "</tt></td><td>" + escaped(option_valid_words(i).c_str()) + "</td><td>" +
                    escaped(record->description) + "</td></tr>\n";
        }
        if (rows.empty())
            continue;
        body += std::string("<h3>") + escaped(option_groups[group]) + " options</h3>\n<table border=\"1\">\n"
                "<tr><th>Option</th><th>Default</th><th>Values</th><th>Description</th></tr>\n" + rows +
                "</table>\n";
    }
    return body;
}

std::string formats_body()
{
    std::string body =
        "<p>Each file of a statement names its format by its extension, or by a tag written before "
        "it (<tt>copy spss in.dat stata out.dat</tt>). The first row that matches counts. Which "
        "formats are built, and what each keeps, is on the page <a href=\"qx_formats.html\">Formats "
        "and what they keep</a>; every other format answers \"... is not supported\".</p>\n"
        "<table border=\"1\">\n<tr><th>Extensions</th><th>Tag</th><th>Format</th><th>Use</th></tr>\n";
    for (int i = 0; i < FORMAT_TABLE_ROWS; ++i) {
        const format_entry &row = format_table[i];
        if (row.description == nullptr || row.description[0] == '\0' || (row.flags & FMT_HIDDEN) != 0)
            continue;
        const char *use = (row.flags & FMT_OUTPUT_ONLY) != 0  ? "output only"
                          : (row.flags & FMT_INPUT_ONLY) != 0 ? "input only"
                                                              : "input and output";
        body += "<tr><td><tt>" + escaped(row.extensions) + "</tt></td><td><tt>" + escaped(row.tag) + "</tt></td><td>" +
                escaped(row.description) + "</td><td>" + use + "</td></tr>\n";
    }
    return body + "</table>\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: qx_help_pages FOLDER\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    bool ok = write_page(folder + "qx_options.html", "Options of the set statement", options_body());
    ok = write_page(folder + "qx_format_table.html", "Formats, tags and extensions", formats_body()) && ok;
    return ok ? 0 : 1;
}
