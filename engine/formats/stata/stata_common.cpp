// What the Stata reader and writer share: the release of a file from its first bytes and of an
// output from the version asked for, the character set of releases before 118, and the rule for
// names.
#include <cctype>
#include <cstring>

#include "engine/core/transcoder.h"
#include "engine/formats/stata/stata_internal.h"

namespace qxe::stata {

bool looks_like_stata(const unsigned char *head, size_t n) {
    static const char kTagged[] = "<stata_dta>";
    if (n >= sizeof(kTagged) - 1 && std::memcmp(head, kTagged, sizeof(kTagged) - 1) == 0) return true;
    // Releases 104 to 115: release byte, byte order 1 or 2, file type 1.
    return n >= 4 && head[0] >= 104 && head[0] <= 115 && (head[1] == 1 || head[1] == 2) && head[2] == 1;
}

int stata_file_release(const unsigned char *head, size_t n) {
    static const char kTagged[] = "<stata_dta><header><release>";
    const size_t t = sizeof(kTagged) - 1;
    if (n >= t + 3 && std::memcmp(head, kTagged, t) == 0) {
        int release = 0;
        for (size_t i = t; i < t + 3; ++i) {
            if (head[i] < '0' || head[i] > '9') return 0;
            release = release * 10 + (head[i] - '0');
        }
        return release;
    }
    return looks_like_stata(head, n) ? head[0] : 0;
}

std::string stata_legacy_charset(const std::string &user_name) {
    std::string n;
    for (char c : user_name)
        if (!std::isspace(static_cast<unsigned char>(c))) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n.empty() || n == "system") return "WINDOWS-1252";
    return Transcoder::canonical_name(user_name);
}

int stata_release(int version) {
    if (version >= 14) return 118;
    switch (version) {
        case 13: return 117;
        case 12: return 115;
        case 11:
        case 10: return 114;
        case 9:
        case 8: return 113;
        case 7: return 110;
        case 6: return 108;
        case 5: return 105;
        case 4: return 104;
        default: return 115;
    }
}

std::string stata_name(const std::string &name) {
    static const char *const kReserved[] = {"_all", "_b",  "byte", "_coef", "_cons", "double", "float", "if",
                                            "in",   "int", "long", "_n",    "_N",    "_pi",    "_pred", "_rc",
                                            "_se",  "_skip", "strL", "using", "with"};
    std::string out;
    for (unsigned char ch : name) {
        const bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_';
        out.push_back(ok ? static_cast<char>(ch) : '_');
    }
    if (out.empty() || (out[0] >= '0' && out[0] <= '9')) out.insert(out.begin(), '_');
    if (out.size() > 32) out.resize(32);
    // str1, str2 ... name the string types, and readers take any name that starts so for one:
    // such a name gets a leading '_'.
    if (out.size() > 3 && out.compare(0, 3, "str") == 0 && out[3] >= '0' && out[3] <= '9') {
        out.insert(out.begin(), '_');
        if (out.size() > 32) out.resize(32);
        return out;
    }
    for (const char *r : kReserved) {
        if (out == r) {
            out += '_';
            break;
        }
    }
    return out;
}

}  // namespace qxe::stata
