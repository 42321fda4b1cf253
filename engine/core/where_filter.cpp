// The environment's record filter on top of the where-expression compiler.
#include "engine/core/environment_support.h"
#include "engine/where/where.h"

namespace qxe {

namespace {

class WhereFilter final : public RecordFilter {
public:
    explicit WhereFilter(where::Program p) : program_(std::move(p)), rng_(program_.seed) {}
    bool pass(const RecordBatch &batch, size_t row) override { return where::evaluate(program_, batch, row, rng_); }
    void restart() override { rng_.reseed(program_.seed); }

private:
    where::Program program_;
    where::Rng rng_;
};

}  // namespace

std::unique_ptr<RecordFilter> compile_where(const std::string &text, const Dictionary &dict, uint64_t seed,
                                            std::string &error) {
    error.clear();
    where::CompileResult r = where::compile(text, dict, seed);
    if (!r.ok) {
        error = r.error.empty() ? "Invalid where expression" : r.error;
        return nullptr;
    }
    if (r.program.empty()) return nullptr;
    return std::make_unique<WhereFilter>(std::move(r.program));
}

}  // namespace qxe
