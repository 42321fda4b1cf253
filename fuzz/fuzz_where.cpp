// Fuzz target for where expressions: compiles arbitrary text against a fixed dictionary and
// runs whatever compiles on every row of a fixed batch (numbers, missing codes, strings, dates).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/dictionary.h"
#include "engine/core/record_batch.h"
#include "engine/where/where.h"

namespace {

struct Data {
    qxe::Dictionary dict;
    qxe::RecordBatch batch;

    Data() {
        auto add = [&](const char *name, int target, int source = qxe::kVNumber) {
            qxe::Variable v;
            v.name = v.input_name = name;
            v.target_type = target;
            v.source_type = source;
            dict.vars.push_back(v);
        };
        add("age", qxe::kTDouble);
        add("name", qxe::kTString);
        add("my var", qxe::kTInt);
        add("birth", qxe::kTDate);
        add("code", qxe::kTDouble, qxe::kVString);
        dict.vars[2].input_name = "old";
        batch.reset(dict.vars.size(), 4);
        const double ages[] = {25, 0, -1e308, 1e308};
        const uint8_t codes[] = {qxe::kPresent, qxe::kSysMissing, qxe::kMissingA, qxe::kMissingUnderscore};
        const char *names[] = {"Smith", "", "   ", "\xC3\xA9\"x"};
        for (size_t i = 0; i < 4; ++i) {
            const size_t row = batch.add_row();
            batch.set_number(row, 0, ages[i]);
            batch.set_string(row, 1, names[i]);
            if (codes[i]) batch.set_missing(row, 2, codes[i]);
            else batch.set_number(row, 2, 7);
            batch.set_number(row, 3, 37256.5 * static_cast<double>(i));
            if (i == 1) batch.set_missing(row, 4);
            else batch.set_string(row, 4, names[3 - i]);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const Data fixed;
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const qxe::where::CompileResult r = qxe::where::compile(text, fixed.dict, 99);
    if (r.ok) {
        qxe::where::Rng rng(r.program.seed);
        for (size_t row = 0; row < fixed.batch.rows(); ++row) qxe::where::evaluate(r.program, fixed.batch, row, rng);
    } else if (r.error.empty() || r.error_position == 0 || r.error_position > text.size() + 1) {
        __builtin_trap();  // an error must name a position inside the text (or just after it)
    }
    return 0;
}
