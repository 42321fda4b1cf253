#include "core/transcoder.h"

#include <langinfo.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace qxe {

namespace {

bool same_name(const std::string &a, const std::string &b) {
    auto norm = [](const std::string &s) {
        std::string r;
        for (char c : s)
            if (c != '-' && c != '_') r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return r;
    };
    return norm(a) == norm(b);
}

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

bool Transcoder::open(const std::string &from, const std::string &to, std::string &error) {
    close();
    from_ = canonical_name(from);
    to_ = canonical_name(to);
    if (same_name(from_, to_)) return true;
    cd_ = iconv_open(to_.c_str(), from_.c_str());
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
        error = "Unsupported character set conversion from " + from_ + " to " + to_;
        return false;
    }
    return true;
}

bool Transcoder::convert(std::string_view in, std::string &out, const SubstitutionPolicy &policy, int *problems,
                         std::string &error) {
    auto problem = [&](std::string &dst) -> bool {
        if (problems != nullptr) ++*problems;
        if (!policy.substitute) {
            error = "Character set conversion error (" + from_ + " to " + to_ + ")";
            return false;
        }
        if (policy.allowance != nullptr) {
            if (*policy.allowance <= 0) {
                error = "Too many character set conversion errors (" + from_ + " to " + to_ + ")";
                return false;
            }
            --*policy.allowance;
        }
        dst += policy.replacement;
        return true;
    };

    if (identity()) {
        // Same character set: only UTF-8 needs checking.
        if (!same_name(from_, "UTF-8")) {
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
            if (!problem(out)) return false;
            pos += bad + 1;
        }
        return true;
    }

    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char *src = const_cast<char *>(in.data());
    size_t left = in.size();
    char buffer[4096];
    while (left > 0) {
        char *dst = buffer;
        size_t room = sizeof buffer;
        size_t r = iconv(cd_, &src, &left, &dst, &room);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (a truncated sequence at the end): skip the character. From UTF-8
            // a well-formed character that the target lacks is one substitution, not one per byte.
            if (!problem(out)) return false;
            size_t skip = 1;
            if (same_name(from_, "UTF-8")) {
                std::string_view rest(src, left);
                size_t n = utf8_sequence_length(static_cast<unsigned char>(*src));
                if (n > 1 && n <= left && find_invalid_utf8(rest.substr(0, n)) == std::string_view::npos) skip = n;
            }
            src += skip;
            left -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
    }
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
