// R workspace and serialized-object reader. Every object of a workspace is a member: a data
// frame (its columns), a vector or a factor (one column), a matrix (one column per matrix
// column, NAME_1, NAME_2 ...). A serialized object (.rds) is one member named after the file.
// The stream is walked once when the file is opened (rdata_walk.cpp); the records of the chosen
// member are then read through one cursor per column (rdata_columns.cpp), so memory holds a
// batch and a small buffer per column, whatever the number of rows.
//
// NA is system missing for every type. Dates (class Date) and date-times (POSIXct) become day
// values; factors become strings or numbers with value labels by record 59 (code 91 in its place).
// Objects that are not data (functions, environments, S4 objects, classes stored in a form of
// their own) are left out with a warning that names them, and so are columns of a list that
// cannot be read as values.
#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>

#include "common/text_nocase.h"
#include "engine/formats/rdata/rdata_internal.h"
#include "engine/formats/rdata/rdata_stream.h"
#include "engine/formats/shared/readstat_reader.h"
#include "engine/options/option_ids.h"
#include "engine/qxcodes.h"
#include "engine/qxoptions.h"

namespace qxe::rdata {
namespace {

// What the buffers of all column cursors of a member take together, at most (each has 1 KB at
// least and 64 KB at most).
constexpr size_t kCursorBudget = size_t{4} << 20;
// A matrix is read as one variable per matrix column, so many of them at most.
constexpr int64_t kMostMatrixColumns = 100000;

struct Member {
    std::string name;
    int kind = 0;       // QXI_R_*
    size_t object = 0;  // in the objects of the walk
};

enum class ColumnKind { kNumber, kInteger, kLogical, kDate, kDateTime, kText, kFactor };

// One column of the chosen member: a vector, or a part of a matrix, from element `start` on.
struct Column {
    std::string name;
    const Values *values = nullptr;
    int64_t start = 0;
    int64_t rows = 0;
    int64_t offset = -1;  // stored texts: where element `start` lies
    ColumnKind kind = ColumnKind::kNumber;
    std::vector<std::string> levels;  // of a factor read as text
    size_t longest = 0;               // of texts
};

bool is_s4(const Item &it) { return (it.levels & kS4Mark) != 0 || it.type == kS4Sxp; }

// "" when the item is a vector of values a column can hold; else what it is.
std::string unreadable(const Item &it) {
    if (is_s4(it)) return "an S4 object";
    if (!it.why.empty()) return it.why;
    switch (it.type) {
        case kLglSxp: case kIntSxp: case kRealSxp: case kStrSxp: return "";
        case kVecSxp: return "a list";
        case kListSxp: return "a pairlist";
        case kNilSxp: return "NULL";
        default: return "an object of type " + std::to_string(it.type);
    }
}

// The kind of a top-level object (QXI_R_*), or 0 with `why` for one that cannot be read.
int kind_of(const Item &it, std::string &why) {
    if (it.type == kVecSxp && !is_s4(it) && it.why.empty()) {
        for (const Item &e : it.elements)
            if (unreadable(e).empty()) return QXI_R_DATA_FRAME;
        why = it.elements.empty() ? "an empty list" : "a list with no column that can be read";
        return 0;
    }
    why = unreadable(it);
    if (!why.empty()) return 0;
    if (it.attrs.has_dim && it.attrs.dim.size() == 2) return QXI_R_MATRIX;
    if (it.type == kIntSxp && (it.attrs.has_levels || it.attrs.has_class("factor"))) return QXI_R_FACTOR;
    return QXI_R_VECTOR;
}

void warn(DriverContext &ctx, const std::string &message) {
    if (ctx.warn) ctx.warn(message);
}

class RDataReader : public Reader {
public:
    RDataReader(std::string path, std::unique_ptr<StreamFile> file, std::unique_ptr<TextDecoder> decoder,
                std::vector<StreamObject> objects, std::vector<Member> members)
        : path_(std::move(path)), file_(std::move(file)), decoder_(std::move(decoder)), objects_(std::move(objects)),
          members_(std::move(members)) {}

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
        cursors_.clear();
        columns_.clear();
        ready_ = false;
        if (members_.empty()) return read_failure(Error::kBadInput, path_, "the file holds no object");
        const Member &m = members_[static_cast<size_t>(member_)];
        Status st = gather_columns(m, ctx);
        if (!st) return st;
        if (columns_.empty())
            return read_failure(Error::kBadInput, path_, "object " + m.name + " holds nothing to read as a data set");
        int factors_as_text = ctx.options != nullptr ? ctx.options->value(kOptRFactors) : 1;
        if (ctx.options != nullptr && ctx.options->has_code(QXO_R_FACTORS_AS_STRINGS)) factors_as_text = ctx.options->code_value(QXO_R_FACTORS_AS_STRINGS);
        rows_ = 0;
        const size_t buffer = std::clamp<size_t>(kCursorBudget / columns_.size(), 1024, 65536);
        for (Column &c : columns_) {
            rows_ = std::max(rows_, c.rows);
            Variable v;
            v.input_name = v.name = c.name;
            switch (c.kind) {
                case ColumnKind::kFactor:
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
                        c.kind = ColumnKind::kInteger;  // read as numbers
                    }
                    break;
                case ColumnKind::kText:
                    if (c.values->form == Values::Form::kDeferred &&
                        !longest_deferred_text(*file_, *c.values, c.start, c.rows, *decoder_, c.longest))
                        return read_failure(Error::kRead, path_, "the values of " + c.name);
                    v.source_type = kVString;
                    v.target_type = kTString;
                    v.width = static_cast<int>(std::clamp<size_t>(c.longest, 1, INT_MAX));
                    break;
                case ColumnKind::kInteger: v.target_type = kTLong; break;
                case ColumnKind::kLogical: v.target_type = kTByte; v.width = 1; break;
                case ColumnKind::kDate: v.source_type = kVDate; v.target_type = kTDate; break;
                case ColumnKind::kDateTime: v.source_type = kVDateTime; v.target_type = kTDateTime; break;
                case ColumnKind::kNumber: break;
            }
            dict.vars.push_back(std::move(v));
            cursors_.push_back(std::make_unique<ColumnCursor>(*file_, *c.values, c.start, c.offset, buffer, *decoder_));
        }
        dict.name = m.name;
        dict.case_count = rows_;
        row_ = 0;
        ready_ = true;
        return Status::ok();
    }

    Status rewind(DriverContext &ctx) override {
        (void)ctx;
        if (!ready_) return Status::error(Error::kInternal, "The dictionary has not been read");
        for (auto &c : cursors_) c->rewind();
        row_ = 0;
        return Status::ok();
    }

    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override {
        (void)ctx;
        if (!ready_ || batch.width() < columns_.size()) {
            error = Status::error(Error::kInternal, "The dictionary has not been read");
            return kReadFailed;
        }
        int64_t n = 0;
        while (row_ < rows_ && !batch.full()) {
            const size_t r = batch.add_row();
            for (size_t c = 0; c < columns_.size(); ++c) {
                const Column &col = columns_[c];
                if (row_ >= col.rows) continue;  // a shorter column: missing
                ColumnCursor &in = *cursors_[c];
                bool missing = false;
                if (col.kind == ColumnKind::kText) {
                    if (!in.next_text(text_, missing)) return failed(col, error);
                    if (!missing) batch.set_string(r, c, text_);
                    continue;
                }
                double v = 0.0;
                if (!in.next_number(v, missing)) return failed(col, error);
                if (missing) continue;
                switch (col.kind) {
                    case ColumnKind::kFactor:
                        // A factor read as text: its code names the level.
                        if (v >= 1 && v <= static_cast<double>(col.levels.size()))
                            batch.set_string(r, c, col.levels[static_cast<size_t>(v) - 1]);
                        continue;
                    case ColumnKind::kDate: v += kEpochDay; break;
                    case ColumnKind::kDateTime: v = v / 86400.0 + kEpochDay; break;
                    default: break;
                }
                batch.set_number(r, c, v);
            }
            ++row_;
            ++n;
        }
        return n;
    }

    double progress() const override { return rows_ > 0 ? static_cast<double>(row_) / static_cast<double>(rows_) : 1.0; }
    int64_t case_count() const override { return ready_ ? rows_ : -1; }

private:
    // The columns of member `m`; what cannot be read is left out with a warning.
    Status gather_columns(const Member &m, DriverContext &ctx) {
        const Item &it = objects_[m.object].item;
        if (m.kind == QXI_R_DATA_FRAME) {
            const bool frame = it.attrs.has_class("data.frame");
            for (size_t i = 0; i < it.elements.size(); ++i) {
                const Item &e = it.elements[i];
                std::string name = i < it.attrs.names.size() ? it.attrs.names[i] : std::string();
                if (name.empty()) name = "V" + std::to_string(i + 1);
                std::string why = unreadable(e);
                if (why.empty() && frame && e.attrs.has_dim) why = "a matrix";
                if (why.empty() && frame && it.attrs.rows >= 0 && e.values.length != it.attrs.rows)
                    why = std::to_string(e.values.length) + " values in a data frame of " + std::to_string(it.attrs.rows) + " rows";
                if (!why.empty()) {
                    warn(ctx, "Column " + name + " of R object " + m.name + " cannot be read and is left out (" + why + ")");
                    continue;
                }
                add_column(name, e, 0, e.values.length, -1);
            }
            return Status::ok();
        }
        int64_t rows = it.values.length, parts = 1;
        if (m.kind == QXI_R_MATRIX && it.attrs.dim[0] >= 1 && it.attrs.dim[1] >= 1 &&
            it.attrs.dim[0] * it.attrs.dim[1] == static_cast<double>(it.values.length)) {
            rows = static_cast<int64_t>(it.attrs.dim[0]);
            parts = static_cast<int64_t>(it.attrs.dim[1]);
            if (parts > kMostMatrixColumns)
                return read_failure(Error::kNotSupported, path_, "object " + m.name + " is a matrix of " + std::to_string(parts) +
                                                                    " columns; at most " + std::to_string(kMostMatrixColumns) + " can be read");
        }
        std::vector<int64_t> offsets;
        if (it.type == kStrSxp && it.values.form == Values::Form::kStored &&
            !text_column_offsets(*file_, it.values, rows, parts, offsets))
            return read_failure(Error::kRead, path_, "the values of " + m.name);
        for (int64_t p = 0; p < parts; ++p)
            add_column(parts > 1 ? m.name + "_" + std::to_string(p + 1) : m.name, it, p * rows, rows,
                       offsets.empty() ? -1 : offsets[static_cast<size_t>(p)]);
        return Status::ok();
    }

    void add_column(const std::string &name, const Item &it, int64_t start, int64_t rows, int64_t offset) {
        Column c;
        c.name = name;
        c.values = &it.values;
        c.start = start;
        c.rows = rows;
        c.offset = offset >= 0 ? offset : it.values.offset;
        const Attributes &a = it.attrs;
        switch (it.type) {
            case kStrSxp:
                c.kind = ColumnKind::kText;
                c.longest = it.values.longest;
                break;
            case kLglSxp: c.kind = ColumnKind::kLogical; break;
            case kIntSxp:
                if (a.has_levels || a.has_class("factor")) {
                    c.kind = ColumnKind::kFactor;
                    c.levels = a.levels;
                    break;
                }
                [[fallthrough]];
            default:
                c.kind = a.has_class("Date")      ? ColumnKind::kDate
                         : a.has_class("POSIXct") ? ColumnKind::kDateTime
                         : it.type == kIntSxp     ? ColumnKind::kInteger
                                                  : ColumnKind::kNumber;
                break;
        }
        columns_.push_back(std::move(c));
    }

    int find(const std::string &name) const {
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < members_.size(); ++i)
                if (pass == 0 ? members_[i].name == name : equal_nocase(members_[i].name, name)) return static_cast<int>(i);
        return -1;
    }
    int64_t failed(const Column &col, Status &error) const {
        error = read_failure(Error::kRead, path_, FilePosition::record(row_ + 1), "the values of " + col.name);
        return kReadFailed;
    }

    std::string path_;
    std::unique_ptr<StreamFile> file_;
    std::unique_ptr<TextDecoder> decoder_;
    std::vector<StreamObject> objects_;
    std::vector<Member> members_;
    int member_ = 0;
    std::vector<Column> columns_;
    std::vector<std::unique_ptr<ColumnCursor>> cursors_;
    bool ready_ = false;
    int64_t rows_ = 0;
    int64_t row_ = 0;
    std::string text_;
};

std::string default_name(const std::string &path) { return std::filesystem::path(path).stem().string(); }

}  // namespace

std::unique_ptr<Reader> open_rdata_reader(const std::string &path, DriverContext &ctx, Status &st) {
    if (!rstat::check_regular_file(path, st)) return nullptr;
    auto file = std::make_unique<StreamFile>();
    st = file->open(path);
    if (!st) return nullptr;
    auto decoder = std::make_unique<TextDecoder>();
    std::vector<StreamObject> objects;
    st = walk_stream(*file, default_name(path), *decoder, objects);
    if (!st) return nullptr;
    std::vector<Member> members;
    std::string left_out;
    for (size_t i = 0; i < objects.size(); ++i) {
        std::string why;
        const int kind = kind_of(objects[i].item, why);
        if (kind != 0) {
            members.push_back(Member{objects[i].name, kind, i});
            continue;
        }
        warn(ctx, "R object " + objects[i].name + " of " + path + " cannot be read as data and is left out (" + why + ")");
        left_out += (left_out.empty() ? "" : "; ") + objects[i].name + ": " + why;
    }
    if (members.empty()) {
        st = objects.empty() ? read_failure(Error::kBadInput, path, "the file holds no object")
                             : read_failure(Error::kNotSupported, path, "the file holds no object that can be read as data (" + left_out + ")");
        return nullptr;
    }
    return std::make_unique<RDataReader>(path, std::move(file), std::move(decoder), std::move(objects), std::move(members));
}

}  // namespace qxe::rdata
