// The compiler of where expressions: a recursive-descent parser that emits code for the stack
// machine of where_eval.cpp as it goes, checking types and resolving names on the way.
//
// Binary operators are parsed in loops, so long chains (a + b + c ...) do not recurse; only
// parentheses, unary operators and function calls do, and they are counted against kMaxDepth.
#include <algorithm>
#include <new>
#include <stdexcept>

#include "common/text_nocase.h"
#include "engine/where/where.h"
#include "engine/where/where_lexer.h"

namespace qxe::where {

namespace {

// Raised by fail() and syntax() and caught in compile(), so one throw leaves the parser from any
// depth. The offset counts bytes into the text; compile() turns it into a character position, and
// `syntax` picks one of two message forms there.
struct CompileError {
    size_t offset;
    std::string message;
    bool syntax;
};

// A name for a message, cut short so that a huge token cannot make a huge message.
std::string shown(std::string_view name) {
    constexpr size_t kShown = 64;
    std::string out(name.substr(0, kShown));
    if (name.size() > kShown) out += "...";
    return out;
}

// Batches hold the values as the input has them, so the source type decides; the target type
// only when the source type is not determined.
bool is_string_variable(const Variable &v) {
    // A positive source_type counts as determined, and its kVString bit alone then decides;
    // target_type is not looked at.
    if (v.source_type > 0) return (v.source_type & kVString) != 0;
    return is_string_type(v.target_type);
}

// What the parser knows of a sub-expression it has compiled.
struct Expr {
    // The flags describe the code emitted last, so they hold only until another instruction
    // follows. Code that relies on is_const or missing_literal edits or removes the final
    // instruction of the program.
    bool is_string = false;
    size_t start = 0;          // byte offset where it starts
    bool is_bool = false;      // its value is already 0 or 1
    bool is_const = false;     // a present number: the last instruction is its PushNum
    bool missing_literal = false;  // a bare missing value: the last instruction is its PushNum
    uint8_t missing_code = 0;
    uint32_t str = 0;          // a string operand (no code is emitted for strings)
};

// Instructions are appended in evaluation order while parsing, with no syntax tree in between.
// Numeric operands leave a value on the stack; string operands emit nothing and travel in
// Expr::str until a comparison, list test or missing() uses them. An instance serves one run(),
// and an error leaves the Program half filled.
class Compiler {
public:
    Compiler(std::string_view text, const Dictionary &dict, Program &program)
        : text_(text), lex_(text), dict_(dict), p_(program) {}

    // expression := [ 'where' ] [ or_expr ] END
    void run() {
        // Loads the first token; the parse methods expect cur_ to be the next unconsumed token and
        // leave it that way.
        advance();
        // Only a leading unquoted word is dropped, so a variable called where can still be the
        // first operand in "where where > 1".
        if (cur_.kind == Tok::Name && equal_nocase(cur_.text, "where")) advance();
        if (cur_.kind == Tok::End) return;  // no selection
        const Expr e = parse_or();
        // Anything left over is an error: in "a b" the parser stops after a and reports b.
        if (cur_.kind != Tok::End) syntax(cur_.offset, "unexpected " + describe(cur_, text_));
        // A plain number is accepted as the whole condition and gets no Truth instruction; a
        // string is refused.
        need_condition(e);
        emit({Op::End}, 0);
        std::sort(p_.variables.begin(), p_.variables.end());
        p_.variables.erase(std::unique(p_.variables.begin(), p_.variables.end()), p_.variables.end());
        // The list is sorted by now, so its last entry is the highest column: reading columns 1
        // and 4 needs a width of 5. Adding a size_t keeps the sum from wrapping in 32 bits.
        p_.required_width = p_.variables.empty() ? 0 : p_.variables.back() + size_t{1};
        p_.max_stack = max_depth_;
        if (max_depth_ > kMaxStack) fail(e.start, "Expression too complex");
    }

private:
    [[noreturn]] void fail(size_t offset, std::string message) {
        throw CompileError{offset, std::move(message), false};
    }
    [[noreturn]] void syntax(size_t offset, std::string detail) {
        throw CompileError{offset, std::move(detail), true};
    }

    // A lexer error is raised here, when the bad token becomes current. peek() hands back an error
    // token without failing, so errors are reported in the order the parser reaches them.
    void advance() {
        if (has_ahead_) {
            cur_ = std::move(ahead_);
            has_ahead_ = false;
        } else {
            cur_ = lex_.next();
        }
        if (cur_.kind == Tok::Error) fail(cur_.offset, cur_.text);
    }
    // Holds one token of lookahead at most; repeated calls return the same token until advance()
    // takes it.
    const Token &peek() {
        if (!has_ahead_) {
            ahead_ = lex_.next();
            has_ahead_ = true;
        }
        return ahead_;
    }
    void expect(Tok kind, const char *what) {
        if (cur_.kind != kind) syntax(cur_.offset, std::string("expected ") + what);
        advance();
    }

    // Counts one nesting level for the lifetime of the object, so every return path gives it back.
    // Level 100 is accepted and level 101 fails. When the constructor throws, the destructor does
    // not run, which is harmless because the error ends the compilation.
    struct Nest {
        Compiler &c;
        Nest(Compiler &compiler, size_t offset) : c(compiler) {
            if (++c.depth_ > kMaxDepth) c.fail(offset, "Expression nested too deeply");
        }
        ~Nest() { --c.depth_; }
    };

    // stack_effect is the net change in stack height, tracked here to find max_stack without
    // running the program. Code that removes an instruction with pop_back must lower stack_
    // itself. The returned index is what patch_jump() needs.
    size_t emit(Instr in, int stack_effect) {
        p_.code.push_back(in);
        stack_ = static_cast<size_t>(static_cast<long>(stack_) + stack_effect);
        max_depth_ = std::max(max_depth_, stack_);
        return p_.code.size() - 1;
    }
    // The distance is relative to the jump itself and targets the next instruction to be emitted:
    // a jump at 2 patched when the code has 5 instructions gets b = 3.
    void patch_jump(size_t at) { p_.code[at].b = static_cast<int32_t>(p_.code.size() - at); }

    void need_number(const Expr &e, const char *message) {
        if (e.is_string) fail(e.start, message);
    }
    void need_condition(const Expr &e) { need_number(e, "A string cannot be a condition"); }
    void need_arithmetic(const Expr &e) { need_number(e, "Cannot do arithmetic on a string"); }

    static Expr boolean(size_t start) {
        Expr e;
        e.start = start;
        e.is_bool = true;
        return e;
    }

    // or_expr := and_expr { ('or' | '|') and_expr }
    // and_expr := not_expr { ('and' | '&') not_expr }
    // Both stop at the first operand that decides: a jump over the rest keeps that operand.
    Expr parse_or() { return parse_logical(Tok::Or); }
    // Handles both levels: an `or` operand is a whole `and` chain, so `and` binds tighter. For
    // numeric a and b, "a or b" becomes PushVar, Truth, JumpIfTrue +3, PushVar, Truth. In a longer
    // chain the first jump lands on the next jump of the same kind, which is taken too, as the
    // deciding value is still on top.
    Expr parse_logical(Tok op) {
        Expr left = op == Tok::Or ? parse_logical(Tok::And) : parse_not();
        while (cur_.kind == op) {
            need_condition(left);
            advance();
            // The jumps test for exactly 0 or 1, so other numbers and missing values are reduced
            // first.
            if (!left.is_bool) emit({Op::Truth}, 0);
            // The -1 describes falling through, where the jump pops the left value and the right
            // operand replaces it. A taken jump keeps the left value, so both paths meet with the
            // same stack height.
            const size_t jump = emit({op == Tok::Or ? Op::JumpIfTrue : Op::JumpIfFalse}, -1);
            const Expr right = op == Tok::Or ? parse_logical(Tok::And) : parse_not();
            need_condition(right);
            if (!right.is_bool) emit({Op::Truth}, 0);
            patch_jump(jump);
            left = boolean(left.start);
        }
        return left;
    }

    // not_expr := ('not' | '!') not_expr | comparison
    Expr parse_not() {
        // The operand is a whole comparison, so "not a = 1" means not (a = 1). Op::Not accepts any
        // number, so no Truth is needed before it.
        if (cur_.kind != Tok::Not) return parse_comparison();
        const size_t start = cur_.offset;
        Nest nest(*this, start);
        advance();
        const Expr e = parse_not();
        need_condition(e);
        emit({Op::Not}, 0);
        return boolean(start);
    }

    // comparison := additive [ compare_op additive | [ 'not' ] 'in' '(' constant { ',' constant } ')' ]
    Expr parse_comparison() {
        // Takes one comparison at most: in "a < b < c" the second operator is left for the caller,
        // which rejects it.
        Expr left = parse_additive();
        int cmp = -1;
        switch (cur_.kind) {
        case Tok::Eq: cmp = kCmpEq; break;
        case Tok::Ne: cmp = kCmpNe; break;
        case Tok::Lt: cmp = kCmpLt; break;
        case Tok::Le: cmp = kCmpLe; break;
        case Tok::Gt: cmp = kCmpGt; break;
        case Tok::Ge: cmp = kCmpGe; break;
        case Tok::In: return parse_in(left, false);
        case Tok::Not:
            // `not` after an operand is valid only as part of `not in`, hence the look ahead
            // before consuming it.
            if (peek().kind != Tok::In) return left;
            advance();
            return parse_in(left, true);
        default: return left;
        }
        const size_t op_offset = cur_.offset;
        advance();
        // A missing value on the left is taken off the stack now; the test goes on the right.
        if (left.missing_literal && (cmp == kCmpEq || cmp == kCmpNe)) {
            // The literal's PushNum is still the last instruction here; once the right side is
            // compiled it would be buried under that code. Ordering operators skip this step
            // because they fail below.
            p_.code.pop_back();
            --stack_;
        }
        const Expr right = parse_additive();
        if (left.is_string != right.is_string) fail(op_offset, "Cannot compare a string with a number");
        if (left.is_string) {
            Instr in{Op::CmpStr, static_cast<uint8_t>(cmp)};
            in.a = left.str;
            in.b = static_cast<int32_t>(right.str);
            // Neither string put anything on the stack, so the result adds one value. The cast of
            // right.str carries the literal flag in the sign bit of b.
            emit(in, +1);
            return boolean(left.start);
        }
        // For "x = .a" the right PushNum is dropped and x is tested against the code of .a. For ".
        // = .a" both pushes are gone, so the left one is emitted again to give TestMissing a value
        // to pop.
        if (left.missing_literal || right.missing_literal) {
            if (cmp != kCmpEq && cmp != kCmpNe)
                fail(left.missing_literal ? left.start : right.start,
                     "A missing value can only be tested with = or <>");
            uint8_t code;
            if (right.missing_literal) {
                code = right.missing_code;
                p_.code.pop_back();  // the right value; test the left one (or its PushNum again)
                --stack_;
                if (left.missing_literal) emit(push_number(0.0, left.missing_code), +1);
            } else {
                code = left.missing_code;
            }
            Instr in{Op::TestMissing, code, static_cast<uint8_t>(cmp == kCmpNe)};
            emit(in, 0);
            return boolean(left.start);
        }
        emit({Op::CmpNum, static_cast<uint8_t>(cmp)}, -1);
        return boolean(left.start);
    }

    static Instr push_number(double value, uint8_t missing) {
        Instr in{Op::PushNum, missing};
        in.k = value;
        return in;
    }

    // The list of `in`: constants of the left side's kind. A missing value in a list of numbers
    // matches that missing code.
    Expr parse_in(const Expr &left, bool negate) {
        // A numeric left side is already on the stack and is replaced by the result; a string left
        // side is only named in the instruction, so its result is an extra value.
        advance();  // 'in'
        expect(Tok::LParen, "'('");
        NumberList numbers;
        std::vector<std::string> strings;
        for (;;) {
            const size_t at = cur_.offset;
            bool minus = false, sign = false;
            // A sign may precede only a number or date, so "-." is refused in a list although
            // parse_unary() accepts it elsewhere.
            if (cur_.kind == Tok::Minus || cur_.kind == Tok::Plus) {
                minus = cur_.kind == Tok::Minus;
                sign = true;
                advance();
                if (cur_.kind != Tok::Number && cur_.kind != Tok::Date) syntax(cur_.offset, "expected a number");
            }
            bool is_string = false;
            switch (cur_.kind) {
            case Tok::Number:
            case Tok::Date: numbers.values.push_back(minus ? -cur_.value : cur_.value); break;
            // Missing code 2, for example, sets the bit with value 4; repeats have no further
            // effect.
            case Tok::Missing: numbers.missing_mask |= 1u << cur_.missing_code; break;
            case Tok::String:
                is_string = true;
                strings.push_back(cur_.text);
                break;
            default: syntax(cur_.offset, sign ? "expected a number" : "expected a constant");
            }
            // Checked per constant, so the error points at the offending entry, including its
            // sign.
            if (is_string != left.is_string) fail(at, "Cannot compare a string with a number");
            advance();
            if (cur_.kind == Tok::Comma) {
                // The loop then demands another constant, so a trailing comma is an error, as is
                // an empty list.
                advance();
                continue;
            }
            if (cur_.kind != Tok::RParen) syntax(cur_.offset, "expected ',' or ')'");
            advance();
            break;
        }
        if (left.is_string) {
            std::sort(strings.begin(), strings.end());
            strings.erase(std::unique(strings.begin(), strings.end()), strings.end());
            p_.string_lists.push_back(std::move(strings));
            Instr in{Op::InStr, 0, static_cast<uint8_t>(negate)};
            in.a = left.str;
            in.b = static_cast<int32_t>(p_.string_lists.size() - 1);
            emit(in, +1);
        } else {
            // Lists are stored ascending without repeats: (3, 1, 3) becomes 1, 3.
            std::sort(numbers.values.begin(), numbers.values.end());
            numbers.values.erase(std::unique(numbers.values.begin(), numbers.values.end()), numbers.values.end());
            p_.number_lists.push_back(std::move(numbers));
            Instr in{Op::InNum, 0, static_cast<uint8_t>(negate)};
            in.a = static_cast<uint32_t>(p_.number_lists.size() - 1);
            emit(in, 0);
        }
        return boolean(left.start);
    }

    // additive := term { ('+' | '-') term };  term := unary { ('*' | '/') unary }
    Expr parse_additive() { return parse_arithmetic(true); }
    // Each operator is emitted as soon as its right operand is compiled, which makes chains
    // left-associative: 10 - 4 - 3 subtracts 4 before 3 is read and gives 3.
    Expr parse_arithmetic(bool additive) {
        Expr left = additive ? parse_arithmetic(false) : parse_unary();
        for (;;) {
            Op op;
            if (additive && cur_.kind == Tok::Plus) op = Op::Add;
            else if (additive && cur_.kind == Tok::Minus) op = Op::Sub;
            else if (!additive && cur_.kind == Tok::Star) op = Op::Mul;
            else if (!additive && cur_.kind == Tok::Slash) op = Op::Div;
            else return left;
            need_arithmetic(left);
            advance();
            const Expr right = additive ? parse_arithmetic(false) : parse_unary();
            need_arithmetic(right);
            emit({op}, -1);
            // A fresh Expr clears is_const and missing_literal, since the last instruction is now
            // the operator. Keeping them would let a later step edit the wrong instruction.
            Expr e;
            e.start = left.start;
            left = e;
        }
    }

    // unary := ('-' | '+') unary | primary
    Expr parse_unary() {
        if (cur_.kind != Tok::Minus && cur_.kind != Tok::Plus) return parse_primary();
        const bool minus = cur_.kind == Tok::Minus;
        const size_t start = cur_.offset;
        Nest nest(*this, start);
        advance();
        Expr e = parse_unary();
        need_arithmetic(e);
        // The result is no longer a missing literal, so "x = -.a" compiles to CmpNum, which gives
        // 0 for a missing operand, and not to a test for a missing code.
        if (e.missing_literal) {
            p_.code.back().code = kSysMissing;  // arithmetic on a missing value gives "."
        } else if (minus) {
            // A constant is negated in place, so -5 is a single PushNum and - -5 flips it back to
            // 5. Other operands need a Neg at run time.
            if (e.is_const) p_.code.back().k = -p_.code.back().k;
            else emit({Op::Neg}, 0);
        }
        // is_bool is dropped as well, because negating a 0 or 1 can give -1.
        Expr out;
        out.start = start;
        out.is_const = e.is_const || e.missing_literal;
        return out;
    }

    // primary := number | date | missing | string | name | 'name' | function '(' [ args ] ')'
    //          | '(' or_expr ')'
    Expr parse_primary() {
        Expr e;
        e.start = cur_.offset;
        switch (cur_.kind) {
        case Tok::Number:
        case Tok::Date:
            emit(push_number(cur_.value, kPresent), +1);
            e.is_const = true;
            advance();
            return e;
        case Tok::Missing:
            emit(push_number(0.0, cur_.missing_code), +1);
            e.missing_literal = true;
            e.missing_code = cur_.missing_code;
            advance();
            return e;
        case Tok::String:
            p_.strings.push_back(std::move(cur_.text));
            e.is_string = true;
            // The top bit separates literals from columns: the first literal is 0x80000000, while
            // column 0 is plain 0.
            e.str = kStrLiteral | static_cast<uint32_t>(p_.strings.size() - 1);
            advance();
            return e;
        case Tok::Name:
            // Only a following parenthesis makes a name a function, so a variable called missing
            // or sample stays usable, and a quoted name is never a call.
            if (peek().kind == Tok::LParen) return parse_call();
            return variable(e);
        case Tok::QuotedName: return variable(e);
        case Tok::LParen: {
            Nest nest(*this, cur_.offset);
            advance();
            Expr inner = parse_or();
            expect(Tok::RParen, "')'");
            // Errors about the group now point at its opening parenthesis. The other flags
            // survive, so (5) is still a constant and (.) still a missing literal.
            inner.start = e.start;
            return inner;
        }
        default: syntax(cur_.offset, "expected an expression");
        }
    }

    // Output names first, then input names; an exact match before one that differs in case.
    int resolve(std::string_view name) const {
        // Four passes in order of preference. With variables Age and AGE, "AGE" finds the second
        // and "age" the first. An output name that differs only in case still beats an exact input
        // name.
        const auto &vars = dict_.vars;
        for (size_t i = 0; i < vars.size(); ++i)
            if (vars[i].name == name) return static_cast<int>(i);
        for (size_t i = 0; i < vars.size(); ++i)
            if (equal_nocase(vars[i].name, name)) return static_cast<int>(i);
        for (size_t i = 0; i < vars.size(); ++i)
            if (vars[i].input_name == name) return static_cast<int>(i);
        for (size_t i = 0; i < vars.size(); ++i)
            if (equal_nocase(vars[i].input_name, name)) return static_cast<int>(i);
        return -1;
    }

    Expr variable(Expr e) {
        const int index = resolve(cur_.text);
        if (index < 0) fail(cur_.offset, "Unknown variable '" + shown(cur_.text) + "'");
        const auto col = static_cast<uint32_t>(index);
        // Recorded for strings too, as they emit no PushVar but still count towards
        // required_width. run() removes the repeats.
        p_.variables.push_back(col);
        if (is_string_variable(dict_.vars[col])) {
            e.is_string = true;
            e.str = col;
        } else {
            Instr in{Op::PushVar};
            in.a = col;
            emit(in, +1);
        }
        advance();
        return e;
    }

    // call := ('missing' | 'uniform' | 'sample') '(' [ or_expr ] ')'
    Expr parse_call() {
        const size_t start = cur_.offset;
        // Copied because advance() replaces cur_, while the name is needed again to choose the
        // instruction.
        const std::string name = cur_.text;
        int arity;
        if (equal_nocase(name, "missing")) arity = 1;
        else if (equal_nocase(name, "sample")) arity = 1;
        else if (equal_nocase(name, "uniform")) arity = 0;
        else fail(start, "Unknown function '" + shown(name) + "'");
        const std::string fn = shown(name);
        const char *arity_text = arity == 0 ? "' takes no arguments" : "' takes one argument";
        Nest nest(*this, start);
        advance();  // the name
        // No check is needed: parse_primary() calls this only after seeing the parenthesis.
        advance();  // '('
        Expr arg;
        if (cur_.kind != Tok::RParen) {
            if (arity == 0) fail(cur_.offset, "Function '" + fn + arity_text);
            arg = parse_or();
            if (cur_.kind == Tok::Comma) fail(cur_.offset, "Function '" + fn + arity_text);
        } else if (arity == 1) {
            fail(start, "Function '" + fn + arity_text);
        }
        expect(Tok::RParen, "')'");
        Expr e = boolean(start);
        if (equal_nocase(name, "missing")) {
            if (arg.is_string) {
                Instr in{Op::MissingStr};
                in.a = arg.str;
                emit(in, +1);
            } else {
                emit({Op::MissingNum}, 0);
            }
        } else if (equal_nocase(name, "sample")) {
            need_number(arg, "Function 'sample' needs a number");
            emit({Op::Sample}, 0);
            p_.uses_sampling = true;
        } else {
            emit({Op::Uniform}, +1);
            p_.uses_sampling = true;
            // uniform() yields a fraction, not 0 or 1, so a logical operator must still add Truth.
            // The other two functions already return booleans.
            e.is_bool = false;
        }
        return e;
    }

    // The text, dictionary and program are borrowed and must outlive the compiler; compile() uses
    // it as a temporary within one statement.
    std::string_view text_;
    Lexer lex_;
    const Dictionary &dict_;
    Program &p_;
    Token cur_, ahead_;
    bool has_ahead_ = false;
    int depth_ = 0;
    // stack_ is the simulated height at the current point of the code and max_depth_ its peak,
    // which becomes max_stack.
    size_t stack_ = 0, max_depth_ = 0;
};

}  // namespace

CompileResult compile(std::string_view text, const Dictionary &dict, uint64_t seed) {
    CompileResult result;
    try {
        Compiler(text, dict, result.program).run();
        result.ok = true;
    } catch (const CompileError &e) {
        result.error_position = char_position(text, e.offset);
        const std::string at = "at position " + std::to_string(result.error_position);
        // Syntax errors put the position before the detail; other errors end with it, as in
        // "Unknown variable 'x' at position 7".
        result.error = e.syntax ? "Syntax error " + at + ": " + e.message : e.message + " " + at;
    } catch (const std::bad_alloc &) {
        result.error_position = 1;
        result.error = "Expression too large at position 1";
    } catch (const std::length_error &) {
        result.error_position = 1;
        result.error = "Expression too large at position 1";
    }
    // Discards the partly emitted code. The resulting empty program would pass every row, so
    // callers must check `ok` before using it.
    if (!result.ok) result.program = Program{};
    // Set after the reset, so the seed is stored whether or not compilation succeeded.
    result.program.seed = seed;
    return result;
}

}  // namespace qxe::where
