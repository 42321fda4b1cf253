// The walk over an R serialization stream: every object is read as far as its structure goes,
// elements of vectors skipped (fixed-width ones by arithmetic, texts one by one, their sizes
// only), so that the objects, their attributes and the places of their values are known before
// a record is read. What the reader does not use (functions, environments, byte code, objects
// of classes stored in forms of their own) is walked through and described, never kept.
#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>

#include "engine/formats/rdata/rdata_stream.h"

namespace qxe::rdata {

// The comparison is exact and case-sensitive, over the class texts that Walker::attributes kept.
// An object without a class attribute has an empty list, so the answer is false for any name.
bool Attributes::has_class(const char *name) const {
    return std::find(classes.begin(), classes.end(), name) != classes.end();
}

// ---- Texts ----

TextDecoder::~TextDecoder() {
    // iconv_close must not be handed a null descriptor. native_ stays null for UTF-8 and ASCII
    // files and for character sets iconv does not know.
    if (native_ != nullptr) iconv_close(static_cast<iconv_t>(native_));
}

// The name is upper-cased by hand, so the result does not depend on the locale: "utf-8" and
// "UTF-8" both return early. The upper-cased copy serves the comparison alone; iconv_open gets the
// name as the file spells it. When nothing is opened, unmarked texts pass through decode byte for
// byte.
void TextDecoder::set_native(const std::string &encoding) {
    std::string upper;
    for (char c : encoding) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (upper.empty() || upper == "UTF-8" || upper == "UTF8" || upper == "ASCII" || upper == "ANSI_X3.4-1968") return;
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    // iconv_open reports failure as (iconv_t)-1, not as null. Storing that value would make
    // converts() answer true and hand an invalid descriptor to iconv.
    if (cd != reinterpret_cast<iconv_t>(-1)) native_ = cd;
}

// A mark on the text outweighs the file's native set: latin1 is converted, while UTF-8, ASCII and
// bytes marks mean the bytes are taken as they are. The native set decides for unmarked texts
// alone. Walker::texts relies on this answer to know when a stored length is also the UTF-8
// length.
bool TextDecoder::converts(int levels) const {
    if ((levels & kLatin1Mark) != 0) return true;
    if ((levels & (kUtf8Mark | kAsciiMark | kBytesMark)) != 0) return false;
    return native_ != nullptr;
}

// Appends to `out` without clearing it. Pure ASCII is copied whatever the marks say, which spares
// most short names and codes a conversion.
void TextDecoder::decode(int levels, const char *p, size_t n, std::string &out) {
    bool ascii = true;
    for (size_t i = 0; i < n && ascii; ++i) ascii = static_cast<unsigned char>(p[i]) < 0x80;
    if (ascii || !converts(levels)) {
        out.append(p, n);
        return;
    }
    // The code of a latin1 byte is also its Unicode code point, so no table is needed: below 0x80
    // it stays one byte, above it becomes two. For example 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 |
    // 0x29 = 0xA9. The result is thus at most twice as long as the input.
    if ((levels & kLatin1Mark) != 0) {
        for (size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return;
    }
    auto cd = static_cast<iconv_t>(native_);
    // Puts the shared descriptor back in its initial state, so that shift state left by an earlier
    // text cannot change how this one is read.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *in = const_cast<char *>(p);
    size_t in_left = n;
    char buf[1024];
    while (in_left > 0) {
        char *o = buf;
        size_t o_left = sizeof buf;
        const size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(buf, static_cast<size_t>(o - buf));
        // E2BIG means the 1024-byte buffer is full: its contents were appended above, and the next
        // round goes on from where `in` stands. Other failures come from the input. One byte is
        // then stepped over, which guarantees progress, so a sequence cut short at the end gives
        // one '?' for each byte left.
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
            // A byte the set does not have: one substitute in its place.
            out += '?';
            ++in;
            --in_left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

namespace {

// Bounds the recursion of item, body, attributes and the byte code methods, so that a damaged or
// deeply nested stream ends in an error instead of exhausting the call stack.
constexpr int kMaxDepth = 1000;
constexpr size_t kWalkBuffer = 256 * 1024;
constexpr int64_t kShortVector = 16;             // numbers kept of a vector asked for them
// Besides refusing absurd lengths, this keeps the byte counts in range: 2^52 elements of 16 bytes
// are 2^56, which still fits an int64_t.
constexpr int64_t kMaxLength = int64_t{1} << 52;  // beyond any vector a file can hold
constexpr int32_t kHasAttr = 1 << 9;
constexpr int32_t kHasTag = 1 << 10;

// A flag word packs the type in its low 8 bits, single-bit flags such as kHasAttr and kHasTag
// above them, and the levels from bit 12 up. For example 0x40009 is type 9 (kCharSxp) with levels
// 0x40, which is kAsciiMark.
int type_of(int32_t flags) { return flags & 0xFF; }
// The shift is done on the unsigned value, so a flag word with its top bit set does not smear ones
// into the levels.
int levels_of(int32_t flags) { return static_cast<int>(static_cast<uint32_t>(flags) >> 12); }
// These types share one layout in the stream: optional attributes, optional tag, a value, then the
// flag word of the rest. Walker::pairlist depends on that when it goes from cell to cell.
bool is_pairlist(int type) {
    return type == kListSxp || type == kLangSxp || type == kCloSxp || type == kPromSxp || type == kDotSxp;
}

// What the walk keeps of an object.
struct Want {
    bool attrs = false;             // the attributes the reader uses
    bool strings = false;           // a text vector's texts
    bool numbers = false;           // a short numeric vector's values
    // Null means the elements are walked and dropped. A Want is thus a chain saying how deep the
    // walk keeps things: kWorkspace keeps objects, kObject their columns, and kColumn has no
    // element, so a list inside a column is not kept.
    const Want *element = nullptr;  // a list's or pairlist's elements, each as *element
};

// Asking for nothing does not mean jumping over an object. The stream gives no size for a nested
// object, so it must still be walked to find its end and to number the objects later references
// point to.
const Want kSkip{};
const Want kText{false, true, false, nullptr};
const Want kNumbers{false, false, true, nullptr};
const Want kPairNumbers{false, false, false, &kNumbers};
const Want kPairText{false, false, false, &kText};
const Want kColumn{true, false, false, nullptr};
const Want kObject{true, false, false, &kColumn};
const Want kWorkspace{false, false, false, &kObject};

std::string describe_type(int type) {
    switch (type) {
        case kCloSxp: case kSpecialSxp: case kBuiltinSxp: return "a function";
        case kEnvSxp: return "an environment";
        case kLangSxp: case kExprSxp: case kSymSxp: case kPromSxp: case kDotSxp: return "a language object";
        case kListSxp: return "a pairlist";
        case kCplxSxp: return "a complex vector";
        case kRawSxp: return "a raw vector";
        case kBcodeSxp: return "byte code";
        case kExtptrSxp: return "an external pointer";
        case kWeakrefSxp: return "a weak reference";
        case kS4Sxp: return "an S4 object";
        default: return "an object of type " + std::to_string(type);
    }
}

class Walker {
public:
    // The walker holds references to the file and the decoder, so both must outlive it. The cursor
    // starts at byte 0, and run() places it again once the header is known.
    Walker(const StreamFile &file, TextDecoder &decoder) : file_(file), in_(file, 0, kWalkBuffer), decoder_(decoder) {}

    Status run(const std::string &default_name, std::vector<StreamObject> &objects) {
        char head[5] = {};
        bool workspace = false;
        // A file shorter than five bytes goes on to the form check below, which refuses it with
        // the general message.
        if (in_.has(5) && in_.bytes(head, 5)) {
            if (std::memcmp(head, "RDX2\n", 5) == 0 || std::memcmp(head, "RDX3\n", 5) == 0) workspace = true;
            else if (std::memcmp(head, "RDA", 3) == 0 && head[4] == '\n') return unsupported("R workspaces saved in ASCII form are not supported (save with ascii = FALSE)");
            else if (std::memcmp(head, "RDB", 3) == 0 && head[4] == '\n') return unsupported("R workspaces saved in native binary form are not supported (save with the default XDR form)");
        }
        // The five bytes were only a look ahead. A workspace such as "RDX3\nX\n" has its form
        // letter at byte 5, while a single serialized object starts with "X\n" at byte 0.
        in_.seek(workspace ? 5 : 0);
        char form[2] = {};
        if (!in_.bytes(form, 2)) return not_r();
        if (form[1] != '\n') return not_r();
        if (form[0] == 'A') return unsupported("R files saved in ASCII form are not supported (save with ascii = FALSE)");
        if (form[0] == 'B') return unsupported("R files saved in native binary form are not supported (save with the default XDR form)");
        if (form[0] != 'X') return not_r();
        // The two numbers after the version are not used, but they must be consumed so that the
        // cursor stands at the character set name or the first object.
        int32_t version = 0, writer = 0, reader = 0;
        if (!int32(version) || !int32(writer) || !int32(reader)) return error_;
        if (version != 2 && version != 3)
            return unsupported("R serialization version " + std::to_string(version) + " is not supported (versions 2 and 3 are)");
        if (version == 3) {
            int32_t n = 0;
            if (!int32(n)) return error_;
            // The length is checked before the string is made, so a damaged count cannot cause a
            // large allocation.
            if (n < 0 || n > 255) {
                bad("a character set name of " + std::to_string(n) + " bytes");
                return error_;
            }
            std::string encoding(static_cast<size_t>(n), '\0');
            if (!in_.bytes(encoding.data(), encoding.size())) {
                truncated();
                return error_;
            }
            // Must come before the first object is read: texts() already asks the decoder which
            // unmarked texts need converting and measures their UTF-8 length.
            decoder_.set_native(encoding);
        }
        if (workspace) {
            Item top;
            if (!item(0, kWorkspace, top)) return error_;
            // A workspace is a pairlist whose tags are the object names. An empty one is just the
            // nil value, which passes here and adds no objects.
            if (top.type != kListSxp && top.type != kNilSxp) {
                bad("a workspace that is not a list of named objects");
                return error_;
            }
            // Braced initializers are evaluated left to right, so the tag is copied into the name
            // before the item is moved from.
            for (Item &e : top.elements) objects.push_back(StreamObject{e.tag, std::move(e)});
        } else {
            StreamObject object{default_name, Item()};
            if (!item(0, kObject, object.item)) return error_;
            objects.push_back(std::move(object));
        }
        return Status::ok();
    }

private:
    Status unsupported(const std::string &what) { return read_failure(Error::kNotSupported, file_.path(), what); }
    Status not_r() { return read_failure(Error::kBadInput, file_.path(), "Invalid file, or file has unsupported features (not an R workspace or serialized object)"); }

    // The position counts bytes of the uncompressed stream, so for a gzip file it is not an offset
    // in the file on disk. The cursor has already passed what was last read, so it points just
    // after a refused value.
    std::string where() const { return " at byte " + std::to_string(in_.position()) + " of its serialized data"; }
    bool bad(const std::string &what) {
        // error_ tests true while it is still ok, so the first failure is kept and later ones, met
        // while the calls unwind, do not replace it. The false result lets callers write `return
        // bad(...)`, and run() then hands error_ back.
        if (error_)
            error_ = read_failure(Error::kBadInput, file_.path(),
                                  "Invalid file, or file has unsupported features (" + what + where() + ")");
        return false;
    }
    bool truncated() {
        if (error_)
            error_ = read_failure(Error::kBadInput, file_.path(), "Unable to read from file (it ends inside an object" + where() + ")");
        return false;
    }
    bool int32(int32_t &v) { return in_.int32(v) || truncated(); }
    bool skip(int64_t n) { return in_.skip(n) || truncated(); }

    // A length is one 32-bit number, or -1 followed by the high and low halves of a 64-bit one.
    // For example -1, 1, 0 means 2^32 = 4294967296 elements. The low half is taken as unsigned,
    // otherwise its top bit would spill into the high half.
    bool length(int64_t &n) {
        int32_t v = 0;
        if (!int32(v)) return false;
        if (v >= 0) {
            n = v;
            return true;
        }
        if (v != -1) return bad("a vector of negative length");
        int32_t hi = 0, lo = 0;
        if (!int32(hi) || !int32(lo)) return false;
        n = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32) | static_cast<uint32_t>(lo));
        if (hi < 0 || n > kMaxLength) return bad("a vector of impossible length");
        return true;
    }

    // An object is its flag word followed by its body. The two are split because pairlist() and
    // attributes() must look at the next flag word before they know whether another cell follows,
    // and then call body() with the word already consumed.
    bool item(int depth, const Want &want, Item &out) {
        int32_t flags = 0;
        return int32(flags) && body(flags, depth, want, out);
    }

    // A vector of texts (STRSXP): each element a text's flags, its length (-1: NA) and bytes.
    bool texts(int64_t n, int depth, const Want &want, Item &out) {
        (void)depth;
        // The offset is taken before the first element is read. ColumnCursor and
        // text_column_offsets later start from it, so it must point at the flag word of the first
        // text.
        out.values.type = kStrSxp;
        out.values.length = n;
        out.values.offset = in_.position();
        size_t longest = 0;
        for (int64_t i = 0; i < n; ++i) {
            int32_t flags = 0, len = 0;
            if (!int32(flags) || !int32(len)) return false;
            if (type_of(flags) != kCharSxp) return bad("a text vector holding an object that is not a text");
            if ((flags & kHasAttr) != 0) return bad("a text with attributes");
            // NA has no bytes after its length. An empty text is kept in its place so that the
            // kept texts stay aligned with the element numbers, and NA does not count towards
            // `longest`.
            if (len == -1) {
                if (want.strings) out.strings.emplace_back();
                continue;
            }
            if (len < 0) return bad("a text of negative length");
            const int lev = levels_of(flags);
            // Compares the length with what is left of the file before raw_ is resized, so a
            // damaged length ends in an error and not in a huge allocation.
            if (!in_.has(len)) return truncated();
            // Texts that need converting are decoded even when nobody asked for them, because
            // `longest` counts UTF-8 bytes: a latin1 text of 4 bytes with one accented letter
            // takes 5. Other texts are skipped, as their stored length is already right.
            if (want.strings || decoder_.converts(lev)) {
                raw_.resize(static_cast<size_t>(len));
                if (!in_.bytes(raw_.data(), raw_.size())) return truncated();
                std::string s;
                decoder_.decode(lev, raw_.data(), raw_.size(), s);
                longest = std::max(longest, s.size());
                if (want.strings) out.strings.push_back(std::move(s));
            } else {
                if (!skip(len)) return false;
                longest = std::max(longest, static_cast<size_t>(len));
            }
        }
        out.values.longest = longest;
        return true;
    }

    // Numbers of a logical, integer or double vector: skipped, or kept when short and asked for.
    bool numbers(int type, int64_t n, const Want &want, Item &out) {
        const int width = type == kRealSxp ? 8 : 4;
        out.values.type = type;
        out.values.length = n;
        out.values.offset = in_.position();
        // Longer vectors are skipped even when numbers were asked for, leaving out.numbers empty
        // while values.length still tells the count. Callers must therefore check the size of
        // out.numbers before using it.
        if (!want.numbers || n > kShortVector) return skip(n * width);
        for (int64_t i = 0; i < n; ++i) {
            if (type == kRealSxp) {
                double v = 0;
                if (!in_.real(v)) return truncated();
                out.numbers.push_back(v);
            } else {
                int32_t v = 0;
                if (!int32(v)) return false;
                // R stores a missing integer or logical as INT_MIN. It becomes NaN here, which
                // attributes() looks for in compact row names.
                out.numbers.push_back(v == INT_MIN ? std::nan("") : static_cast<double>(v));
            }
        }
        return true;
    }

    // The texts of a persistent name, package or namespace (a count of 0, then a text vector's
    // length and items).
    bool string_items(int depth) {
        int32_t zero = 0, n = 0;
        if (!int32(zero) || !int32(n)) return false;
        if (n < 0) return bad("a list of names of negative length");
        for (int32_t i = 0; i < n; ++i) {
            Item s;
            if (!item(depth + 1, kSkip, s)) return false;
        }
        return true;
    }

    // Reads what follows a flag word. Whatever `want` says, it must consume exactly the bytes of
    // the object and add to refs_ in stream order, since one byte or one reference too few would
    // misread everything after it. The first switch holds the types that end by themselves, the
    // second those that may carry attributes behind their contents.
    bool body(int32_t flags, int depth, const Want &want, Item &out) {
        if (depth > kMaxDepth) return bad("objects nested too deeply");
        const int type = type_of(flags);
        out.type = type;
        out.levels = levels_of(flags);
        switch (type) {
            case kNilValueSxp: out.type = kNilSxp; return true;
            case kEmptyEnvSxp: case kBaseEnvSxp: case kGlobalEnvSxp: case kBaseNamespaceSxp:
                out.type = kEnvSxp;
                out.why = describe_type(kEnvSxp);
                return true;
            case kUnboundValueSxp: case kMissingArgSxp:
                out.why = "a missing argument";
                return true;
            // The index is packed above the type byte, or follows as its own number when that
            // field is 0. It counts from 1: flags 0x2FF mean type 255 and index 2, which is
            // refs_[1].
            case kRefSxp: {
                int64_t index = static_cast<int64_t>(static_cast<uint32_t>(flags) >> 8);
                if (index == 0) {
                    int32_t v = 0;
                    if (!int32(v)) return false;
                    index = v;
                }
                if (index < 1 || index > static_cast<int64_t>(refs_.size())) return bad("a reference to an object not read before");
                const Ref &r = refs_[static_cast<size_t>(index - 1)];
                out.type = r.type;
                // A symbol gets its name back, because tags and class names are often written in
                // full once and referred to afterwards. Other referenced objects are only
                // described.
                if (r.type == kSymSxp) out.strings = {r.name};
                else out.why = describe_type(r.type);
                return true;
            }
            case kPersistSxp: case kPackageSxp: case kNamespaceSxp:
                if (!string_items(depth)) return false;
                // The reference is added after the names are read, so anything numbered while
                // reading them comes first.
                refs_.push_back(Ref{kEnvSxp, {}});
                out.type = kEnvSxp;
                out.why = describe_type(kEnvSxp);
                return true;
            case kSymSxp: {
                Item name;
                // The name is read with kText even when the symbol is being skipped: a later
                // reference may need it, and cell_head reads tags that way.
                if (!item(depth + 1, kText, name)) return false;
                if (name.type != kCharSxp || name.strings.empty()) return bad("a symbol without a name");
                refs_.push_back(Ref{kSymSxp, name.strings[0]});
                out.strings = {name.strings[0]};
                out.why = describe_type(kSymSxp);
                return true;
            }
            case kEnvSxp: {
                int32_t locked = 0;
                if (!int32(locked)) return false;
                // Numbered before its parts are read, because functions and nested environments
                // inside may refer back to this environment. Adding it afterwards would shift the
                // index of whatever is numbered within it.
                refs_.push_back(Ref{kEnvSxp, {}});
                for (int part = 0; part < 4; ++part) {  // enclosure, frame, hash table, attributes
                    Item skipped;
                    if (!item(depth + 1, kSkip, skipped)) return false;
                }
                out.why = describe_type(kEnvSxp);
                return true;
            }
            case kListSxp: case kLangSxp: case kCloSxp: case kPromSxp: case kDotSxp:
                return pairlist(flags, depth, want, out);
            case kAltrepSxp: return altrep(depth, want, out);
            case kAttrListSxp: case kAttrLangSxp: case kBcRepDef: case kBcRepRef: case kClassRefSxp: case kGenericRefSxp:
                return bad("an object of type " + std::to_string(type) + " where none can be");
            default: break;
        }
        // The rest may carry attributes after their contents.
        switch (type) {
            case kExtptrSxp: {
                // Like an environment, an external pointer takes its number before the two objects
                // it holds are walked.
                refs_.push_back(Ref{kExtptrSxp, {}});
                Item prot, tag;
                if (!item(depth + 1, kSkip, prot) || !item(depth + 1, kSkip, tag)) return false;
                break;
            }
            case kWeakrefSxp: refs_.push_back(Ref{kWeakrefSxp, {}}); break;
            case kSpecialSxp: case kBuiltinSxp: {
                int32_t n = 0;
                if (!int32(n)) return false;
                if (n < 0) return bad("a name of negative length");
                if (!skip(n)) return false;
                break;
            }
            case kCharSxp: {
                int32_t n = 0;
                if (!int32(n)) return false;
                if (n == -1) {
                    // NA is kept as one empty text whether or not texts were asked for, so the
                    // check for a nameless symbol above finds an entry.
                    out.strings = {std::string()};
                    break;
                }
                if (n < 0) return bad("a text of negative length");
                if (!in_.has(n)) return truncated();
                if (want.strings) {
                    raw_.resize(static_cast<size_t>(n));
                    if (!in_.bytes(raw_.data(), raw_.size())) return truncated();
                    std::string s;
                    decoder_.decode(out.levels, raw_.data(), raw_.size(), s);
                    out.strings = {std::move(s)};
                } else if (!skip(n)) {
                    return false;
                }
                break;
            }
            case kLglSxp: case kIntSxp: case kRealSxp: {
                int64_t n = 0;
                if (!length(n) || !numbers(type, n, want, out)) return false;
                break;
            }
            case kCplxSxp: case kRawSxp: {
                int64_t n = 0;
                if (!length(n) || !skip(type == kRawSxp ? n : n * 16)) return false;
                break;
            }
            case kStrSxp: {
                int64_t n = 0;
                if (!length(n) || !texts(n, depth, want, out)) return false;
                break;
            }
            // Elements are walked one by one, since their sizes are unknown until read.
            // values.length is set even when they are not kept.
            case kVecSxp: case kExprSxp: {
                int64_t n = 0;
                if (!length(n)) return false;
                out.values.length = n;
                const Want &each = want.element != nullptr ? *want.element : kSkip;
                for (int64_t i = 0; i < n; ++i) {
                    Item e;
                    if (!item(depth + 1, each, e)) return false;
                    if (want.element != nullptr) out.elements.push_back(std::move(e));
                }
                break;
            }
            case kBcodeSxp: {
                // The count of shared cells is read to move past it. The walk rebuilds no cells,
                // so it needs no table of that size.
                int32_t reps = 0;
                if (!int32(reps) || !bytecode(depth + 1)) return false;
                break;
            }
            case kS4Sxp: break;
            default: return bad("an object of unknown type " + std::to_string(type));
        }
        // An empty `why` marks an item as something that can be read as data, or as a list to look
        // into. altrep() uses it to decide whether the numbers behind a deferred text vector are
        // usable.
        if (type != kLglSxp && type != kIntSxp && type != kRealSxp && type != kStrSxp && type != kVecSxp && type != kCharSxp)
            out.why = describe_type(type);
        if ((flags & kHasAttr) == 0) return true;
        // A null target still walks the attributes, because their bytes and references have to be
        // consumed.
        return attributes(depth + 1, want.attrs && type != kCharSxp ? &out.attrs : nullptr, type);
    }

    // A pairlist, a call, a function, a promise: attributes, tag and value of each node, the
    // nodes one after another (not nested, however long the list).
    // The head of a pairlist cell: its attributes walked through, its tag's name (empty without one).
    bool cell_head(int32_t flags, int depth, std::string &tag) {
        // The order is fixed by the stream: attributes first, then the tag, both present only when
        // the cell's own flags say so.
        if ((flags & kHasAttr) != 0) {
            Item skipped;
            if (!item(depth + 1, kSkip, skipped)) return false;
        }
        if ((flags & kHasTag) != 0) {
            Item t;
            if (!item(depth + 1, kSkip, t)) return false;
            // The tag place need not hold a symbol: for a function it is the environment. Such a
            // cell keeps an empty tag.
            if (t.type == kSymSxp && !t.strings.empty()) tag = t.strings[0];
        }
        return true;
    }

    // Loops over the cells at one depth, so a workspace of thousands of objects does not reach
    // kMaxDepth. With want.element set, each value is stored with its tag in out.elements.
    bool pairlist(int32_t flags, int depth, const Want &want, Item &out) {
        out.type = type_of(flags);
        if (out.type != kListSxp) out.why = describe_type(out.type);
        const Want &each = want.element != nullptr ? *want.element : kSkip;
        for (;;) {
            std::string tag;
            if (!cell_head(flags, depth, tag)) return false;
            Item value;
            if (!item(depth + 1, each, value)) return false;
            if (want.element != nullptr) {
                value.tag = std::move(tag);
                out.elements.push_back(std::move(value));
            }
            int32_t next = 0;
            if (!int32(next)) return false;
            // The word just read belongs to the next cell and carries that cell's attribute and
            // tag bits, so it replaces `flags`.
            if (is_pairlist(type_of(next))) {
                flags = next;
                continue;
            }
            Item tail;
            // The rest is normally the nil value, which adds nothing. If a cell ends in another
            // object instead, that object is kept as one more element, so a pair of two values
            // gives elements[0] and elements[1] in altrep().
            if (!body(next, depth + 1, each, tail)) return false;
            if (want.element != nullptr && tail.type != kNilSxp) out.elements.push_back(std::move(tail));
            return true;
        }
    }

    // The attributes of an object of `type`: a pairlist of tagged values. Only those the reader
    // uses are kept (names of lists, classes, levels of integer vectors, time zone, dim,
    // the row count of row.names); the rest are walked through.
    bool attributes(int depth, Attributes *into, int type) {
        int32_t flags = 0;
        if (!int32(flags)) return false;
        // Attributes nobody wants, or ones that are not a plain pairlist, go through body() with
        // the flag word already read.
        if (into == nullptr || type_of(flags) != kListSxp) {
            Item skipped;
            return body(flags, depth, kSkip, skipped);
        }
        for (;;) {
            if (depth > kMaxDepth) return bad("objects nested too deeply");
            std::string tag;
            if (!cell_head(flags, depth, tag)) return false;
            const bool names = tag == "names" && type == kVecSxp;
            const bool levels = tag == "levels" && type == kIntSxp;
            // Chosen before the value is read, as the walk does not go back. kNumbers is enough
            // for row.names: a compact c(NA, -150) arrives as {NaN, -150} and gives 150 rows,
            // while 20 stored integers are not kept and values.length gives 20. Names and levels
            // count only for the types that use them here, lists and integers.
            const Want &w = names || levels || tag == "class" || tag == "tzone" ? kText
                            : tag == "dim" || tag == "row.names"                ? kNumbers
                                                                                : kSkip;
            Item v;
            if (!item(depth + 1, w, v)) return false;
            if (names) {
                into->names = std::move(v.strings);
            } else if (levels) {
                into->levels = std::move(v.strings);
                into->has_levels = true;
            } else if (tag == "class") {
                into->classes = std::move(v.strings);
            } else if (tag == "tzone") {
                into->tzone = v.strings.empty() ? std::string() : v.strings[0];
            } else if (tag == "dim") {
                into->has_dim = true;
                into->dim = std::move(v.numbers);
            } else if (tag == "row.names") {
                // Compact row names c(NA, -n) or c(NA, n); else one per row.
                if (v.type == kIntSxp && v.numbers.size() == 2 && std::isnan(v.numbers[0])) into->rows = static_cast<int64_t>(std::fabs(v.numbers[1]));
                else into->rows = v.values.length;
            }
            int32_t next = 0;
            if (!int32(next)) return false;
            if (type_of(next) == kListSxp) {
                flags = next;
                continue;
            }
            Item tail;
            // Consumes the end of the list, usually the nil value, whose flag word was read above.
            return body(next, depth + 1, kSkip, tail);
        }
    }

    // An object of a class that stores its own form (ALTREP): the class, its state, its
    // attributes. Compact sequences, numbers shown as texts and wrapped vectors are what R's own
    // classes write; other classes are walked through and described.
    bool altrep(int depth, const Want &want, Item &out) {
        // A pairlist that starts with the class and package symbols. An item of type kSymSxp
        // carries its name in strings[0], whether written out or referred to, so the lines below
        // may index it after the type check.
        Item info;
        if (!item(depth + 1, kPairText, info)) return false;
        const std::string cls = !info.elements.empty() && info.elements[0].type == kSymSxp ? info.elements[0].strings[0] : "";
        const std::string pkg = info.elements.size() > 1 && info.elements[1].type == kSymSxp ? info.elements[1].strings[0] : "";
        const bool sequence = cls == "compact_intseq" || cls == "compact_realseq";
        const bool deferred = cls == "deferred_string";
        const bool wrapped = cls.rfind("wrap_", 0) == 0;
        Item state;
        // What to keep of the state depends on the class: three numbers for a sequence, the parts
        // of a pair for the other two forms, nothing for unknown classes.
        if (!item(depth + 1, sequence ? kNumbers : deferred || wrapped ? kPairNumbers : kSkip, state)) return false;
        if (sequence) {
            const std::vector<double> &s = state.numbers;
            if (s.size() != 3 || !std::isfinite(s[0]) || !std::isfinite(s[1]) || !std::isfinite(s[2]) || s[0] < 0 ||
                s[0] > static_cast<double>(kMaxLength) || s[0] != std::floor(s[0]))
                return bad("a compact sequence without its length, start and step");
            out.type = cls == "compact_intseq" ? kIntSxp : kRealSxp;
            // The last element shows whether an integer sequence stays in range. The state (10, 1,
            // 1) ends at 1 + 9 * 1 = 10, while (3, 2147483646, 1) would end at 2147483648 and is
            // refused. INT_MIN is refused too, as it stands for NA. An empty sequence skips the
            // test.
            const double last = s[1] + (s[0] - 1) * s[2];
            if (out.type == kIntSxp && s[0] > 0 &&
                (s[1] != std::floor(s[1]) || s[2] != std::floor(s[2]) || std::min(s[1], last) <= INT_MIN || std::max(s[1], last) > INT_MAX))
                return bad("a compact sequence of integers beyond the integers");
            out.values = Values();
            out.values.type = out.type;
            out.values.length = static_cast<int64_t>(s[0]);
            out.values.form = Values::Form::kSequence;
            out.values.first = s[1];
            out.values.step = s[2];
        } else if (deferred) {
            if (state.elements.empty()) return bad("numbers shown as texts without the numbers");
            const Item &arg = state.elements[0];
            // The numbers may be stored or be a compact sequence themselves, since altrep() gives
            // a sequence an integer or double type as well. Their place is copied into a shared
            // Values that outlives this state item.
            if ((arg.type == kIntSxp || arg.type == kRealSxp) && arg.why.empty()) {
                out.type = kStrSxp;
                out.values = Values();
                out.values.type = kStrSxp;
                out.values.length = arg.values.length;
                out.values.form = Values::Form::kDeferred;
                out.values.numbers = std::make_shared<const Values>(arg.values);
                // The second part is the scipen setting, taken when it is a single finite number;
                // otherwise it stays 0. It is clamped before the cast, because converting a double
                // outside the range of int is undefined.
                if (state.elements.size() > 1 && state.elements[1].numbers.size() == 1 && std::isfinite(state.elements[1].numbers[0]))
                    out.values.scipen = static_cast<int>(std::clamp(state.elements[1].numbers[0], -100.0, 100.0));
            } else {
                out.type = kStrSxp;
                out.why = "texts made from " + (arg.why.empty() ? describe_type(arg.type) : arg.why);
            }
        } else if (wrapped) {
            if (state.elements.empty()) return bad("a wrapped vector without the vector");
            // The wrapper adds nothing to the values: type, place and description come from the
            // vector inside, so a reader treats it like a plain one.
            const Item &x = state.elements[0];
            out.type = x.type;
            out.values = x.values;
            out.why = x.why;
        } else {
            out.type = kAltrepSxp;
            out.why = "an object of class " + (cls.empty() ? std::string("(unnamed)") : cls) +
                      (pkg.empty() ? "" : " of package " + pkg) + " stored in a form of its own";
        }
        // The attributes follow without a flag to announce them, and are the nil value when there
        // are none. out.type is passed instead of kAltrepSxp, so that levels on a wrapped integer
        // vector are still recognised as those of a factor.
        return attributes(depth + 1, want.attrs ? &out.attrs : nullptr, out.type);
    }

    // Byte code of a compiled function: its code, then its constants, calls among them in a
    // form of their own (cells shared within them numbered).
    bool bytecode(int depth) {
        // Checked here as well as in body(), because byte code nested among the constants recurses
        // directly without passing through body().
        if (depth > kMaxDepth) return bad("objects nested too deeply");
        Item code;
        if (!item(depth + 1, kSkip, code)) return false;
        int32_t n = 0;
        if (!int32(n)) return false;
        if (n < 0) return bad("byte code with a negative count of constants");
        for (int32_t i = 0; i < n; ++i) {
            int32_t type = 0;
            if (!int32(type)) return false;
            // The number read here only says which form the constant takes. In the last branch it
            // is dropped, and item() reads the object's own flag word after it.
            if (type == kBcodeSxp) {
                if (!bytecode(depth + 1)) return false;
            } else if (type == kLangSxp || type == kListSxp || type == kBcRepDef || type == kBcRepRef ||
                       type == kAttrLangSxp || type == kAttrListSxp) {
                if (!bytecode_call(type, depth + 1)) return false;
            } else {
                Item c;
                if (!item(depth + 1, kSkip, c)) return false;
            }
        }
        return true;
    }

    // Walks a call or list held in byte code. The first value of a cell recurses and the rest
    // loops, so long argument lists do not use up the depth. A back reference or an ordinary
    // object ends the walk.
    bool bytecode_call(int32_t type, int depth) {
        for (;;) {
            if (depth > kMaxDepth) return bad("objects nested too deeply");
            // Refers to a cell numbered earlier. The index is read past and not looked up, as no
            // cells are kept.
            if (type == kBcRepRef) {
                int32_t index = 0;
                return int32(index);
            }
            if (type != kBcRepDef && type != kLangSxp && type != kListSxp && type != kAttrLangSxp && type != kAttrListSxp) {
                Item c;  // an ordinary object after a pad
                return item(depth + 1, kSkip, c);
            }
            // A numbered cell: its number, then the real type, which replaces `type` so that the
            // code below treats it like any other cell.
            if (type == kBcRepDef) {
                int32_t pos = 0;
                if (!int32(pos) || !int32(type)) return false;
                if (type != kLangSxp && type != kListSxp && type != kAttrLangSxp && type != kAttrListSxp)
                    return bad("byte code of an unknown form");
            }
            Item skipped;
            if ((type == kAttrLangSxp || type == kAttrListSxp) && !item(depth + 1, kSkip, skipped)) return false;
            Item tag;
            if (!item(depth + 1, kSkip, tag)) return false;
            int32_t car = 0;
            if (!int32(car) || !bytecode_call(car, depth + 1)) return false;
            if (!int32(type)) return false;  // the rest of the call, iterated
        }
    }

    // What a later kRefSxp needs to know of an object: its type, and for a symbol its name.
    struct Ref {
        int type;
        std::string name;  // of a symbol
    };

    const StreamFile &file_;
    Cursor in_;
    TextDecoder &decoder_;
    // In the order the stream numbers them, with index 1 at position 0. Entries are added for
    // objects that are skipped too, or later references would name the wrong one.
    std::vector<Ref> refs_;
    // Scratch space for the bytes of one text, reused to avoid an allocation per text. Its
    // contents last until the next text is read.
    std::string raw_;
    Status error_ = Status::ok();
};

}  // namespace

// Objects are appended after the stream has been walked without error, so a failure leaves
// `objects` as it was, though `decoder` may already be set. The caller keeps the decoder, since
// the cursors that read the columns later need the same character set.
Status walk_stream(const StreamFile &file, const std::string &default_name, TextDecoder &decoder,
                   std::vector<StreamObject> &objects) {
    Walker walker(file, decoder);
    return walker.run(default_name, objects);
}

}  // namespace qxe::rdata
