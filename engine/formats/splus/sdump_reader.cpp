// S-PLUS text dumps (the files data.dump writes and data.restore reads): every object as its name,
// its mode and its length on a line each, then a vector's values one a line ("N" for NA, texts as
// they are) or a list's or structure's parts as objects of their own. The first data frame of the
// dump (a structure whose ".Data" is the list of columns) or plain list of columns of one length is
// read; other objects are left out with a warning. Columns as in a binary object: logical,
// integer, single, numeric and text vectors, factors (a structure of codes with the levels as
// ".Label") as strings or numbers with value labels by record 59 (code 91 in its place).
//
// The file is read once when it is opened, to find each column's place and check its values (a
// dump cut short or with a value that is no number fails then); the records are then read from
// those places, each column through a buffer of its own.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/transcoder.h"
#include "engine/formats/shared/input_file.h"
#include "engine/formats/shared/input_text.h"
#include "engine/formats/splus/splus_internal.h"
#include "engine/options/option_ids.h"
#include "engine/qxcodes.h"
#include "engine/qxoptions.h"

namespace qxe::splus {
namespace {

const char *const kVectorModes[] = {"logical", "numeric", "integer", "single", "double", "character", "name", "missing", "complex"};

bool is_vector_mode(const std::string &mode) {
    return std::find(std::begin(kVectorModes), std::end(kVectorModes), mode) != std::end(kVectorModes);
}

// A mode: a word of letters, digits and the characters of S's language modes ("<-", "(").
bool is_mode_word(std::string_view s) {
    if (s.empty() || s.size() > 32) return false;
    for (const char ch : s)
        if (!(std::isalnum(static_cast<unsigned char>(ch)) || std::strchr(".<-({_", ch) != nullptr)) return false;
    return true;
}

bool whole_number(std::string_view s, int64_t &n) {
    if (s.empty() || s.size() > 12) return false;
    n = 0;
    for (const char ch : s) {
        if (ch < '0' || ch > '9') return false;
        n = n * 10 + (ch - '0');
    }
    return true;
}

// A value of a numeric or logical vector; false when it is no number. NA is "N".
bool parse_value(const std::string &mode, const std::string &text, bool &present, double &v) {
    present = !(text == "N" || text == "NA");
    if (!present) return true;
    if (mode == "logical") {
        if (text == "1" || text == "T" || text == "TRUE") v = 1;
        else if (text == "0" || text == "F" || text == "FALSE") v = 0;
        else return false;
        return true;
    }
    const char *begin = text.c_str();
    char *end = nullptr;
    errno = 0;
    v = std::strtod(begin, &end);
    if (end == begin || *end != '\0') return false;
    if (mode == "integer" && (v != std::floor(v) || std::fabs(v) > 2147483647.0)) return false;
    return true;
}

// Lines of the file from a place, through a buffer.
class Lines {
public:
    Lines(std::FILE *f, int64_t at, size_t room) : f_(f), next_(at), room_(room) {}
    int64_t offset() const { return next_ - static_cast<int64_t>(buffer_.size() - pos_); }
    int64_t number() const { return line_; }
    // The next line without its end ("\n" or "\r\n"); false at the end of the file. A last
    // line without an end counts.
    bool next(std::string &line) {
        for (;;) {
            const size_t end = buffer_.find('\n', pos_);
            if (end != std::string::npos) {
                size_t stop = end;
                if (stop > pos_ && buffer_[stop - 1] == '\r') --stop;
                line.assign(buffer_, pos_, stop - pos_);
                pos_ = end + 1;
                ++line_;
                return true;
            }
            if (!refill()) {
                if (pos_ >= buffer_.size()) return false;
                line.assign(buffer_, pos_, buffer_.size() - pos_);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                pos_ = buffer_.size();
                ++line_;
                return true;
            }
        }
    }

private:
    bool refill() {
        buffer_.erase(0, pos_);
        pos_ = 0;
        const size_t had = buffer_.size();
        buffer_.resize(had + std::max(room_, had));
        size_t got = 0;
        if (std::fseek(f_, static_cast<long>(next_), SEEK_SET) == 0) got = std::fread(buffer_.data() + had, 1, buffer_.size() - had, f_);
        buffer_.resize(had + got);
        next_ += static_cast<int64_t>(got);
        return got > 0;
    }

    std::FILE *f_;
    int64_t next_;
    size_t room_;
    std::string buffer_;
    size_t pos_ = 0;
    int64_t line_ = 0;
};

// An object of the dump as the first reading finds it: a vector's place and length, or a list's
// parts. The texts of levels and classes are kept.
struct Node {
    std::string name, mode;
    int64_t length = 0;
    int64_t at = 0;        // a vector: the offset of its first value
    int64_t first_line = 0;
    size_t longest = 0;    // a character vector: its longest text
    std::vector<std::string> texts;
    std::vector<Node> parts;
    const Node *part(const char *n) const {
        for (const Node &p : parts)
            if (p.name == n) return &p;
        return nullptr;
    }
};

constexpr int kMaxDepth = 64;
constexpr size_t kKeptTexts = 1 << 20;  // of a character vector that may be a factor's levels

struct FileCloser {
    void operator()(std::FILE *f) const {
        if (f != nullptr) std::fclose(f);
    }
};

struct Column {
    std::string name;
    std::string mode;  // of the values
    int64_t at = 0, first_line = 0;
    std::vector<std::string> levels;  // of a factor
    bool as_text = false;
    size_t longest = 0;
    std::unique_ptr<Lines> lines;
};

class SDumpReader : public Reader {
public:
    SDumpReader(std::string path, std::FILE *f) : path_(std::move(path)), file_(f) {}

    Status open(DriverContext &ctx) {
        std::string error;
        if (!text_.open(s_charset(ctx.input_charset), "", error)) return Status::error(Error::kBadSetting, error);
        Lines lines(file_.get(), 0, 1 << 16);
        Node frame;
        bool found = false;
        Status st;
        for (;;) {
            Node node;
            std::string name;
            if (!lines.next(name)) break;
            if (name.empty() && lines.offset() >= size()) break;  // a blank last line
            if (!(st = object(lines, std::move(name), node, 0))) return st;
            if (!found && frame_columns(node) != nullptr) {
                frame = std::move(node);
                found = true;
            } else {
                ++other_objects_;
            }
        }
        if (!found) return read_failure(Error::kBadInput, path_, "the S-PLUS dump holds no data frame");
        return columns_of(*frame_columns(frame));
    }

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override {
        dict.clear();
        const bool levels_as_text = factors_as_text(ctx);
        dict.name = std::filesystem::path(path_).filename().string();
        dict.case_count = rows_;
        for (Column &c : columns_) {
            Variable v;
            v.input_name = v.name = decode(c.name, ctx, &EncodingCounters::input_names);
            if (!c.levels.empty()) {
                c.as_text = levels_as_text;
                c.longest = std::max(c.longest, describe_factor(v, c.levels, c.as_text, dict, [&](std::string_view l) {
                                         return decode(l, ctx, &EncodingCounters::input_value_labels);
                                     }));
                if (c.as_text) v.width = static_cast<int>(std::clamp<size_t>(c.longest, 1, INT_MAX));
            } else if (c.mode == "character") {
                v.source_type = kVString;
                v.target_type = kTString;
                v.width = static_cast<int>(std::clamp<size_t>(c.longest, 1, INT_MAX));
            } else {
                v.target_type = c.mode == "logical" ? kTByte : c.mode == "integer" ? kTLong : c.mode == "single" ? kTFloat : kTDouble;
                if (c.mode == "logical") v.width = 1;
            }
            dict.vars.push_back(std::move(v));
        }
        if (left_out_ > 0 && ctx.warn)
            ctx.warn(std::to_string(left_out_) + " column(s) of kinds a data set cannot hold (complex numbers, lists) left out");
        if (other_objects_ > 0 && ctx.warn)
            ctx.warn(std::to_string(other_objects_) + " other object(s) of the S-PLUS dump left out: its first data frame is read");
        return rewind(ctx);
    }

    Status rewind(DriverContext &ctx) override {
        (void)ctx;
        row_ = 0;
        const size_t room = std::clamp<size_t>((size_t{16} << 20) / columns_.size(), 1024, size_t{1} << 20);
        for (Column &c : columns_) c.lines = std::make_unique<Lines>(file_.get(), c.at, room);
        return Status::ok();
    }

    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override {
        if (batch.width() < columns_.size()) {
            error = Status::error(Error::kInternal, "The batch is narrower than the dictionary");
            return kReadFailed;
        }
        int64_t added = 0;
        std::string text;
        while (batch.rows() < batch.capacity() && row_ < rows_) {
            const size_t r = batch.add_row();
            for (size_t i = 0; i < columns_.size(); ++i) {
                Column &c = columns_[i];
                if (!c.lines->next(text)) {
                    error = damaged(c.first_line + row_, "the values of column " + c.name + " end early");
                    return kReadFailed;
                }
                if (c.mode == "character") {
                    if (text != "N") batch.set_string(r, i, decode(text, ctx, &EncodingCounters::input_data));
                    continue;
                }
                bool present = true;
                double v = 0;
                if (!parse_value(c.mode, text, present, v)) {
                    error = damaged(c.first_line + row_, "a value of column " + c.name + " is no number");
                    return kReadFailed;
                }
                if (!present) continue;  // the row starts missing
                if (c.as_text) {
                    if (v >= 1 && v <= static_cast<double>(c.levels.size()))
                        batch.set_string(r, i, decode(c.levels[static_cast<size_t>(v) - 1], ctx, &EncodingCounters::input_data));
                    continue;
                }
                batch.set_number(r, i, v);
            }
            ++row_;
            ++added;
        }
        return added;
    }

    double progress() const override { return rows_ > 0 ? static_cast<double>(row_) / static_cast<double>(rows_) : 1.0; }
    int64_t case_count() const override { return rows_; }

private:
    int64_t size() const {
        std::error_code ec;
        return static_cast<int64_t>(std::filesystem::file_size(path_, ec));
    }

    Status damaged(int64_t line, const std::string &what) const {
        return read_failure(Error::kBadInput, path_, FilePosition::line(line), "a damaged S-PLUS dump: " + what);
    }
    Status cut(const std::string &name) const {
        return read_failure(Error::kBadInput, path_, "the S-PLUS dump is cut short (in object " + name + ")");
    }

    // One object, its name read: its mode and length, then its values or parts.
    Status object(Lines &lines, std::string name, Node &node, int depth) {
        if (depth > kMaxDepth) return damaged(lines.number(), "objects are nested too deeply");
        node.name = std::move(name);
        std::string length;
        if (!lines.next(node.mode) || !lines.next(length)) return cut(node.name);
        if (!is_mode_word(node.mode)) return damaged(lines.number() - 1, "object " + node.name + " has no mode");
        if (!whole_number(length, node.length)) return damaged(lines.number(), "the length of object " + node.name + " is no number");
        if (is_vector_mode(node.mode)) {
            // Only a factor's levels and a class are kept.
            const bool keep = node.name == ".Label" || node.name == "class";
            node.at = lines.offset();
            node.first_line = lines.number() + 1;
            std::string value;
            const bool numeric = node.mode != "character" && node.mode != "name" && node.mode != "missing" && node.mode != "complex";
            for (int64_t k = 0; k < node.length; ++k) {
                if (!lines.next(value)) return cut(node.name);
                if (node.mode == "character") {
                    if (value != "N") node.longest = std::max(node.longest, value.size());
                    if (keep && k < static_cast<int64_t>(kKeptTexts)) node.texts.push_back(value);
                } else if (numeric) {
                    bool present;
                    double v;
                    if (!parse_value(node.mode, value, present, v))
                        return damaged(lines.number(), "a value of object " + node.name + " is no number");
                }
            }
            if (node.length > static_cast<int64_t>(kKeptTexts)) node.texts.clear();
            return Status::ok();
        }
        for (int64_t k = 0; k < node.length; ++k) {
            std::string part_name;
            if (!lines.next(part_name)) return cut(node.name);
            Node part;
            Status st = object(lines, std::move(part_name), part, depth + 1);
            if (!st) return st;
            node.parts.push_back(std::move(part));
        }
        return Status::ok();
    }

    // The columns of a data frame or of a plain list of vectors; nullptr for any other object.
    static const Node *frame_columns(const Node &node) {
        if (node.mode == "structure") {
            const Node *data = node.part(".Data");
            return data != nullptr && data->mode == "list" ? data : nullptr;
        }
        if (node.mode != "list" || node.parts.empty()) return nullptr;
        for (const Node &p : node.parts)
            if (!is_vector_mode(p.mode) && p.mode != "structure") return nullptr;
        return &node;
    }

    Status columns_of(const Node &list) {
        int64_t rows = -1;
        for (const Node &p : list.parts) {
            Column c;
            c.name = p.name;
            const Node *values = &p;
            if (p.mode == "structure") {
                values = p.part(".Data");
                if (values == nullptr) {
                    ++left_out_;
                    continue;
                }
                const Node *labels = p.part(".Label");
                if (labels != nullptr && labels->mode == "character" &&
                    (values->mode == "integer" || values->mode == "numeric" || values->mode == "double")) {
                    if (labels->texts.size() != static_cast<size_t>(labels->length))
                        return read_failure(Error::kNotSupported, path_, "factor " + p.name + " has more levels than this reader takes");
                    c.levels = labels->texts;
                }
            }
            const std::string &m = values->mode;
            if (!(m == "logical" || m == "integer" || m == "single" || m == "numeric" || m == "double" || m == "character")) {
                ++left_out_;
                continue;
            }
            c.mode = m;
            c.at = values->at;
            c.first_line = values->first_line;
            c.longest = values->longest;
            if (rows >= 0 && rows != values->length)
                return read_failure(Error::kBadInput, path_, "the dump's data frame is damaged (its columns differ in length)");
            rows = values->length;
            columns_.push_back(std::move(c));
        }
        if (columns_.empty()) return read_failure(Error::kBadInput, path_, "the dump's data frame holds no column that can be read");
        rows_ = rows;
        return Status::ok();
    }

    std::string decode(std::string_view bytes, DriverContext &ctx, int EncodingCounters::*field) {
        return decode_input_text(text_, bytes, ctx, field);
    }

    std::string path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    Transcoder text_;
    std::vector<Column> columns_;
    int64_t rows_ = 0, row_ = 0;
    int left_out_ = 0, other_objects_ = 0;
};

}  // namespace

bool looks_like_sdump(const unsigned char *head, size_t n) {
    // A name, a mode and a length, a line each.
    std::string_view text(reinterpret_cast<const char *>(head), n);
    std::string_view lines[3];
    for (std::string_view &line : lines) {
        const size_t end = text.find('\n');
        if (end == std::string_view::npos) return false;
        line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        text.remove_prefix(end + 1);
    }
    for (const char ch : lines[0])
        if (static_cast<unsigned char>(ch) < 0x20) return false;
    int64_t length = 0;
    return !lines[0].empty() && (lines[1] == "structure" || lines[1] == "list" || is_vector_mode(std::string(lines[1]))) &&
           whole_number(lines[2], length);
}

std::unique_ptr<Reader> open_sdump_reader(const std::string &path, DriverContext &ctx, Status &st) {
    return open_file_reader<SDumpReader>(path, ctx, st);
}

}  // namespace qxe::splus
