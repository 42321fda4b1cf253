// Delimited text: option access, character-set conversion of both sides, and the input file
// as a stream of UTF-8 bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "core/transcoder.h"
#include "formats/delimited/delimited_internal.h"

namespace qxe::delimited {

namespace {

// Turns option values into an encoding policy, converts outgoing UTF-8 text to the output's
// character set, and delivers an input file as UTF-8 bytes. Both directions rest on iconv, and
// kNoIconv marks a descriptor that is not open. TextInput::open decides the set from the name
// given and a byte-order mark, and ends in rewind, after which read can be called until it returns
// 0. UTF-8 and raw input skip the converter, so their bytes arrive as stored. Policies built from
// one context draw on the same substitution allowance.
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string upper_alnum(const std::string &s) {
    std::string r;
    for (char c : s)
        if (std::isalnum(static_cast<unsigned char>(c))) r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// Judges by the lead byte alone: 0xE2 gives 3, while a stray continuation byte such as 0x82 gives
// 1. It doesn't look at the bytes that follow, so the caller must cap the result at what is left.
size_t utf8_char_size(unsigned char c) {
    if (c < 0xC0) return 1;
    if (c < 0xE0) return 2;
    if (c < 0xF0) return 3;
    return 4;
}

}  // namespace

int option_value(const DriverContext &ctx, int record, int fallback) {
    return ctx.options != nullptr ? ctx.options->value(record) : fallback;
}

// The word "none" in any case means empty text, whether it came from the options or from the
// fallback. With no options the fallback must not be null.
std::string option_text(const DriverContext &ctx, int record, const char *fallback) {
    std::string t = ctx.options != nullptr ? ctx.options->text(record) : std::string(fallback);
    if (equals_nocase(t, "none")) t.clear();
    return t;
}

// The counter rises before the checks, so it includes the character that makes the call fail. With
// an allowance of 2, two calls succeed and the third fails; a null allowance counts as used up.
bool EncodingPolicy::take(std::string &error, const std::string &what) {
    if (counter != nullptr) ++*counter;
    if (!substitute) {
        error = what + ": a character cannot be converted (the encoding option says stop)";
        return false;
    }
    if (allowance == nullptr || *allowance <= 0) {
        error = what + ": more characters cannot be converted than the substitution limit allows";
        return false;
    }
    --*allowance;
    return true;
}

EncodingPolicy encoding_policy(const DriverContext &ctx, int *counter) {
    EncodingPolicy p;
    p.substitute = option_value(ctx, kOptOnEncError, 1) == 1;
    int c = option_value(ctx, kOptSubstChar, '?');
    // The replacement is one char, hence ASCII, and a line break would split a row. A setting of
    // 0, 0x80 or '\n' therefore falls back to '?'.
    p.replacement = (c > 0 && c < 0x80 && c != '\r' && c != '\n') ? static_cast<char>(c) : '?';
    p.allowance = ctx.counters != nullptr ? &ctx.counters->substitutions_left : nullptr;
    p.counter = counter;
    return p;
}

bool is_utf8_name(const std::string &name) { return upper_alnum(name) == "UTF8"; }

// ---- Output conversion ---------------------------------------------------------------------

OutputConverter::~OutputConverter() {
    if (active()) iconv_close(cd_);
}

bool OutputConverter::open(const std::string &to, bool transliterate, std::string &error) {
    to_ = to;
    std::string target = to + (transliterate ? "//TRANSLIT" : "");
    cd_ = iconv_open(target.c_str(), "UTF-8");
    if (cd_ == kNoIconv) {
        error = "Unsupported output character set " + to;
        return false;
    }
    return true;
}

// Appends to out, and text already converted stays there when the call fails. Each round iconv
// moves src and left past what it converted, so the loop resumes at the character that stopped it.
bool OutputConverter::convert(std::string_view in, std::string &out, EncodingPolicy &policy, std::string &error) {
    char *src = const_cast<char *>(in.data());
    size_t left = in.size();
    char tmp[16384];
    while (left > 0) {
        char *dst = tmp;
        size_t room = sizeof tmp;
        size_t r = iconv(cd_, &src, &left, &dst, &room);
        // iconv may have written a good stretch before it stopped, so the output is kept before
        // the result is looked at.
        out.append(tmp, static_cast<size_t>(dst - tmp));
        // E2BIG means just that tmp is full; the next round goes on with the rest of the input.
        if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
        // A character the output set lacks (or a broken sequence): replace it.
        if (!policy.take(error, "Writing in " + to_)) return false;
        // For a euro sign, E2 82 AC, all three bytes are passed over and one replacement is
        // written. A sequence cut at the end, E2 82, has left at 2, which keeps src inside the
        // input. At least one byte goes, so the loop ends.
        size_t skip = std::min(left, utf8_char_size(static_cast<unsigned char>(*src)));
        src += skip;
        left -= skip;
        // The replacement goes through the same converter, because the target may not be ASCII
        // based: in UTF-16 it takes two bytes.
        char rep[2] = {policy.replacement, 0};
        char *rs = rep;
        size_t rl = 1;
        dst = tmp;
        room = sizeof tmp;
        if (iconv(cd_, &rs, &rl, &dst, &room) == static_cast<size_t>(-1)) {
            error = "Writing in " + to_ + ": the substitution character cannot be written";
            return false;
        }
        out.append(tmp, static_cast<size_t>(dst - tmp));
    }
    return true;
}

// ---- Input ---------------------------------------------------------------------------------

TextInput::~TextInput() { close(); }

// Resets both handles to their closed marks, so it can be called repeatedly: open starts with it,
// and the destructor ends with it.
void TextInput::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (cd_ != kNoIconv) iconv_close(cd_);
    cd_ = kNoIconv;
}

Status TextInput::open(const std::string &path, const std::string &charset, bool use_bom, bool raw) {
    close();
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return Status::error(kErrNoAccess, "Cannot open " + path + ": " + std::strerror(errno));
    struct stat st;
    // Opening a directory for reading succeeds, so it has to be turned down here.
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        close();
        return Status::error(kErrNoAccess, "Cannot read " + path + ": it is not a file");
    }
    size_ = static_cast<uint64_t>(st.st_size);

    unsigned char head[4] = {0, 0, 0, 0};
    ssize_t got = ::pread(fd_, head, sizeof head, 0);
    if (got < 0) {
        // The status is built before close, which could change errno.
        Status s = Status::error(kErrNoAccess, "Cannot read " + path + ": " + std::strerror(errno));
        close();
        return s;
    }
    bom_ = 0;
    std::string set = Transcoder::canonical_name(charset);
    bool declared = false;
    // A UTF-8 mark is skipped in each mode, even raw, but it changes the set just when use_bom is
    // on or no set was named. A UTF-16 mark that isn't allowed to decide stays in the data.
    if (got >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        bom_ = 3;
        if (use_bom || charset.empty()) set = "UTF-8", declared = true;
    } else if (got >= 2 && !raw && (use_bom || charset.empty()) &&
               ((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) {
        bom_ = 2;
        set = head[0] == 0xFF ? "UTF-16LE" : "UTF-16BE";
        declared = true;
    }
    charset_ = raw ? std::string("(unconverted)") : set;
    validate_ = !raw && is_utf8_name(set);
    // An input read as UTF-8 by default fails on invalid bytes; a user who names the set, or a
    // byte-order mark that declares it, lets the substitution policy apply.
    strict_ = charset.empty() && !declared;
    unit_ = 1;
    if (!raw && !validate_) {
        cd_ = iconv_open("UTF-8", set.c_str());
        if (cd_ == kNoIconv) {
            close();
            return Status::error(kErrGeneral, "Unsupported input character set " + set);
        }
        // unit_ is how far read steps past an invalid sequence. Two or four bytes keep wide sets
        // aligned: UTF-16LE becomes "UTF16LE", whose prefix gives 2.
        std::string u = upper_alnum(set);
        if (u.rfind("UTF16", 0) == 0 || u.rfind("UCS2", 0) == 0) unit_ = 2;
        if (u.rfind("UTF32", 0) == 0 || u.rfind("UCS4", 0) == 0) unit_ = 4;
        raw_.resize(kReadChunk);
    }
    return rewind();
}

// Goes back to the first byte after the mark. consumed_ starts at bom_ and so counts file bytes,
// like size_. Buffered bytes are dropped and the converter returns to its initial state, so a
// second pass starts like the first.
Status TextInput::rewind() {
    if (fd_ < 0) return Status::error(kErrInternal, "The input is not open");
    if (::lseek(fd_, static_cast<off_t>(bom_), SEEK_SET) < 0)
        return Status::error(kErrNoAccess, "Cannot read " + path_ + ": " + std::strerror(errno));
    consumed_ = bom_;
    eof_ = false;
    raw_begin_ = raw_end_ = 0;
    if (cd_ != kNoIconv) iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    return Status::ok();
}

// Moves the unconverted tail to the front and reads behind it, so that a character cut by the
// chunk's end becomes whole. Call it when the buffer is empty or holds just such a tail: with no
// free space, read would return 0, which is taken as the end of the file.
long TextInput::fill_raw(Status &st) {
    if (raw_begin_ > 0) {
        std::memmove(raw_.data(), raw_.data() + raw_begin_, raw_end_ - raw_begin_);
        raw_end_ -= raw_begin_;
        raw_begin_ = 0;
    }
    for (;;) {
        ssize_t n = ::read(fd_, raw_.data() + raw_end_, raw_.size() - raw_end_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            st = Status::error(kErrNoAccess, "Read error in " + path_ + ": " + std::strerror(errno));
            return -1;
        }
        if (n == 0) eof_ = true;
        raw_end_ += static_cast<size_t>(n);
        consumed_ += static_cast<uint64_t>(n);
        return n;
    }
}

// Returns the bytes put in dst, 0 at the end, or -1 with st set. With a converter, problems
// receives the offset in dst of each replacement up to max_problems, and overflow counts the rest;
// without one neither is touched.
long TextInput::read(char *dst, size_t cap, char replacement, std::vector<size_t> &problems, size_t max_problems,
                     size_t &overflow, Status &st) {
    if (fd_ < 0) {
        st = Status::error(kErrInternal, "The input is not open");
        return -1;
    }
    if (cd_ == kNoIconv) {
        for (;;) {
            ssize_t n = ::read(fd_, dst, cap);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                st = Status::error(kErrNoAccess, "Read error in " + path_ + ": " + std::strerror(errno));
                return -1;
            }
            consumed_ += static_cast<uint64_t>(n);
            return n;
        }
    }
    char *out = dst;
    size_t room = cap;
    // A UTF-8 character needs at most 4 bytes, so 8 free ones let iconv make progress. With a
    // converter, a cap below 8 returns 0, which looks like the end.
    while (room >= 8) {
        if (raw_begin_ == raw_end_) {
            if (eof_) break;
            if (fill_raw(st) < 0) return -1;
            continue;
        }
        char *in = raw_.data() + raw_begin_;
        size_t left = raw_end_ - raw_begin_;
        size_t r = iconv(cd_, &in, &left, &out, &room);
        raw_begin_ = static_cast<size_t>(in - raw_.data());
        if (r != static_cast<size_t>(-1)) continue;
        // dst is full; the unread bytes stay in raw_ for the next call.
        if (errno == E2BIG) break;
        // At the end of the file fill_raw reads nothing and sets eof_, so the next round meets
        // EINVAL again and falls through to the replacement. A lone last byte of UTF-16 ends that
        // way, with the step below cut from 2 bytes to 1.
        if (errno == EINVAL && !eof_) {  // a character cut by the end of the chunk
            if (fill_raw(st) < 0) return -1;
            continue;
        }
        // An invalid sequence, or one cut by the end of the file.
        if (problems.size() < max_problems) problems.push_back(static_cast<size_t>(out - dst));
        else ++overflow;
        *out++ = replacement;
        --room;
        raw_begin_ += std::min(unit_, raw_end_ - raw_begin_);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return static_cast<long>(out - dst);
}

}  // namespace qxe::delimited
