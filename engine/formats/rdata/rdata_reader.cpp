// R workspace and serialized-object reader (through librdata). Every object of a workspace is a
// member: a data frame (its columns), a vector or a factor (one column), a matrix (one column
// per matrix column, NAME_1, NAME_2 ...). A serialized object (.rds) is one member named after the
// file. librdata hands over a whole column at a time: the chosen member's columns go to a
// private temporary file as they arrive and the records are read from there, so memory holds one
// column at most while the file is parsed and a batch of records afterwards.
//
// NA is system missing for every type. Dates (class Date) and date-times (POSIXct) become day
// values; factors become strings or numbers with value labels by record 59 (code 91 in its place).
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "common/text_nocase.h"
#include "engine/formats/rdata/rdata_internal.h"
#include "engine/formats/shared/readstat_reader.h"
#include "engine/options/option_ids.h"
#include "engine/qxcodes.h"
#include "engine/qxoptions.h"

namespace qxe::rdata {
namespace {

struct Member {
    std::string name;
    int kind = 0;  // QXI_R_*; 0 not identified
};

// One column of the chosen member as the store holds it.
struct StoredColumn {
    std::string name;
    rdata_type_t type = RDATA_TYPE_REAL;
    std::vector<std::string> levels;  // of a factor
    size_t longest = 0;               // of a text
};

// What a parse gathers: the members, and the columns of the one being loaded (-1: none).
struct ParseState {
    std::string default_name;
    std::vector<Member> members;
    int wanted = -1;
    ColumnStore *store = nullptr;
    std::vector<StoredColumn> columns;
    std::vector<std::string> pending_levels;  // the levels of the factor column that comes next
    int32_t dims[2] = {0, 0};
    bool have_dims = false;
    int text_column = -1;                     // the stored column that text values go to
    bool failed = false;                      // writing the store failed
    std::string error;                        // librdata's message

    bool loading() const { return wanted >= 0 && static_cast<int>(members.size()) - 1 == wanted; }
};

int on_table(const char *name, void *ctx) {
    auto *s = static_cast<ParseState *>(ctx);
    s->members.push_back(Member{name != nullptr && *name != '\0' ? name : s->default_name, 0});
    s->pending_levels.clear();
    s->have_dims = false;
    s->text_column = -1;
    return 0;
}

void store_value(ParseState *s, rdata_type_t type, const void *data, long i) {
    bool ok = true;
    switch (type) {
        case RDATA_TYPE_INT32:
        case RDATA_TYPE_LOGICAL: {
            int32_t v;
            std::memcpy(&v, static_cast<const char *>(data) + i * 4, 4);
            ok = s->store->put_number(v, v == INT32_MIN);
            break;
        }
        default: {
            double v;
            std::memcpy(&v, static_cast<const char *>(data) + i * 8, 8);
            ok = s->store->put_number(v, std::isnan(v));
            break;
        }
    }
    if (!ok) s->failed = true;
}

int on_column(const char *name, rdata_type_t type, void *data, long count, void *ctx) {
    auto *s = static_cast<ParseState *>(ctx);
    if (s->members.empty()) on_table(nullptr, ctx);  // a serialized object names no table
    Member &m = s->members.back();
    // Columns of a data frame come unnamed (their names follow); a vector, factor or matrix is
    // one named column.
    if (name == nullptr) m.kind = QXI_R_DATA_FRAME;
    else if (s->have_dims) m.kind = QXI_R_MATRIX;
    else if (!s->pending_levels.empty()) m.kind = QXI_R_FACTOR;
    else m.kind = QXI_R_VECTOR;
    std::vector<std::string> levels;
    levels.swap(s->pending_levels);
    if (!s->loading()) return 0;
    const bool text = type == RDATA_TYPE_STRING;
    // A matrix: its columns one after the other.
    long rows = count, parts = 1;
    if (m.kind == QXI_R_MATRIX && s->dims[0] > 0 && s->dims[1] > 0 &&
        static_cast<long>(s->dims[0]) * s->dims[1] == count) {
        rows = s->dims[0];
        parts = s->dims[1];
    }
    for (long p = 0; p < parts; ++p) {
        StoredColumn c;
        c.name = name == nullptr ? "" : parts > 1 ? std::string(name) + "_" + std::to_string(p + 1) : name;
        c.type = type;
        c.levels = levels;
        s->store->begin_column(text);
        s->columns.push_back(std::move(c));
        if (!text && data != nullptr)
            for (long i = 0; i < rows; ++i) store_value(s, type, data, p * rows + i);
    }
    s->text_column = text ? static_cast<int>(s->columns.size()) - 1 : -1;
    return s->failed ? 1 : 0;
}

int on_text(const char *value, int index, void *ctx) {
    (void)index;
    auto *s = static_cast<ParseState *>(ctx);
    if (!s->loading() || s->text_column < 0) return 0;
    StoredColumn &c = s->columns[static_cast<size_t>(s->text_column)];
    if (value != nullptr) c.longest = std::max(c.longest, std::strlen(value));
    if (!s->store->put_text(value)) s->failed = true;
    return s->failed ? 1 : 0;
}

int on_value_label(const char *value, int index, void *ctx) {
    (void)index;
    static_cast<ParseState *>(ctx)->pending_levels.emplace_back(value != nullptr ? value : "");
    return 0;
}

int on_column_name(const char *value, int index, void *ctx) {
    auto *s = static_cast<ParseState *>(ctx);
    if (!s->loading() || index < 0 || static_cast<size_t>(index) >= s->columns.size()) return 0;
    s->columns[static_cast<size_t>(index)].name = value != nullptr ? value : "";
    return 0;
}

int on_dim(const char *name, rdata_type_t type, void *data, long count, void *ctx) {
    (void)name;
    auto *s = static_cast<ParseState *>(ctx);
    if (type == RDATA_TYPE_INT32 && count == 2 && data != nullptr) {
        std::memcpy(s->dims, data, sizeof s->dims);
        s->have_dims = true;
    }
    return 0;
}

void on_error(const char *message, void *ctx) {
    if (message != nullptr) static_cast<ParseState *>(ctx)->error = message;
}

// Parses the whole file; the member `wanted` (-1: none) goes to `store`.
Status parse(const std::string &path, ParseState &state) {
    rdata_parser_t *parser = rdata_parser_init();
    if (parser == nullptr) return Status::error(Error::kOutOfMemory);
    GzInputPtr input;
    Status st = open_gz_input(path, parser, input);
    if (!st) {
        rdata_parser_free(parser);
        return st;
    }
    rdata_set_table_handler(parser, on_table);
    rdata_set_column_handler(parser, on_column);
    rdata_set_text_value_handler(parser, on_text);
    rdata_set_value_label_handler(parser, on_value_label);
    rdata_set_column_name_handler(parser, on_column_name);
    rdata_set_dim_handler(parser, on_dim);
    rdata_set_error_handler(parser, on_error);
    const rdata_error_t rc = rdata_parse(parser, path.c_str(), &state);
    rdata_parser_free(parser);
    if (state.failed) return Status::error(Error::kWrite, "Cannot write the temporary file for " + path);
    if (rc != RDATA_OK) {
        const char *what = rdata_error_message(rc);
        std::string detail = what != nullptr ? what : "not an R workspace or serialized object";
        if (!state.error.empty()) detail += " (" + state.error + ")";
        return read_failure(rc == RDATA_ERROR_OPEN ? Error::kNoAccess
                            : rc == RDATA_ERROR_UNSUPPORTED_COMPRESSION || rc == RDATA_ERROR_UNSUPPORTED_S_EXPRESSION ||
                                      rc == RDATA_ERROR_UNSUPPORTED_STORAGE_CLASS
                                ? Error::kNotSupported
                                : Error::kBadInput,
                            path, detail);
    }
    return Status::ok();
}

class RDataReader : public Reader {
public:
    // The parse that found the members has stored the first one's columns already.
    RDataReader(std::string path, ParseState first, std::unique_ptr<ColumnStore> store)
        : path_(std::move(path)), members_(std::move(first.members)), first_columns_(std::move(first.columns)),
          first_store_(std::move(store)) {}

    bool has_members() const override { return true; }
    int member_count() const override { return static_cast<int>(members_.size()); }
    std::string member_name(int index) const override {
        return index >= 0 && index < member_count() ? members_[static_cast<size_t>(index)].name : std::string();
    }
    int member_kind(const std::string &name) const override {
        const int i = find(name);
        return i >= 0 ? members_[static_cast<size_t>(i)].kind : -1;
    }

    Status select_member(const std::string &name) override {
        if (name.empty()) {
            member_ = 0;
            return Status::ok();
        }
        const int i = find(name);
        if (i < 0) {
            std::string list;
            for (const Member &m : members_) list += (list.empty() ? "" : ", ") + m.name;
            return Status::error(Error::kNotFound, "R file " + path_ + " has no object " + name + " (its objects: " + list + ")");
        }
        member_ = i;
        return Status::ok();
    }

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override {
        dict.clear();
        if (members_.empty()) return read_failure(Error::kBadInput, path_, "the file holds no object");
        ParseState state;
        if (member_ == 0 && first_store_) {
            store_ = std::move(first_store_);
            state.columns = std::move(first_columns_);
        } else {
            first_store_.reset();
            store_ = std::make_unique<ColumnStore>();
            if (!store_->open()) return Status::error(Error::kWrite, "Cannot create a temporary file for " + path_);
            state.default_name = default_name(path_);
            state.wanted = member_;
            state.store = store_.get();
            Status st = parse(path_, state);
            if (!st) return st;
        }
        if (state.columns.empty())
            return read_failure(Error::kBadInput, path_, "object " + members_[static_cast<size_t>(member_)].name +
                                                            " holds nothing to read as a data set");
        int factors_as_text = ctx.options != nullptr ? ctx.options->value(kOptRFactors) : 1;
        if (ctx.options != nullptr && ctx.options->has_code(QXO_R_FACTORS_AS_STRINGS)) factors_as_text = ctx.options->code_value(QXO_R_FACTORS_AS_STRINGS);
        columns_ = std::move(state.columns);
        rows_ = 0;
        for (size_t i = 0; i < columns_.size(); ++i) {
            StoredColumn &c = columns_[i];
            rows_ = std::max(rows_, store_->length(i));
            Variable v;
            v.input_name = v.name = c.name.empty() ? "V" + std::to_string(i + 1) : c.name;
            if (!c.levels.empty()) {
                if (factors_as_text != 0) {
                    v.source_type = kVString;
                    v.target_type = kTString;
                    size_t longest = 1;
                    for (const std::string &l : c.levels) longest = std::max(longest, l.size());
                    v.width = static_cast<int>(std::min<size_t>(longest, INT_MAX));
                } else {
                    LabelSet set{v.name, false, {}};
                    for (size_t k = 0; k < c.levels.size(); ++k)
                        set.labels.push_back(ValueLabel{false, static_cast<double>(k + 1), 0, "", c.levels[k]});
                    v.source_type = kVNumber | kVValueLabel;
                    v.target_type = kTLong;
                    v.label_set = static_cast<int>(dict.label_sets.size());
                    dict.label_sets.push_back(std::move(set));
                    c.levels.clear();  // read as numbers
                }
            } else {
                switch (c.type) {
                    case RDATA_TYPE_STRING:
                        v.source_type = kVString;
                        v.target_type = kTString;
                        v.width = static_cast<int>(std::clamp<size_t>(c.longest, 1, INT_MAX));
                        break;
                    case RDATA_TYPE_INT32: v.target_type = kTLong; break;
                    case RDATA_TYPE_LOGICAL: v.target_type = kTByte; v.width = 1; break;
                    case RDATA_TYPE_DATE: v.source_type = kVDate; v.target_type = kTDate; break;
                    case RDATA_TYPE_TIMESTAMP: v.source_type = kVDateTime; v.target_type = kTDateTime; break;
                    default: break;
                }
            }
            dict.vars.push_back(std::move(v));
        }
        dict.name = members_[static_cast<size_t>(member_)].name;
        dict.case_count = rows_;
        store_->rewind();
        row_ = 0;
        return Status::ok();
    }

    Status rewind(DriverContext &ctx) override {
        (void)ctx;
        if (!store_) return Status::error(Error::kInternal, "The dictionary has not been read");
        store_->rewind();
        row_ = 0;
        return Status::ok();
    }

    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override {
        (void)ctx;
        if (!store_ || batch.width() < columns_.size()) {
            error = Status::error(Error::kInternal, "The dictionary has not been read");
            return kReadFailed;
        }
        int64_t n = 0;
        std::string text;
        while (row_ < rows_ && !batch.full()) {
            const size_t r = batch.add_row();
            for (size_t c = 0; c < columns_.size(); ++c) {
                if (row_ >= store_->length(c)) continue;  // a shorter column: missing
                bool missing = false;
                const StoredColumn &col = columns_[c];
                if (col.type == RDATA_TYPE_STRING) {
                    if (!store_->next_text(c, text, missing)) return failed(error);
                    if (!missing) batch.set_string(r, c, text);
                    continue;
                }
                double v = 0.0;
                if (!store_->next_number(c, v, missing)) return failed(error);
                if (missing) continue;
                if (!col.levels.empty()) {
                    // A factor read as text: its code names the level.
                    if (v >= 1 && v <= static_cast<double>(col.levels.size()))
                        batch.set_string(r, c, col.levels[static_cast<size_t>(v) - 1]);
                    continue;
                }
                if (col.type == RDATA_TYPE_DATE) v += kEpochDay;
                else if (col.type == RDATA_TYPE_TIMESTAMP) v = v / 86400.0 + kEpochDay;
                batch.set_number(r, c, v);
            }
            ++row_;
            ++n;
        }
        return n;
    }

    double progress() const override { return rows_ > 0 ? static_cast<double>(row_) / static_cast<double>(rows_) : 1.0; }
    int64_t case_count() const override { return store_ ? rows_ : -1; }

    static std::string default_name(const std::string &path) { return std::filesystem::path(path).stem().string(); }

private:
    int find(const std::string &name) const {
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < members_.size(); ++i)
                if (pass == 0 ? members_[i].name == name : equal_nocase(members_[i].name, name)) return static_cast<int>(i);
        return -1;
    }
    int64_t failed(Status &error) const {
        error = read_failure(Error::kRead, path_, FilePosition::record(row_ + 1), "the temporary copy of the columns");
        return kReadFailed;
    }

    std::string path_;
    std::vector<Member> members_;
    int member_ = 0;
    std::vector<StoredColumn> first_columns_;
    std::unique_ptr<ColumnStore> first_store_;
    std::unique_ptr<ColumnStore> store_;
    std::vector<StoredColumn> columns_;
    int64_t rows_ = 0;
    int64_t row_ = 0;
};

}  // namespace

std::unique_ptr<Reader> open_rdata_reader(const std::string &path, DriverContext &ctx, Status &st) {
    (void)ctx;
    if (!rstat::check_regular_file(path, st)) return nullptr;
    auto store = std::make_unique<ColumnStore>();
    if (!store->open()) {
        st = Status::error(Error::kWrite, "Cannot create a temporary file for " + path);
        return nullptr;
    }
    ParseState state;
    state.default_name = RDataReader::default_name(path);
    state.wanted = 0;
    state.store = store.get();
    st = parse(path, state);
    if (!st) return nullptr;
    if (state.members.empty()) {
        st = read_failure(Error::kBadInput, path, "the file holds no object");
        return nullptr;
    }
    return std::make_unique<RDataReader>(path, std::move(state), std::move(store));
}

}  // namespace qxe::rdata
