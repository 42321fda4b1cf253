// SAS value labels: formats catalogues read through readstat, PROC FORMAT programs written.
#include "engine/formats/sas/sas_catalogue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include <readstat.h>

#include "common/text_nocase.h"
#include "engine/core/path_macros.h"
#include "engine/core/value_convert.h"
#include "engine/formats/shared/readstat_source.h"
#include "engine/formats/sas/sas_internal.h"
#include "engine/formats/sas/sas_formats.h"
#include "engine/formats/sas/xport_library.h"
#include "engine/options/option_ids.h"
#include "engine/qxcodes.h"

namespace qxe::sas {
namespace {

// Brings value labels into a dictionary from a separate formats file, and writes a dictionary's
// labels out as a PROC FORMAT program. For reading, attach_formats_file settles which file to use,
// tells its kind from the first bytes, and hands it to the catalogue, data set or transport
// reader; each fills a list of label sets, which are then matched to variables by format name. The
// data set and transport readers both gather one record's cells in FormatsDataSetRead and let
// finish_record turn them into a label. Names are compared in capitals through this helper, which
// changes ASCII letters and leaves other bytes alone.
std::string upper(std::string s) {
    for (char &ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

// The folder (without a trailing '/') and the base name (without the extension) of a path.
struct CatalogueRead {
    // Owned by the caller of read_catalogue; the callbacks append to it while the parse runs.
    std::vector<LabelSet> *sets = nullptr;
    // Format name in capitals to its position in sets. Positions stay valid when the vector grows,
    // which pointers to its elements would not.
    std::map<std::string, size_t> index;
    std::string error;
};

// Called by readstat for each label, with the CatalogueRead given to the parse as ctx. The first
// label of a format creates its set, and later ones find it through the index, so sets keep the
// order in which their names first appear. Returning READSTAT_HANDLER_OK lets the parse go on.
int on_catalogue_label(const char *set_name, readstat_value_t value, const char *label, void *ctx) {
    auto *read = static_cast<CatalogueRead *>(ctx);
    const std::string name = set_name != nullptr ? set_name : "";
    auto it = read->index.find(upper(name));
    if (it == read->index.end()) {
        it = read->index.emplace(upper(name), read->sets->size()).first;
        read->sets->push_back(LabelSet{name, !name.empty() && name[0] == '$', {}});
    }
    LabelSet &set = (*read->sets)[it->second];
    ValueLabel vl;
    vl.label = label != nullptr ? label : "";
    if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
        vl.is_string = true;
        // A string value makes the whole set a character set, even if its name lacks the '$'. The
        // type check in attach_formats_file relies on this flag.
        set.is_string = true;
        const char *s = readstat_string_value(value);
        vl.string_value = s != nullptr ? s : "";
    } else if (readstat_value_is_tagged_missing(value)) {
        // The tag letter becomes an offset from kMissingA, so 'C' gives kMissingA + 2. A tag other
        // than a letter or '_' is kept as the plain missing value.
        const char tag = readstat_value_tag(value);
        vl.missing = tag >= 'A' && tag <= 'Z' ? static_cast<uint8_t>(kMissingA + (tag - 'A'))
                     : tag == '_'             ? static_cast<uint8_t>(kMissingUnderscore)
                                              : static_cast<uint8_t>(kSysMissing);
    } else if (readstat_value_is_system_missing(value)) {
        vl.missing = kSysMissing;
    } else {
        vl.number = readstat_double_value(value);
        // Infinities and NaNs are passed over without stopping the parse. The set itself has
        // already been created.
        if (!std::isfinite(vl.number)) return READSTAT_HANDLER_OK;
    }
    set.labels.push_back(std::move(vl));
    return READSTAT_HANDLER_OK;
}

void on_catalogue_error(const char *message, void *ctx) {
    auto *read = static_cast<CatalogueRead *>(ctx);
    // The first message is kept, and later ones do not replace it; read_catalogue hands it to
    // readstat_status when the parse fails.
    if (read->error.empty() && message != nullptr) {
        read->error = message;
        while (!read->error.empty() && (read->error.back() == '\n' || read->error.back() == ' ')) read->error.pop_back();
    }
}

// What a formats file holds, from its first bytes.
enum class FormatsKind { Catalogue, DataSet, Transport, CportLibrary, Unknown };

// A file that cannot be opened leaves n at 0, fails each test and comes out as Unknown.
FormatsKind formats_kind(const std::string &path) {
    unsigned char head[80] = {};
    size_t n = 0;
    if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
        n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    // The two magic numbers differ in one byte, at offset 15: 0x63 for a catalogue, 0x60 for a
    // data set. At most one of these tests can succeed.
    if (looks_like_sas7bcat(head, n)) return FormatsKind::Catalogue;
    if (looks_like_sas7bdat(head, n)) return FormatsKind::DataSet;
    const std::string text(reinterpret_cast<const char *>(head), n);
    // rfind from position 0 can match only at the start, so this is a prefix test. The next test
    // accepts its marker anywhere in the bytes read.
    if (text.rfind("HEADER RECORD*******LIB", 0) == 0) return FormatsKind::Transport;
    if (text.find("**COMPRESSED**") != std::string::npos) return FormatsKind::CportLibrary;
    return FormatsKind::Unknown;
}

// Without options each setting counts as off.
bool yes(const DriverContext &ctx, int record) { return ctx.options != nullptr && ctx.options->value(record) != 0; }

// Text that reads back as the same number, by the engine's rule for numbers as text.
std::string number_text(double v) { return format_number_text(v, 15); }

// Builds a SAS literal in single quotes, where a quote inside is written twice: it's becomes
// 'it''s'. Line breaks turn into blanks, which keeps each literal on one line of the program.
std::string sas_quoted(const std::string &s) {
    std::string out = "'";
    for (char ch : s) {
        if (ch == '\'') out += "''";
        else if (ch == '\n' || ch == '\r') out += ' ';
        else out += ch;
    }
    return out + "'";
}

// Inverse of the parsing in finish_record: kMissingA + 2 is written as .C, and a code that is
// neither a letter nor the underscore as a plain point.
std::string missing_text(uint8_t code) {
    if (code >= kMissingA && code <= kMissingZ) return std::string(".") + static_cast<char>('A' + (code - kMissingA));
    if (code == kMissingUnderscore) return "._";
    return ".";
}

// A format name SAS accepts: a SAS name that does not end in a digit, '$' first for a character
// format, 32 bytes at most with the '$'; different from the names already given.
std::string format_name(const std::string &wanted, bool is_string, std::set<std::string> &used) {
    std::string bare = wanted;
    // The '$' is taken off here and put back on return, so a name that already has one does not
    // get two.
    if (!bare.empty() && bare[0] == '$') bare.erase(0, 1);
    // A character format gives up one of its 32 bytes to the '$'.
    const size_t limit = is_string ? 31 : 32;
    std::string base = sas_name(bare, limit - 2);
    // Digits at the end of a format reference are its width, so a base of AGE1 is changed to
    // AGE1F.
    if (base.back() >= '0' && base.back() <= '9') base += 'F';
    std::string name = base;
    // A second AGE becomes AGE_A, a third AGE_B. The set holds names in capitals with their '$',
    // so age and AGE collide while AGE and $AGE do not.
    for (char suffix = 'A'; used.count(upper((is_string ? "$" : "") + name)) != 0 && suffix <= 'Z'; ++suffix)
        name = base + "_" + suffix;
    used.insert(upper((is_string ? "$" : "") + name));
    return (is_string ? "$" : "") + name;
}

}  // namespace

// Needs 32 bytes; a shorter head is refused before the comparison.
bool looks_like_sas7bcat(const unsigned char *head, size_t n) {
    static const unsigned char kMagic[32] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                             0x00, 0xc2, 0xea, 0x81, 0x63, 0xb3, 0x14, 0x11, 0xcf, 0xbd, 0x92,
                                             0x08, 0x00, 0x09, 0xc7, 0x31, 0x8c, 0x18, 0x1f, 0x10, 0x11};
    return n >= sizeof kMagic && std::memcmp(head, kMagic, sizeof kMagic) == 0;
}

// Returns true with the expanded text in out, or false with a message in error that names the
// macro. The writer uses it for the program's path, attach_formats_file for the formats file.
bool expand_file_macros(const std::string &text, const std::string &input, const std::string &output,
                        std::string &out, std::string &error) {
    std::string missing;
    if (qxe::expand_path_macros(text, input, output, out, &missing)) return true;
    error = "Macro " + missing + " could not be expanded in " + text;
    return false;
}

// Replaces the contents of sets. On a failed parse the labels gathered so far are dropped, so the
// caller gets the complete list or an empty one.
Status read_catalogue(const std::string &path, const std::string &encoding, std::vector<LabelSet> &sets) {
    sets.clear();
    CatalogueRead read;
    read.sets = &sets;
    readstat_parser_t *parser = readstat_parser_init();
    if (parser == nullptr) return Status::error(Error::kOutOfMemory);
    readstat_set_value_label_handler(parser, on_catalogue_label);
    readstat_set_error_handler(parser, on_catalogue_error);
    // Has to be set before the parse starts. An empty encoding leaves the choice to readstat.
    if (!encoding.empty()) readstat_set_file_character_encoding(parser, encoding.c_str());
    const readstat_error_t rc = readstat_parse_sas7bcat(parser, path.c_str(), &read);
    // Freed before the result is examined, so success and failure both release the parser.
    readstat_parser_free(parser);
    if (rc != READSTAT_OK) {
        sets.clear();
        return rstat::readstat_status(rc, path, read.error);
    }
    return Status::ok();
}

namespace {

// A data set of formats as PROC FORMAT's CNTLOUT= writes it: one record per value (or range) with
// the format's name, START and END as text, LABEL, TYPE (N numeric, C character, I and J
// informats) and HLO (L low, H high, O other...).
struct FormatsDataSetRead {
    // The order must match the kNames arrays in on_formats_variable and read_formats_transport,
    // which are indexed by these values. kColumns is the count.
    enum Column { kName, kStart, kEnd, kLabel, kType, kHlo, kColumns };
    // Position of each column in the file, or -1 while it has not been found.
    int index[kColumns] = {-1, -1, -1, -1, -1, -1};
    // Texts of the current record. A column that is absent or missing has to be left empty here,
    // since finish_record reads empty as "not given".
    std::string cells[kColumns];
    int current = -1;  // record being gathered
    std::vector<LabelSet> *sets = nullptr;
    std::map<std::string, size_t> by_name;
    // Counts records that are more than a single value, whether the label was kept on START or
    // left out. attach_formats_file reports the total in a warning.
    int ranges = 0;
    std::string error;

    // Turns the gathered cells into one label. The first call from on_formats_value finds current
    // at -1 and does nothing, as no record has been gathered by then.
    void finish_record() {
        if (current < 0) return;
        const std::string type = upper(cells[kType]);
        const std::string hlo = upper(cells[kHlo]);
        if (cells[kName].empty() || type == "I" || type == "J" || type == "P") return;  // informats, pictures
        if (hlo.find_first_of("LHOF") != std::string::npos) {
            ++ranges;  // LOW, HIGH, OTHER, or a label that is itself a format
            return;
        }
        // Any type that gets this far and is not C counts as numeric, including the empty text of
        // a file without a TYPE column.
        const bool is_string = type == "C";
        // The '$' keeps a character format apart from a numeric one of the same name: GENDER with
        // type C goes to $GENDER, with type N to GENDER.
        const std::string name = (is_string ? "$" : "") + upper(cells[kName]);
        auto it = by_name.find(name);
        if (it == by_name.end()) {
            it = by_name.emplace(name, sets->size()).first;
            sets->push_back(LabelSet{name, is_string, {}});
        }
        ValueLabel vl;
        vl.label = cells[kLabel];
        vl.is_string = is_string;
        std::string start = cells[kStart];
        std::string end = cells[kEnd];
        if (is_string) {
            vl.string_value = start;
            // A range keeps its label on the first value and is counted: "A" to "C" labels "A" and
            // adds one.
            if (!end.empty() && end != start) ++ranges;
        } else {
            auto trim = [](std::string &t) {
                while (!t.empty() && t.front() == ' ') t.erase(t.begin());
                while (!t.empty() && t.back() == ' ') t.pop_back();
            };
            // Numbers stored as text may be padded with blanks. Both ends are trimmed so that " 1"
            // and "1" count as one value and not as a range.
            trim(start);
            trim(end);
            const std::string u = upper(start);
            // Missing codes are recognized before strtod, which would not accept them as numbers.
            // A start of .B gives kMissingA + 1.
            if (u == ".") {
                vl.missing = kSysMissing;
            } else if (u == "._") {
                vl.missing = kMissingUnderscore;
            } else if (u.size() == 2 && u[0] == '.' && u[1] >= 'A' && u[1] <= 'Z') {
                vl.missing = static_cast<uint8_t>(kMissingA + (u[1] - 'A'));
            } else {
                char *stop = nullptr;
                vl.number = std::strtod(start.c_str(), &stop);
                // The whole text must be one finite number. For "12abc" strtod stops at the 'a',
                // so the record is counted and its label left out.
                if (start.empty() || stop == nullptr || *stop != '\0' || !std::isfinite(vl.number)) {
                    ++ranges;  // not a value this reader can place
                    return;
                }
            }
            if (!end.empty() && end != start) ++ranges;
        }
        (*sets)[it->second].labels.push_back(std::move(vl));
    }
};

// Notes where the needed columns are as readstat announces each variable. Names are matched in any
// case and other columns are ignored.
int on_formats_variable(int index, readstat_variable_t *var, const char *, void *ctx) {
    auto *read = static_cast<FormatsDataSetRead *>(ctx);
    const char *name = readstat_variable_get_name(var);
    const std::string key = upper(name != nullptr ? name : "");
    static const char *const kNames[] = {"FMTNAME", "START", "END", "LABEL", "TYPE", "HLO"};
    for (int c = 0; c < FormatsDataSetRead::kColumns; ++c)
        if (key == kNames[c]) read->index[c] = index;
    return READSTAT_HANDLER_OK;
}

// Values arrive one cell at a time, and a new observation number is the sign that the previous
// record is complete. No such sign follows the last record, so read_formats_data_set finishes that
// one itself.
int on_formats_value(int obs, readstat_variable_t *var, readstat_value_t value, void *ctx) {
    auto *read = static_cast<FormatsDataSetRead *>(ctx);
    if (obs != read->current) {
        read->finish_record();
        read->current = obs;
        // Without this a missing cell would keep the text of the record before it.
        for (std::string &cell : read->cells) cell.clear();
    }
    const int index = readstat_variable_get_index(var);
    for (int c = 0; c < FormatsDataSetRead::kColumns; ++c) {
        // Columns that were not found hold -1, which matches no variable's index.
        if (read->index[c] != index) continue;
        if (readstat_value_type_class(value) == READSTAT_TYPE_CLASS_STRING) {
            const char *text = readstat_string_value(value);
            read->cells[c] = text != nullptr ? text : "";
        } else if (!readstat_value_is_system_missing(value) && !readstat_value_is_tagged_missing(value)) {
            read->cells[c] = number_text(readstat_double_value(value));
        }
    }
    return READSTAT_HANDLER_OK;
}

void on_formats_error(const char *message, void *ctx) {
    auto *read = static_cast<FormatsDataSetRead *>(ctx);
    if (read->error.empty() && message != nullptr) read->error = message;
}

}  // namespace

// On success ranges holds the number of records counted as ranges. On failure sets is empty and
// ranges is 0.
Status read_formats_data_set(const std::string &path, const std::string &encoding, std::vector<LabelSet> &sets,
                             int &ranges) {
    sets.clear();
    ranges = 0;
    FormatsDataSetRead read;
    read.sets = &sets;
    readstat_parser_t *parser = readstat_parser_init();
    if (parser == nullptr) return Status::error(Error::kOutOfMemory);
    readstat_set_variable_handler(parser, on_formats_variable);
    readstat_set_value_handler(parser, on_formats_value);
    readstat_set_error_handler(parser, on_formats_error);
    if (!encoding.empty()) readstat_set_file_character_encoding(parser, encoding.c_str());
    const readstat_error_t rc = readstat_parse_sas7bdat(parser, path.c_str(), &read);
    readstat_parser_free(parser);
    if (rc != READSTAT_OK) {
        sets.clear();
        return rstat::readstat_status(rc, path, read.error);
    }
    // END, TYPE and HLO may be absent. Their cells then stay empty, which finish_record takes as a
    // single numeric value.
    if (read.index[FormatsDataSetRead::kName] < 0 || read.index[FormatsDataSetRead::kStart] < 0 ||
        read.index[FormatsDataSetRead::kLabel] < 0) {
        sets.clear();
        return read_failure(Error::kBadInput, path, "it is not a data set of formats (it needs FMTNAME, START and LABEL)");
    }
    // Stores the last record, which no later observation has pushed out. With no records at all,
    // current is still -1 and nothing happens.
    read.finish_record();
    ranges = read.ranges;
    return Status::ok();
}

Status read_formats_transport(const std::string &path, const std::string &member, const std::string &charset,
                              std::vector<LabelSet> &sets, int &ranges, std::string &used_member) {
    sets.clear();
    ranges = 0;
    xport::XportLibrary library;
    Status st = xport::scan_xport_library(path, library);
    if (!st) return st;
    // The member named, as spelled or in another case; unnamed, SAS_FMTS or a library's only member.
    const xport::XportMember *m = nullptr;
    const std::string wanted = member.empty() ? "SAS_FMTS" : member;
    // The first pass wants the exact spelling and the second ignores case, so with members Fmts
    // and FMTS a request for FMTS gets the second one.
    for (int pass = 0; pass < 2 && m == nullptr; ++pass)
        for (const xport::XportMember &cand : library.members)
            if (pass == 0 ? cand.name == wanted : equal_nocase(cand.name, wanted)) {
                m = &cand;
                break;
            }
    // The only member is taken just when the caller named none. A named member that is absent is
    // an error even in a library of one.
    if (m == nullptr && member.empty() && library.members.size() == 1) m = &library.members[0];
    if (m == nullptr) {
        std::string list;
        // The members are listed in the message so that the user can correct the setting.
        for (const xport::XportMember &cand : library.members) list += (list.empty() ? "" : ", ") + cand.name;
        return read_failure(Error::kNotFound, path, "the SAS transport library has no data set " + wanted +
                                                        (list.empty() ? std::string() : " (its members: " + list + ")"));
    }
    // m points into library.members, so the library must stay in place and unchanged until the
    // member has been read.
    used_member = m->name;

    // The member is read as the transport reader reads a data member: readstat sees the library
    // header and the member's bytes; its records arrive in batches and are taken one by one.
    rstat::ReadstatSource source(path, readstat_parse_xport);
    // Offset and length pairs: the library header first, then the chosen member, leaving out the
    // members between them.
    source.set_segments({{0, xport::kLibraryHeaderLength}, {m->offset, m->length()}});
    // Texts that are UTF-8 are taken as such, the others converted from the library's set.
    st = source.set_legacy_text(charset, nullptr);
    if (!st) return st;
    source.set_value_labels(false);
    rstat::SourceLayout layout;
    st = source.read_layout(layout);
    if (!st) return st;
    FormatsDataSetRead read;
    read.sets = &sets;
    static const char *const kNames[] = {"FMTNAME", "START", "END", "LABEL", "TYPE", "HLO"};
    // The column number is the variable's place in the layout, which is also its place in the
    // batch read below.
    for (size_t i = 0; i < layout.dict.vars.size(); ++i)
        for (int c = 0; c < FormatsDataSetRead::kColumns; ++c)
            if (upper(layout.dict.vars[i].name) == kNames[c]) read.index[c] = static_cast<int>(i);
    if (read.index[FormatsDataSetRead::kName] < 0 || read.index[FormatsDataSetRead::kStart] < 0 ||
        read.index[FormatsDataSetRead::kLabel] < 0)
        return read_failure(Error::kBadInput, path,
                            "member " + m->name + " is not a data set of formats (it needs FMTNAME, START and LABEL)");
    // Reading starts once the needed columns are known to exist, with the same column kinds that
    // are used below to tell strings from numbers.
    st = source.start(layout.kinds);
    if (!st) return st;
    RecordBatch batch;
    batch.reset(layout.kinds.size(), rstat::ReadstatSource::kBatchRows);
    for (;;) {
        batch.clear();
        const int64_t n = source.read(batch, st);
        // A negative count is an error and zero is the end. Labels from earlier batches are
        // already in sets, so they are dropped on an error.
        if (n < 0) {
            sets.clear();
            return st;
        }
        if (n == 0) break;
        for (size_t row = 0; row < batch.rows(); ++row) {
            for (int c = 0; c < FormatsDataSetRead::kColumns; ++c) {
                std::string &cell_text = read.cells[c];
                // Cleared before the tests below, so an absent column or a missing cell is left as
                // empty text.
                cell_text.clear();
                if (read.index[c] < 0) continue;
                const Cell &cell = batch.cell(row, static_cast<size_t>(read.index[c]));
                if (cell.missing != kPresent) continue;
                if (layout.kinds[static_cast<size_t>(read.index[c])] == rstat::ColumnKind::String)
                    cell_text.assign(batch.string(cell));
                else
                    cell_text = number_text(cell.number);
                // Transport strings are padded with blanks to their width.
                while (!cell_text.empty() && cell_text.back() == ' ') cell_text.pop_back();
            }
            // finish_record needs a number that is not negative. The row within the batch will do,
            // since each record is complete here and nothing compares it with the one before.
            read.current = static_cast<int>(row);
            read.finish_record();
        }
    }
    ranges = read.ranges;
    return Status::ok();
}

// Expects dict with its label sets cleared and its variables detached, as read_dictionary leaves
// it. The dictionary is not touched until the formats file has been read in full, so a return
// before that leaves it without labels. A switched-off setting, or missing options, is a success
// with nothing done.
Status attach_formats_file(Dictionary &dict, const std::string &input_path, DriverContext &ctx) {
    if (ctx.options == nullptr) return Status::ok();
    const OptionSource &opt = *ctx.options;
    // A value given by code takes precedence over the stored setting, here and for the file name.
    const bool wanted = opt.has_code(QXO_SAS_FORMATS_ON) ? opt.code_value(QXO_SAS_FORMATS_ON) != 0
                                                        : opt.value(kOptReadSasFormats) != 0;
    if (!wanted) return Status::ok();

    std::string file;
    if (opt.has_code(QXO_SAS_FORMATS_FILE)) {
        // This name is used as it stands, while the stored setting below goes through macro
        // expansion.
        file = opt.code_text(QXO_SAS_FORMATS_FILE);
    } else {
        std::string error;
        if (!expand_file_macros(opt.text(kOptSasFormatsFile), input_path, ctx.output_path, file, error))
            return Status::error(Error::kBadSetting, error);
    }
    if (file.empty()) {
        if (!yes(ctx, kOptIgnoreFmtMissing)) return Status::error(Error::kNotFound, "No SAS formats file was named");
        if (ctx.warn) ctx.warn("No SAS formats file was named: no value labels were read");
        return Status::ok();
    }

    std::error_code ec;
    // With the error_code argument a failed lookup gives false instead of throwing, so it is
    // handled like a missing file.
    if (!std::filesystem::is_regular_file(file, ec)) {
        // The user is asked only when the setting does not already allow going on. With no one to
        // ask, or any answer but 1, the read stops.
        const bool go_on = yes(ctx, kOptIgnoreFmtMissing) ||
                           (ctx.ask && ctx.ask(QXQ_FORMATS_MISSING, file, QXQ_WHAT_FILE) == 1);
        if (!go_on) return Status::error(Error::kNotFound, "The SAS formats file " + file + " was not found");
        if (ctx.warn) ctx.warn("The SAS formats file " + file + " was not found: no value labels were read");
        return Status::ok();
    }

    // A file that cannot be used stops the read unless the settings say to go on without it.
    auto failed = [&](Status st) {
        // Going on turns the failure into a success with a warning, and the data set is read
        // without value labels.
        if (!yes(ctx, kOptIgnoreFmtErrors) && !ctx.go_on_after_format_errors) return st;
        if (ctx.warn) ctx.warn(st.message + ": no value labels were read");
        return Status::ok();
    };
    // Kinds that have no reader end here, so the second switch meets only the three that have one.
    switch (formats_kind(file)) {
        case FormatsKind::Catalogue:
        case FormatsKind::DataSet:
        case FormatsKind::Transport: break;
        case FormatsKind::CportLibrary:
            return failed(Status::error(Error::kNotSupported, "Formats in a SAS CPORT library (" + file + ") are not supported: use a format catalogue (.sas7bcat)"));
        case FormatsKind::Unknown:
            return failed(read_failure(Error::kBadInput, file, "it is not a SAS format catalogue"));
    }

    // A catalogue that does not name its character set is read in the input's.
    std::string encoding;
    {
        unsigned char head[80] = {};
        size_t n = 0;
        if (std::FILE *f = std::fopen(file.c_str(), "rb")) {
            n = std::fread(head, 1, sizeof head, f);
            std::fclose(f);
        }
        // The length test comes first because head starts as zeros: in a file too short to hold
        // the byte it would look like an undeclared character set.
        if (n > kSasEncodingOffset && head[kSasEncodingOffset] == 0 && ctx.input_charset != "system")
            encoding = ctx.input_charset;
    }
    std::vector<LabelSet> sets;
    int ranges = 0;
    Status st;
    switch (formats_kind(file)) {
        case FormatsKind::Catalogue: st = read_catalogue(file, encoding, sets); break;
        case FormatsKind::Transport: {
            // A transport file names no character set: the input's, else Windows Latin 1.
            const bool skip = ctx.options->value(kOptSkipEncoding) != 0;
            std::string member;
            st = read_formats_transport(file, opt.text(kOptFormatsDataset), skip ? "" : xport::xport_charset(ctx.input_charset),
                                        sets, ranges, member);
            break;
        }
        default: st = read_formats_data_set(file, encoding, sets, ranges); break;
    }
    // The readers' failures go through the same choice between stopping and going on as an
    // unsuitable file.
    if (!st) return failed(st);
    if (ranges > 0 && ctx.warn)
        ctx.warn(std::to_string(ranges) + " value labels of " + file +
                 " cover a range of values or LOW, HIGH or OTHER: each range kept its label on its first value, "
                 "the others were left out");

    std::map<std::string, size_t> by_name;
    // emplace does not replace an entry, so of two sets whose names differ only in case the first
    // is used.
    for (size_t i = 0; i < sets.size(); ++i) by_name.emplace(upper(sets[i].name), i);
    // Each set is copied into the dictionary once, when the first variable needs it. If two
    // variables use set 4 and the dictionary has none yet, both get label_set 0. Sets that no
    // variable names are not copied.
    std::map<size_t, int> added;  // catalogue set -> dictionary set
    int mismatched = 0;
    for (Variable &v : dict.vars) {
        std::string name = parse_sas_format(v.format).name;
        if (name.empty()) continue;
        const bool is_string = is_string_type(v.target_type);
        auto it = by_name.find(name);
        // A format without a set in the file, such as a built-in one, leaves its variable as it
        // was.
        if (it == by_name.end()) continue;
        const LabelSet &set = sets[it->second];
        // Character labels cannot describe numbers, nor the reverse, so the variable is left
        // unlabelled and counted for the warning.
        if (set.is_string != is_string) {
            ++mismatched;
            continue;
        }
        auto at = added.find(it->second);
        if (at == added.end()) {
            at = added.emplace(it->second, static_cast<int>(dict.label_sets.size())).first;
            dict.label_sets.push_back(set);
        }
        v.label_set = at->second;
        // Sets again the flag that classify removed, now that label_set points to a real set.
        v.source_type |= kVValueLabel;
    }
    if (mismatched > 0 && ctx.warn)
        ctx.warn(std::to_string(mismatched) +
                 " variables name a format of the other type (character or numeric) and were left without value labels");
    return Status::ok();
}

// names[i] is the SAS name of dict.vars[i], so both lists must be in the same order. Definitions
// are collected in a first pass over the variables and FORMAT statements in a second, because one
// format may serve several variables.
std::string proc_format_program(const Dictionary &dict, const std::vector<std::string> &names,
                                const std::string &data_path) {
    std::string folder, member;
    split_path(data_path, folder, member);
    std::set<std::string> used;
    std::map<int, std::string> formats;  // label set -> format name
    std::string values;
    for (size_t i = 0; i < dict.vars.size() && i < names.size(); ++i) {
        const Variable &v = dict.vars[i];
        const LabelSet *set = dict.labels_of(v);
        // A set shared by several variables is defined once, at the first variable that can use
        // it.
        if (set == nullptr || set->labels.empty() || formats.count(v.label_set) != 0) continue;
        const bool is_string = is_string_type(v.target_type);
        // The set is not marked as done here, so a later variable of the matching type can still
        // define it.
        if (set->is_string != is_string) continue;
        // A set without a name takes the variable's. format_name makes it acceptable to SAS and
        // records it in used, so later formats avoid it.
        const std::string name = format_name(set->name.empty() ? names[i] : set->name, is_string, used);
        formats[v.label_set] = name;
        values += "  VALUE " + name + "\n";
        for (const ValueLabel &vl : set->labels) {
            std::string value;
            // A missing code is tested before the number, because such a label carries its value
            // in missing and not in number.
            if (is_string) value = sas_quoted(vl.string_value);
            else if (vl.missing != kPresent) value = missing_text(vl.missing);
            else value = number_text(vl.number);
            values += "    " + value + " = " + sas_quoted(vl.label) + "\n";
        }
        values += "  ;\n";
    }

    std::string text = "/* Value labels of the SAS data set " + member + ": run this program to build its formats\n"
                       "   and attach them to its variables. */\n";
    text += "LIBNAME qxout " + sas_quoted(folder) + ";\n\n";
    // With no definitions the program ends here, leaving out the PROC steps that would have
    // nothing to do.
    if (values.empty()) return text + "/* The data set has no value labels. */\n";
    text += "PROC FORMAT LIBRARY=qxout;\n" + values + "RUN;\n\n";
    // SAS looks for formats in its own default places, so the library just filled has to be added
    // to the search for the variables to find theirs.
    text += "OPTIONS FMTSEARCH=(qxout work);\n\n";
    std::string attach;
    // Writes one FORMAT statement for each defined set, in the order of the set numbers.
    for (const auto &[set, name] : formats) {
        std::string vars;
        for (size_t i = 0; i < dict.vars.size() && i < names.size(); ++i)
            if (dict.vars[i].label_set == set && is_string_type(dict.vars[i].target_type) == (name[0] == '$'))
                vars += " " + names[i];
        // The point marks the name as a format: variables Q1 and Q2 with YESNO give FORMAT Q1 Q2
        // YESNO.;
        attach += "    FORMAT" + vars + " " + name + ".;\n";
    }
    if (!attach.empty()) {
        // A member name that sas_name would change is not a plain SAS name, so it is written as a
        // name literal: my data becomes 'my data'n.
        const std::string literal = sas_name(member, 32) == member ? member : sas_quoted(member) + "n";
        text += "PROC DATASETS LIBRARY=qxout NOLIST;\n  MODIFY " + literal + ";\n" + attach + "RUN;\nQUIT;\n";
    }
    return text;
}

}  // namespace qxe::sas
