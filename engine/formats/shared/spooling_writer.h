// What the writers of formats that declare their record count first have in common: records are
// spooled value by value as they arrive, each through the writer's own hooks, and handed to
// readstat at finish in the same order.
//
// A writer derives from SpoolingWriter<itself> and has `columns_` (of a type derived from
// SpooledColumn), `kOutputName` ("Stata", ...), `setup(path, ctx)` (its settings, character set
// and columns for dict_, ending in open_spool), `spool_string(Column &, std::string_view)` and
// `spool_number(Column &, uint8_t missing, double)` (which end in put_string / put_number), and
// optionally `spool_missing_string(Column &)` for a missing string (else it is spooled as ""), and
// `write_output(ctx)`, which writes the file from the spool at finish.
#pragma once

#include <readstat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/driver.h"
#include "engine/formats/shared/output_text.h"
#include "engine/formats/shared/row_spool.h"

namespace qxe::rstat {

// What every spooling writer knows of an output column; a writer's own column derives from it.
struct SpooledColumn {
    explicit SpooledColumn(const Variable &v) : var(&v), is_string(is_string_type(v.target_type)) {}
    std::string name;     // in the file
    const Variable *var;  // in the writer's copy of the dictionary
    bool is_string;
    size_t max_len = 0;   // longest string value, as spooled
};

template <class Derived>
class SpoolingWriter : public Writer {
public:
    Status open(const std::string &path, const Dictionary &dict, DriverContext &ctx) final {
        dict_ = dict;  // a copy: the columns point into it until finish
        return static_cast<Derived &>(*this).setup(path, ctx);
    }

    // The file is written at the end: its header needs the record count.
    Status finish(DriverContext &ctx) final { return static_cast<Derived &>(*this).write_output(ctx); }

    Status write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) override {
        (void)ctx;
        Derived &self = static_cast<Derived &>(*this);
        if (!spool_.is_open()) return not_open();
        const size_t n = std::min(columns.size(), self.columns_.size());
        for (size_t r = 0; r < batch.rows(); ++r) {
            for (size_t i = 0; i < n; ++i) {
                auto &col = self.columns_[i];
                const Cell &cell = batch.cell(r, static_cast<size_t>(columns[i]));
                Status st;
                if (col.is_string) {
                    // A writer whose format has missing strings (R's NA) spools them apart.
                    if constexpr (requires { self.spool_missing_string(col); }) {
                        st = cell.missing == kPresent ? self.spool_string(col, batch.string(cell))
                                                      : self.spool_missing_string(col);
                    } else {
                        st = self.spool_string(col, cell.missing == kPresent ? batch.string(cell) : std::string_view());
                    }
                } else {
                    uint8_t m = cell.missing;
                    if (m == kPresent && !std::isfinite(cell.number)) {
                        m = kSysMissing;  // NaN is missing; an infinity is a number no format holds
                        if (std::isinf(cell.number)) ++infinities_;
                    }
                    st = self.spool_number(col, m, cell.number);
                }
                if (!st) return st;
            }
            ++rows_;
        }
        return Status::ok();
    }

protected:
    // Creates the spool and the output file.
    Status open_spool(const std::string &path, DriverContext &ctx, std::FILE *&out) {
        path_ = path;
        return open_spooled_output(path, ctx, spool_, out);
    }
    Status put_string(std::string_view s) { return spool_.put_string(s) ? Status::ok() : spool_error(); }
    Status put_number(uint8_t missing, double value) {
        return spool_.put_number(missing, value) ? Status::ok() : spool_error();
    }
    Status spool_error() const { return RowSpool::failure(path_); }
    Status not_open() const {
        return Status::error(Error::kInternal, std::string("The ") + Derived::kOutputName + " output is not open");
    }
    // At finish: the output and the spool are open, and the spool is read from its first record.
    Status ready_to_finish(const std::FILE *out) {
        if (!spool_.is_open() || out == nullptr) return not_open();
        return spool_.rewind() ? Status::ok() : spool_error();
    }

    // Writes the output through a readstat writer made for it: `write(w)` does the work, and the
    // output is flushed and checked after it.
    template <class Write>
    Status write_with_readstat(std::FILE *out, Write &&write) {
        Status st = ready_to_finish(out);
        if (!st) return st;
        readstat_writer_t *w = readstat_writer_init();
        if (w == nullptr) return Status::error(Error::kOutOfMemory);
        st = write(w);
        readstat_writer_free(w);
        errno = 0;
        if (st && (std::fflush(out) != 0 || std::ferror(out)))
            st = write_failure(Error::kWrite, path_, std::strerror(errno != 0 ? errno : EIO));
        return st;
    }

    // A failure readstat reports while it writes the output; `what` names the part ("header",
    // "variable x").
    Status readstat_failure(readstat_error_t rc, const std::string &what) const {
        // A failed write says the system's reason (disk full, file too large), which the output
        // callback left in errno.
        std::string why = readstat_error_message(rc);
        if (rc == READSTAT_ERROR_WRITE && errno != 0) why += std::string(" (") + std::strerror(errno) + ")";
        return write_failure(rc == READSTAT_ERROR_WRITE ? Error::kWrite : Error::kBadValue, path_, what + ": " + why);
    }
    // A character the output's set cannot take, where no substitution is allowed.
    Status text_failure() const { return write_failure(Error::kWrite, path_, text_.error()); }
    // Ok, or the text failure once one has happened.
    Status text_status() const { return text_.error().empty() ? Status::ok() : text_failure(); }

    // `name`, or with "_1", "_2" ... in place of its end until it is not among `used` (names of at
    // most `limit` bytes); the name returned is added to `used`.
    static std::string unique_name(std::string name, std::set<std::string> &used, size_t limit) {
        const std::string base = name;
        for (int k = 1; used.count(name) != 0; ++k) {
            const std::string suffix = "_" + std::to_string(k);
            name = base.substr(0, limit - std::min(limit, suffix.size())) + suffix;
        }
        used.insert(name);
        return name;
    }

    // The width of a string variable in the file: its longest value or its declared width (at
    // least 1), at most `limit`; a variable whose values are longer than that adds one to `cut`.
    static size_t string_width(size_t longest, int declared, size_t limit, int &cut) {
        const size_t width = std::max<size_t>({1, longest, declared > 0 ? static_cast<size_t>(declared) : 1});
        if (width <= limit) return width;
        if (longest > limit) ++cut;
        return limit;
    }

    // Hands every spooled record to readstat, from the first: `on_string(i, r, text)` and
    // `on_number(i, missing, value)` insert the value of column i of record r (text may be
    // changed in place) and return readstat's answer.
    template <class OnString, class OnNumber>
    Status insert_records(readstat_writer_t *w, OnString &&on_string, OnNumber &&on_number) {
        Derived &self = static_cast<Derived &>(*this);
        if (!spool_.rewind()) return spool_error();
        std::string text;
        readstat_error_t rc = READSTAT_OK;
        for (int64_t r = 0; r < rows_; ++r) {
            if ((rc = readstat_begin_row(w)) != READSTAT_OK) return readstat_failure(rc, "record");
            for (size_t i = 0; i < self.columns_.size(); ++i) {
                if (self.columns_[i].is_string) {
                    if (!spool_.get_string(text)) return spool_error();
                    rc = on_string(i, r, text);
                } else {
                    uint8_t m = 0;
                    double v = 0.0;
                    if (!spool_.get_number(m, v)) return spool_error();
                    rc = on_number(i, m, v);
                }
                if (rc != READSTAT_OK) return readstat_failure(rc, "variable " + self.columns_[i].name);
            }
            if ((rc = readstat_end_row(w)) != READSTAT_OK) return readstat_failure(rc, "record");
        }
        return Status::ok();
    }

    Dictionary dict_;
    OutputText text_;  // text into the output's character set
    RowSpool spool_;
    std::string path_;
    int64_t rows_ = 0;
    int64_t infinities_ = 0;  // infinite numbers, spooled as system missing
};

}  // namespace qxe::rstat
