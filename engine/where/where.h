// Where expressions: the case-selection language of the engine.
//
// `compile` turns the text of a where statement into a compact program for a small stack
// machine, resolving variable names against a dictionary and checking types; `evaluate` runs
// the program on one row of a record batch. Evaluation allocates nothing and recurses nowhere,
// so it can run per record over any number of rows. The language is described in
// engine/where/README.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/record_batch.h"

namespace qxe::where {

// The random numbers of the sampling functions: xoshiro256** seeded through splitmix64, so a
// seed gives the same numbers on every platform. Reseed (or make a new Rng) before each pass
// over the data to select the same records again.
class Rng {
public:
    explicit Rng(uint64_t seed = 0) { reseed(seed); }

    void reseed(uint64_t seed) {
        uint64_t x = seed;
        for (uint64_t &word : s_) word = splitmix64(x);
    }
    uint64_t next() {
        const uint64_t result = rotl(s_[1] * 5, 7) * 9;
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = rotl(s_[3], 45);
        return result;
    }
    // A double in [0, 1): the top 53 bits of the next number, times 2^-53.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // One step of splitmix64: advances `x` and returns the mixed value.
    static uint64_t splitmix64(uint64_t &x) {
        uint64_t z = (x += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t s_[4];
};

// A seed taken from the clock (for "AutoGenerate"); never 0.
uint64_t clock_seed();
// The seed a setting text names: a whole decimal number above 0 (blanks around it allowed) is
// the seed; any other text ("AutoGenerate", "none", empty, 0, negative, too large) gives a
// seed from the clock.
uint64_t seed_from_setting(std::string_view text);

// Operations of the stack machine. Booleans are the numbers 0 and 1.
enum class Op : uint8_t {
    PushNum,      // push k with missing code `code`
    PushVar,      // push the numeric cell of column a
    Neg,
    Add,
    Sub,
    Mul,
    Div,
    CmpNum,       // pop 2, push the comparison `code` (a Cmp) of two present values, else 0
    TestMissing,  // pop 1, push (its missing code == code), negated when flag
    InNum,        // pop 1, push membership in number list a, negated when flag
    CmpStr,       // push the comparison `code` of string operands a and b
    InStr,        // push membership of string operand a in string list b, negated when flag
    MissingNum,   // pop 1, push 1 when it is missing (any code)
    MissingStr,   // push 1 when string operand a is missing or blank
    Uniform,      // push the next uniform number
    Sample,       // pop p, draw u, push (p present and u < p)
    Truth,        // pop 1, push 1 when present and not 0
    Not,          // pop 1, push 0 when present and not 0, else 1
    JumpIfFalse,  // top is 0: jump by b (keeping it); else pop it
    JumpIfTrue,   // top is 1: jump by b (keeping it); else pop it
    End,          // the result is the top of the stack
};

enum Cmp : uint8_t { kCmpEq, kCmpNe, kCmpLt, kCmpLe, kCmpGt, kCmpGe };

// Limits that keep compiling and evaluating bounded: nesting of parentheses, unary operators
// and function calls, and the evaluation stack (which nesting bounds well below this).
constexpr int kMaxDepth = 100;
constexpr size_t kMaxStack = 256;

// A string operand: a column of the batch, or (with kStrLiteral set) an index into
// Program::strings.
constexpr uint32_t kStrLiteral = 0x80000000u;

struct Instr {
    Op op = Op::End;
    uint8_t code = 0;
    uint8_t flag = 0;
    uint32_t a = 0;
    int32_t b = 0;
    double k = 0.0;
};

struct NumberList {
    std::vector<double> values;  // present values, sorted
    uint32_t missing_mask = 0;   // bit c set: missing code c is in the list
};

// A compiled where expression. Empty (no code) means no selection: every record passes.
struct Program {
    std::vector<Instr> code;
    std::vector<std::string> strings;                 // string literals
    std::vector<NumberList> number_lists;             // `in` lists of numbers
    std::vector<std::vector<std::string>> string_lists;  // `in` lists of strings, sorted
    std::vector<uint32_t> variables;  // dictionary indexes the expression reads, ascending
    size_t required_width = 0;        // a batch needs at least this many columns
    size_t max_stack = 0;
    bool uses_sampling = false;       // calls uniform() or sample()
    uint64_t seed = 0;                // seed for the sampling functions (see Rng)

    bool empty() const { return code.empty(); }
};

struct CompileResult {
    bool ok = false;
    Program program;
    std::string error;          // e.g. "Syntax error at position 7: expected ')'"
    size_t error_position = 0;  // 1-based character position the error names; 0 when ok
};

// Compiles `text` against `dict`. Names resolve to dictionary indexes: a batch given to
// evaluate() must have one cell per dictionary variable in dictionary order. `seed` is stored
// in the program for the caller's Rng. Never throws.
CompileResult compile(std::string_view text, const Dictionary &dict, uint64_t seed = 0);

// Whether row `row` of `batch` passes. An empty program passes every row. A row or batch that
// does not fit the program (row out of range, too few columns) does not pass.
bool evaluate(const Program &program, const RecordBatch &batch, size_t row, Rng &rng);

}  // namespace qxe::where
