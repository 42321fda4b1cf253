// The body of the fuzz targets that read a file the way the engine does: through the reader that
// the table of formats gives for its engine format code, with the option table's defaults.
// The input is opened; every member (or the file itself when it has none) has its dictionary
// read and every record pulled; then the reader is rewound and its first records read again.
//
// A code without a reader in the table is a failure ("no driver for code N"), so a replayed
// corpus never passes without its reader. Besides the sanitizers' checks the target aborts when the
// reader breaks its contract: more records than the batch had room for, a failure without a
// message, or a negative count with a success status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/driver.h"
#include "engine/core/format_registry.h"
#include "engine/qxcodes.h"
#include "fuzz/input_file.h"
#include "engine/options/option_values.h"
#include "fuzz/touch_text.h"

namespace qx_fuzz {

inline void contract_broken(const char *what, const std::string &detail) {
    std::fprintf(stderr, "reader contract broken: %s %s\n", what, detail.c_str());
    std::abort();
}

inline void check_failure(const qxe::Status &st) {
    if (!st && st.message.empty())
        contract_broken("failure without a message, code", std::to_string(static_cast<int>(st.code)));
    touch(st.message);
}

// Pulls records until the end, an error, or `limit` records when limit >= 0; every string is
// touched.
inline void pull_records(qxe::Reader &reader, const qxe::Dictionary &dict, qxe::DriverContext &ctx, int64_t limit) {
    const size_t width = dict.vars.empty() ? 1 : dict.vars.size();
    qxe::RecordBatch batch(width, 64);
    int64_t total = 0;
    while (limit < 0 || total < limit) {
        batch.clear();
        qxe::Status st;
        const int64_t n = reader.read(batch, ctx, st);
        if (n < 0) {
            if (st) contract_broken("negative count with a success status", std::to_string(n));
            check_failure(st);
            return;
        }
        if (n == 0) return;
        if (static_cast<size_t>(n) > batch.capacity() || static_cast<size_t>(n) != batch.rows())
            contract_broken("record count does not match the batch", std::to_string(n));
        for (size_t r = 0; r < batch.rows(); ++r)
            for (size_t c = 0; c < dict.vars.size(); ++c) {
                const qxe::Cell &cell = batch.cell(r, c);
                if (cell.missing == qxe::kPresent && qxe::is_string_type(dict.vars[c].target_type))
                    touch(batch.string(cell));
            }
        total += n;
    }
}

inline void read_part(qxe::Reader &reader, qxe::DriverContext &ctx) {
    qxe::Dictionary dict;
    qxe::Status st = reader.read_dictionary(dict, ctx);
    check_failure(st);
    if (!st) return;
    touch_dictionary(dict);
    pull_records(reader, dict, ctx, -1);
    st = reader.rewind(ctx);
    check_failure(st);
    if (st) pull_records(reader, dict, ctx, 100);
}

inline int read_through_driver(int format_code, const uint8_t *data, size_t size, const std::string &suffix = "") {
    const qxe::FormatEntry *format = qxe::find_format(format_code);
    if (format == nullptr || format->open_reader == nullptr) {
        std::fprintf(stderr, "no driver for code %d\n", format_code);
        std::exit(1);
    }
    InputFile file(data, size, suffix);
    if (!file.ok()) return 0;

    qxe::OptionView options;  // no settings: every record at the option table's default
    qxe::EncodingCounters counters;
    counters.substitutions_left = 1000;
    qxe::DriverContext ctx;
    ctx.options = &options;
    ctx.counters = &counters;
    ctx.warn = [](const std::string &) {};
    ctx.info = [](const std::string &) {};

    qxe::Status st;
    std::unique_ptr<qxe::Reader> reader = format->open_reader(file.path(), ctx, st);
    if (!reader) {
        check_failure(st);
        return 0;
    }
    if (!reader->has_members()) {
        read_part(*reader, ctx);
        return 0;
    }
    const int members = reader->member_count();
    for (int i = 0; i < members; ++i) {
        st = reader->select_member(reader->member_name(i));
        check_failure(st);
        if (st) read_part(*reader, ctx);
    }
    return 0;
}

}  // namespace qx_fuzz
