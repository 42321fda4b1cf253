#include "engine/core/transcoder.h"

#include <langinfo.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace qxe {

namespace {

// A character-set name upper-cased without its '-' and '_', for comparing names.
std::string upper_name(const std::string &s) {
    std::string r;
    for (char c : s)
        if (c != '-' && c != '_') r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

bool same_name(const std::string &a, const std::string &b) { return upper_name(a) == upper_name(b); }

}  // namespace

size_t utf8_sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

Transcoder::~Transcoder() { close(); }

void Transcoder::close() {
    if (!identity()) iconv_close(cd_);
    cd_ = reinterpret_cast<iconv_t>(-1);
}

void Transcoder::reset() {
    if (!identity()) iconv(cd_, nullptr, nullptr, nullptr, nullptr);
}

std::string Transcoder::canonical_name(const std::string &name) {
    std::string n;
    for (char c : name)
        if (!std::isspace(static_cast<unsigned char>(c))) n += c;
    if (n.empty() || same_name(n, "utf8")) return "UTF-8";
    if (same_name(n, "system")) {
        // The locale's character set; the plain C locale's ASCII reads as UTF-8, its superset
        // and the usual text encoding here.
        const char *cs = nl_langinfo(CODESET);
        std::string set = cs != nullptr ? cs : "";
        if (set.empty() || same_name(set, "ANSI_X3.4-1968") || same_name(set, "ASCII")) return "UTF-8";
        return set;
    }
    return n;
}

bool Transcoder::supported(const std::string &name) {
    std::string n = canonical_name(name);
    iconv_t a = iconv_open("UTF-8", n.c_str());
    if (a == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(a);
    iconv_t b = iconv_open(n.c_str(), "UTF-8");
    if (b == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(b);
    return true;
}

bool Transcoder::open(const std::string &from, const std::string &to, std::string &error, bool transliterate) {
    close();
    from_ = canonical_name(from);
    to_ = canonical_name(to);
    from_utf8_ = same_name(from_, "UTF-8");
    std::string unit = upper_name(from_);
    unit_ = unit.rfind("UTF16", 0) == 0 || unit.rfind("UCS2", 0) == 0   ? 2
            : unit.rfind("UTF32", 0) == 0 || unit.rfind("UCS4", 0) == 0 ? 4
                                                                         : 1;
    if (same_name(from_, to_)) return true;
    std::string target = transliterate ? to_ + "//TRANSLIT" : to_;
    cd_ = iconv_open(target.c_str(), from_.c_str());
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
        error = "Unsupported character set conversion from " + from_ + " to " + to_;
        return false;
    }
    return true;
}

namespace {

// The substitution policy of a whole-text conversion: the replacement is written as the byte
// itself.
class PolicyProblems final : public ConversionProblems {
public:
    PolicyProblems(const SubstitutionPolicy &policy, int *problems, const Transcoder &tc)
        : ConversionProblems(policy.replacement, false), policy_(policy), problems_(problems), tc_(tc) {}

    bool take(const char *, std::string &error) override {
        if (problems_ != nullptr) ++*problems_;
        if (!policy_.substitute) {
            error = "Character set conversion error (" + tc_.from() + " to " + tc_.to() + ")";
            return false;
        }
        if (policy_.allowance != nullptr) {
            if (*policy_.allowance <= 0) {
                error = "Too many character set conversion errors (" + tc_.from() + " to " + tc_.to() + ")";
                return false;
            }
            --*policy_.allowance;
        }
        return true;
    }

private:
    const SubstitutionPolicy &policy_;
    int *problems_;
    const Transcoder &tc_;
};

// Room a replacement needs in the output: one character in any set, with a byte-order mark or a
// shift sequence before it.
constexpr size_t kReplacementRoom = 16;

}  // namespace

size_t Transcoder::bad_length(const char *in, size_t left) const {
    // From UTF-8 a well-formed character that the target lacks is one substitution, not one per
    // byte; anything else skips one code unit of the source set.
    if (from_utf8_) {
        size_t n = utf8_sequence_length(static_cast<unsigned char>(*in));
        if (n > 1 && n <= left && find_invalid_utf8(std::string_view(in, n)) == std::string_view::npos) return n;
        return 1;
    }
    return unit_ < left ? unit_ : left;
}

Transcoder::Pump Transcoder::pump(const char *&in, size_t &left, char *&out, size_t &room, bool last,
                                  ConversionProblems &problems, std::string &error) {
    while (left > 0) {
        if (room < kReplacementRoom) return Pump::kFull;
        char *src = const_cast<char *>(in);
        size_t r = iconv(cd_, &src, &left, &out, &room);
        in = src;
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) return Pump::kFull;
        if (errno == EINVAL && !last) return Pump::kCut;
        // EILSEQ, or a character cut by the end of the last input: replace it.
        if (room < kReplacementRoom) return Pump::kFull;  // replaced in the next call
        // A byte goes in after the state is back to the initial one (a stateful set writes its
        // shift sequence first; a decoder starts afresh after the bad bytes).
        if (!problems.encode()) iconv(cd_, nullptr, nullptr, &out, &room);
        if (!problems.take(out, error)) return Pump::kStopped;
        size_t skip = bad_length(in, left);
        in += skip;
        left -= skip;
        if (!problems.encode()) {
            *out++ = problems.replacement();
            --room;
            continue;
        }
        char rep = problems.replacement();
        char *rs = &rep;
        size_t rl = 1;
        if (iconv(cd_, &rs, &rl, &out, &room) == static_cast<size_t>(-1)) {
            error = "Writing in " + to_ + ": the substitution character cannot be written";
            return Pump::kStopped;
        }
    }
    return Pump::kDone;
}

bool Transcoder::convert_stream(std::string_view in, std::string &out, ConversionProblems &problems,
                                std::string &error) {
    const char *src = in.data();
    size_t left = in.size();
    char buffer[16384];
    for (;;) {
        char *dst = buffer;
        size_t room = sizeof buffer;
        Pump p = pump(src, left, dst, room, true, problems, error);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (p == Pump::kStopped) return false;
        if (p == Pump::kDone) return true;
    }
}

bool Transcoder::convert(std::string_view in, std::string &out, const SubstitutionPolicy &policy, int *problems,
                         std::string &error) {
    PolicyProblems handler(policy, problems, *this);
    if (identity()) {
        // Same character set: only UTF-8 needs checking.
        if (!from_utf8_) {
            out.append(in.data(), in.size());
            return true;
        }
        size_t pos = 0;
        while (pos < in.size()) {
            size_t bad = find_invalid_utf8(in.substr(pos));
            if (bad == std::string_view::npos) {
                out.append(in.data() + pos, in.size() - pos);
                break;
            }
            out.append(in.data() + pos, bad);
            if (!handler.take(nullptr, error)) return false;
            out += policy.replacement;
            pos += bad + 1;
        }
        return true;
    }

    reset();
    if (!convert_stream(in, out, handler, error)) return false;
    char buffer[32];
    char *dst = buffer;
    size_t room = sizeof buffer;
    iconv(cd_, nullptr, nullptr, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    return true;
}

size_t find_invalid_utf8(std::string_view s) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    size_t n = s.size(), i = 0;
    while (i < n) {
        // Runs of ASCII are passed over eight bytes at a time.
        while (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if ((word & 0x8080808080808080ull) != 0) break;
            i += 8;
        }
        if (i >= n) break;
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return i;
        if (i + len > n) return i;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return i;
        i += len;
    }
    return std::string_view::npos;
}

}  // namespace qxe
