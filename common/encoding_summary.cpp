// Report text of the character-encoding problems of a transfer (see encoding_summary.h).
#include "common/encoding_summary.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/qxengn32.h"

namespace {

// Counters of the engine's dataset information.
constexpr int kInputTotal = 103;
constexpr int kOutputTotal = 111;
constexpr int kSubstitutionsLeft = 121;

struct CounterLine {
    int code;
    const char *format;
};

// The detail lines in the order they are written; a line appears only for a count above 0.
constexpr CounterLine kLines[] = {
    {119, "Number of general input encoding errors:\t%d\n"},
    {104, "Number of encoding input variable names errors:\t%d\n"},
    {105, "Number of encoding input variable labels errors:\t%d\n"},
    {107, "Number of encoding input value values errors:\t%d\n"},
    {106, "Number of encoding input value labels errors:\t%d\n"},
    {109, "Number of encoding input informats errors:\t%d\n"},
    {108, "Number of encoding input formats errors:\t%d\n"},
    {110, "Number of encoding input data records errors:\t%d\n"},
    {120, "Number of general output errors encoding errors:\t%d\n"},
    {112, "Number of encoding output variable names errors:\t%d\n"},
    {113, "Number of encoding output variable labels errors:\t%d\n"},
    {115, "Number of encoding output value values errors:\t%d\n"},
    {114, "Number of encoding output value labels errors:\t%d\n"},
    {116, "Number of encoding output data records errors:\t%d\n"},
};

constexpr char kDashes[] = "----------------------------------------------------------\n";
static_assert(sizeof kDashes - 2 == 58, "the frame line holds 58 hyphens");

// One counter of the environment; a failed call counts as 0.
int counter(int env, int code) {
    int value = 0;
    if (QX_GetDatasetInfo(env, code, &value, nullptr, 0) < 0) return 0;
    return value;
}

// Sums and differences of engine counters, kept inside the int range.
int clamp_int(int64_t v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Appends formatted text at *pos without passing the end of out (ENCODING_SUMMARY_MAX).
template <typename... Args>
void put(char *out, size_t *pos, const char *format, Args... args) {
    if (*pos >= ENCODING_SUMMARY_MAX - 1) return;
    int n = std::snprintf(out + *pos, ENCODING_SUMMARY_MAX - *pos, format, args...);
    if (n < 0) return;
    *pos += static_cast<size_t>(n);
    if (*pos > ENCODING_SUMMARY_MAX - 1) *pos = ENCODING_SUMMARY_MAX - 1;
}

}  // namespace

extern "C" int format_encoding_error_summary(int env, char *out, int mode, int allowed) {
    if (out == nullptr) return 0;
    out[0] = '\0';

    const int total = clamp_int(int64_t{counter(env, kOutputTotal)} + counter(env, kInputTotal));
    if (total <= 0) return total;

    size_t pos = 0;
    if (mode == 4) put(out, &pos, "%s", kDashes);
    for (const CounterLine &line : kLines) {
        const int n = counter(env, line.code);
        if (n > 0) put(out, &pos, line.format, n);
    }
    put(out, &pos, "%s", mode == 4 ? kDashes : "\n");
    put(out, &pos, "Total number of encoding errors:\t\t%d\n", total);

    const int substituted = clamp_int(int64_t{allowed} - counter(env, kSubstitutionsLeft));
    put(out, &pos, "Total number of substituted bytes:\t\t%d\n", substituted);
    put(out, &pos, "Total number of allowed  substitutions:\t\t%d\n", allowed);
    return substituted;
}
