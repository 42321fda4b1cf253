// The stack machine that runs compiled where expressions, one row at a time, and the seeds of
// the sampling functions.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "engine/where/where.h"

namespace qxe::where {

namespace {

// A value on the stack: a number and its missing code (0 present). Booleans are 0 and 1.
struct Slot {
    // The jump instructions test this number without looking at the missing code, so what they
    // find on top of the stack should already be a 0 or 1.
    double v;
    uint8_t m;
};

// A missing value counts as false, and so does 0; every other number, negative ones included, is
// true.
inline bool truth(const Slot &s) { return s.m == kPresent && s.v != 0.0; }

inline Slot arithmetic_result(double r) {
    // Overflow and 0/0 give "." like a missing operand: no infinity or NaN reaches a value.
    return std::isfinite(r) ? Slot{r, kPresent} : Slot{0.0, kSysMissing};
}

// Both numbers must be present, which the caller checks first. A code not listed falls to the
// default and means >=.
inline bool compare(double a, double b, uint8_t cmp) {
    switch (cmp) {
    case kCmpEq: return a == b;
    case kCmpNe: return a != b;
    case kCmpLt: return a < b;
    case kCmpLe: return a <= b;
    case kCmpGt: return a > b;
    default: return a >= b;
    }
}

// Blanks at the end count, so "a" and "a " differ, and a string sorts before any longer one that
// begins with it.
inline bool compare(std::string_view a, std::string_view b, uint8_t cmp) {
    const int c = a.compare(b);  // byte-wise: char_traits<char> compares as unsigned char
    switch (cmp) {
    case kCmpEq: return c == 0;
    case kCmpNe: return c != 0;
    case kCmpLt: return c < 0;
    case kCmpLe: return c <= 0;
    case kCmpGt: return c > 0;
    default: return c >= 0;
    }
}

// Resolves string operands for one row. It holds references to the program and the batch, so it
// must not outlive the evaluate call that builds it.
struct Row {
    const Program &p;
    const RecordBatch &batch;
    const Cell *cells;

    // A string operand; false when it is a missing cell.
    bool string(uint32_t operand, std::string_view &out) const {
        // One flag bit separates the two kinds of operand: with it set, the remaining bits index
        // the program's literals; without it, the operand is a column of the row.
        if (operand & kStrLiteral) {
            out = p.strings[operand & ~kStrLiteral];
            return true;
        }
        const Cell &c = cells[operand];
        if (c.missing != kPresent) return false;
        out = batch.string(c);
        return true;
    }
};

// An empty string is blank too, since all_of holds over an empty range. A tab is not.
bool blank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

}  // namespace

// Tells whether the row satisfies the expression. An empty program accepts every row, while a row
// or program that does not fit the batch or the stack gives false. The generator advances as rows
// are evaluated, so with sampling functions the result depends on the order of the calls.
bool evaluate(const Program &p, const RecordBatch &batch, size_t row, Rng &rng) {
    if (p.code.empty()) return true;
    if (row >= batch.rows() || p.required_width > batch.width() || p.max_stack > kMaxStack) return false;
    // A program that reads no column may run on a batch of width 0, where there is no cell 0 to
    // point at.
    const Row r{p, batch, p.required_width > 0 ? &batch.cell(row, 0) : nullptr};
    Slot stack[kMaxStack];
    Slot *sp = stack;  // the next free slot; the top is sp[-1]
    // The loop has no end test: Op::End is the only way out, so a program that is not empty must
    // finish with it.
    for (const Instr *ip = p.code.data();; ++ip) {
        switch (ip->op) {
        case Op::PushNum: *sp++ = Slot{ip->k, ip->code}; break;
        case Op::PushVar: {
            const Cell &c = r.cells[ip->a];
            // A NaN that a reader left in a present cell counts as ".".
            if (c.missing != kPresent) *sp++ = Slot{0.0, c.missing};
            else if (std::isnan(c.number)) *sp++ = Slot{0.0, kSysMissing};
            else *sp++ = Slot{c.number, kPresent};
            break;
        }
        case Op::Neg:
            // Negating any missing value gives the plain ".", so the particular code of .A is lost
            // here as in the other arithmetic.
            sp[-1] = sp[-1].m ? Slot{0.0, kSysMissing} : Slot{-sp[-1].v, kPresent};
            break;
        case Op::Add:
        case Op::Sub:
        case Op::Mul:
        case Op::Div: {
            // The right operand was pushed last and comes off first; the left one stays in place
            // and is overwritten by the result. For 10 - 4, b is 4 and a is 10.
            const Slot b = *--sp;
            const Slot a = sp[-1];
            if (a.m || b.m) {
                sp[-1] = Slot{0.0, kSysMissing};
                break;
            }
            double v;
            switch (ip->op) {
            case Op::Add: v = a.v + b.v; break;
            case Op::Sub: v = a.v - b.v; break;
            case Op::Mul: v = a.v * b.v; break;
            default: v = a.v / b.v; break;
            }
            sp[-1] = arithmetic_result(v);
            break;
        }
        case Op::CmpNum: {
            const Slot b = *--sp;
            const Slot a = sp[-1];
            // A missing operand makes every comparison false, "<>" included: . <> 5 is false, not
            // true.
            sp[-1] = Slot{(!a.m && !b.m && compare(a.v, b.v, ip->code)) ? 1.0 : 0.0, kPresent};
            break;
        }
        case Op::TestMissing:
            // The second != acts as an exclusive or, so a set flag turns "is this missing code"
            // into "is not".
            sp[-1] = Slot{((sp[-1].m == ip->code) != (ip->flag != 0)) ? 1.0 : 0.0, kPresent};
            break;
        case Op::InNum: {
            // The values must be in ascending order, because a present x is looked up by binary
            // search.
            const NumberList &list = p.number_lists[ip->a];
            const Slot x = sp[-1];
            bool in;
            if (x.m) {
                // Bit n of the mask says that missing code n is in the list. A code of 32 or more
                // counts as not listed instead of being shifted out of range.
                const bool listed = x.m < 32 && ((list.missing_mask >> x.m) & 1u);
                // "x not in (...)" is "x <> e1 and x <> e2 ...": false for a missing x as soon
                // as one element is a number, as every comparison with a missing value is.
                in = ip->flag ? (!listed && list.values.empty()) : listed;
            } else {
                in = std::binary_search(list.values.begin(), list.values.end(), x.v) != (ip->flag != 0);
            }
            sp[-1] = Slot{in ? 1.0 : 0.0, kPresent};
            break;
        }
        case Op::CmpStr: {
            std::string_view a, b;
            // If either side is a missing cell the result is false whatever the operator, as for
            // numbers.
            const bool ok = r.string(ip->a, a) && r.string(static_cast<uint32_t>(ip->b), b);
            *sp++ = Slot{(ok && compare(a, b, ip->code)) ? 1.0 : 0.0, kPresent};
            break;
        }
        case Op::InStr: {
            std::string_view s;
            // Stays false for a missing cell, with "not in" as well as "in", because the flag is
            // applied only after a string was read.
            bool in = false;
            if (r.string(ip->a, s)) {
                // This list must be sorted in the same byte-wise order that the search uses.
                const auto &list = p.string_lists[static_cast<size_t>(ip->b)];
                in = std::binary_search(list.begin(), list.end(), s,
                                        [](std::string_view x, std::string_view y) { return x < y; }) !=
                     (ip->flag != 0);
            }
            *sp++ = Slot{in ? 1.0 : 0.0, kPresent};
            break;
        }
        case Op::MissingNum: sp[-1] = Slot{sp[-1].m ? 1.0 : 0.0, kPresent}; break;
        case Op::MissingStr: {
            // A string counts as missing when its cell is missing or when it holds nothing but
            // blanks, so "" and "  " both give 1.
            std::string_view s;
            *sp++ = Slot{(!r.string(ip->a, s) || blank(s)) ? 1.0 : 0.0, kPresent};
            break;
        }
        case Op::Uniform: *sp++ = Slot{rng.uniform(), kPresent}; break;
        case Op::Sample: {
            const double u = rng.uniform();  // drawn whatever p is, so each call takes one number
            sp[-1] = Slot{(!sp[-1].m && u < sp[-1].v) ? 1.0 : 0.0, kPresent};
            break;
        }
        case Op::Truth: sp[-1] = Slot{truth(sp[-1]) ? 1.0 : 0.0, kPresent}; break;
        // A missing value is not true, so its negation gives 1.
        case Op::Not: sp[-1] = Slot{truth(sp[-1]) ? 0.0 : 1.0, kPresent}; break;
        case Op::JumpIfFalse:
            // The offset counts from this instruction, and the -1 makes up for the loop's ++ip:
            // with b = 3 the next one run is three ahead. On a jump the 0 stays as the result of
            // the whole "and"; otherwise it is dropped to make room for the right operand.
            if (sp[-1].v == 0.0) ip += ip->b - 1;
            else --sp;
            break;
        case Op::JumpIfTrue:
            // The mirror case for "or": a true left operand is kept as the result and the right
            // one is skipped.
            if (sp[-1].v != 0.0) ip += ip->b - 1;
            else --sp;
            break;
        case Op::End: return truth(sp[-1]);
        }
    }
}

uint64_t clock_seed() {
    // Shared by all threads, so that two calls within one clock tick on the same thread still mix
    // in different numbers. Relaxed order is enough, as only the distinct count matters.
    static std::atomic<uint64_t> counter{0};
    uint64_t x = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    x ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ull;
    x ^= std::hash<std::thread::id>{}(std::this_thread::get_id());
    x += counter.fetch_add(1, std::memory_order_relaxed) * 0xD1B54A32D192ED03ull;
    const uint64_t seed = Rng::splitmix64(x);
    // Never returns 0, which seed_from_setting takes as a request for a clock seed.
    return seed ? seed : 1;
}

// Reads a positive decimal seed with optional blanks or tabs around it. Anything else, such as an
// empty text, a sign, 0 or a number past 64 bits, gives a clock seed instead of an error.
uint64_t seed_from_setting(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    // The largest 64-bit value has 20 digits. A longer text is turned down even if it only has
    // leading zeros.
    if (b == e || e - b > 20) return clock_seed();
    uint64_t v = 0;
    for (size_t i = b; i < e; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return clock_seed();
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, since unsigned overflow would wrap silently. With v =
        // 1844674407370955161 a digit 5 still fits and gives the maximum, while a 6 does not.
        if (v > (UINT64_MAX - digit) / 10) return clock_seed();
        v = v * 10 + digit;
    }
    return v > 0 ? v : clock_seed();
}

}  // namespace qxe::where
