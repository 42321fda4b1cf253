// Delimited text: option access, the character-set policy of both sides, and the input file as
// a stream of UTF-8 bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/text_nocase.h"
#include "engine/core/transcoder.h"
#include "engine/formats/text/text_internal.h"

namespace qxe::delimited {

// The fallback applies only when the context carries no options at all; otherwise whatever the
// table returns for the record is passed on.
int option_value(const DriverContext &ctx, int record, int fallback) {
    return ctx.options != nullptr ? ctx.options->value(record) : fallback;
}

std::string option_text(const DriverContext &ctx, int record, const char *fallback) {
    // Without options the string is built from the fallback, so that pointer must not be null. The
    // test for "none" below runs on the fallback as well as on a set value.
    std::string t = ctx.options != nullptr ? ctx.options->text(record) : std::string(fallback);
    if (equal_nocase(t, "none")) t.clear();
    return t;
}

// The counter goes up before either refusal, so the character that stops the reading is counted
// too. With an allowance of 2, two characters pass and leave it at 0; the third is counted and
// refused.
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
    // The replacement must be one ASCII byte, which is valid UTF-8 on its own, and not a line end,
    // which would split a record. A setting of 233 or 10 therefore gives '?'.
    p.replacement = (c > 0 && c < 0x80 && c != '\r' && c != '\n') ? static_cast<char>(c) : '?';
    // This points into the context's counters rather than copying the number, so policies made
    // from one context draw on the same allowance. The counters must outlive the policy.
    p.allowance = ctx.counters != nullptr ? &ctx.counters->substitutions_left : nullptr;
    p.counter = counter;
    return p;
}

// ---- Input ---------------------------------------------------------------------------------

TextInput::~TextInput() { close(); }

// Can be called repeatedly: the descriptor is set to -1 once closed, so open(), its error paths
// and the destructor may all call this.
void TextInput::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    tc_.close();
}

Status TextInput::open(const std::string &path, const std::string &charset, bool use_bom, bool raw) {
    close();
    path_ = path;
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return read_failure(Error::kNoAccess, path, std::strerror(errno));
    struct stat st;
    if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
        close();
        return read_failure(Error::kNoAccess, path, "it is not a file");
    }
    size_ = static_cast<uint64_t>(st.st_size);

    unsigned char head[4] = {0, 0, 0, 0};
    // pread leaves the file position alone; the position for reading is set by rewind() at the
    // end.
    ssize_t got = ::pread(fd_, head, sizeof head, 0);
    if (got < 0) {
        // The message is built before close(), which may overwrite errno.
        Status s = read_failure(Error::kRead, path, std::strerror(errno));
        close();
        return s;
    }
    bom_ = 0;
    std::string set = Transcoder::canonical_name(charset);
    bool declared = false;
    // A UTF-8 mark is skipped in every mode, even when a named set stays in force. A UTF-16 mark
    // counts only when the text is converted and the mark may decide.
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
    validate_ = !raw && set == "UTF-8";
    // An input read as UTF-8 by default fails on invalid bytes; a user who names the set, or a
    // byte-order mark that declares it, lets the substitution policy apply.
    strict_ = charset.empty() && !declared;
    if (!raw && !validate_) {
        std::string error;
        if (!tc_.open(set, "UTF-8", error)) {
            close();
            return Status::error(Error::kBadSetting, "Unsupported input character set " + set);
        }
        raw_.resize(kReadChunk);
    }
    return rewind();
}

Status TextInput::rewind() {
    if (fd_ < 0) return Status::error(Error::kInternal, "The input is not open");
    if (::lseek(fd_, static_cast<off_t>(bom_), SEEK_SET) < 0)
        return read_failure(Error::kRead, path_, std::strerror(errno));
    // Offsets count from the start of the file, mark included, so after a 3-byte mark the count
    // begins at 3.
    consumed_ = bom_;
    eof_ = false;
    raw_begin_ = raw_end_ = 0;
    tc_.reset();
    return Status::ok();
}

// Works only while file bytes are handed out as they are, since converted text has no matching
// file offset. Text buffered by a RecordSource is not touched, so its owner must reset it as well.
Status TextInput::seek(uint64_t offset) {
    if (!unconverted()) return Status::error(Error::kInternal, "The input cannot be positioned");
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        return read_failure(Error::kRead, path_, std::strerror(errno));
    consumed_ = offset;
    eof_ = false;
    return Status::ok();
}

uint64_t TextInput::line_start_after(uint64_t at) const {
    if (at <= bom_) return bom_;
    char block[65536];
    // The search begins one byte early so that an offset already at a line start is returned
    // unchanged. In "ab\ncd\n", 3 sees the break at 2 and stays 3, while 4 moves on to 6.
    uint64_t pos = at - 1;
    bool after_cr = false;
    while (pos < size_) {
        ssize_t n = ::pread(fd_, block, sizeof block, static_cast<off_t>(pos));
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            char c = block[i];
            // A CR is settled by the byte after it, which may be in the next block. In "a\r\nb",
            // offset 2 gives 3, so no cut falls between CR and LF; a lone CR ends the line by
            // itself.
            if (after_cr) return pos + static_cast<uint64_t>(i) + (c == '\n' ? 1 : 0);
            if (c == '\n') return pos + static_cast<uint64_t>(i) + 1;
            if (c == '\r') after_cr = true;
        }
        pos += static_cast<uint64_t>(n);
    }
    return size_;
}

// One read(2) of the file, tried again when a signal interrupts it.
long TextInput::read_some(char *dst, size_t cap, Status &st) {
    for (;;) {
        ssize_t n = ::read(fd_, dst, cap);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // consumed_ grows only after a successful read, so the error names the offset where
            // the failed read began.
            st = read_failure(Error::kRead, path_, FilePosition::offset(static_cast<int64_t>(consumed_)),
                              std::strerror(errno));
            return kReadFailed;
        }
        consumed_ += static_cast<uint64_t>(n);
        return static_cast<long>(n);
    }
}

// Moves the unread tail to the front so that a cut character is joined to its remaining bytes. The
// buffer must have free room: a read of zero bytes returns 0 and would be taken for the end of the
// file.
long TextInput::fill_raw(Status &st) {
    if (raw_begin_ > 0) {
        std::memmove(raw_.data(), raw_.data() + raw_begin_, raw_end_ - raw_begin_);
        raw_end_ -= raw_begin_;
        raw_begin_ = 0;
    }
    long n = read_some(raw_.data() + raw_end_, raw_.size() - raw_end_, st);
    if (n < 0) return kReadFailed;
    if (n == 0) eof_ = true;
    raw_end_ += static_cast<size_t>(n);
    return n;
}

namespace {

// Problems of the input conversion: each replaced byte's offset in the text handed out, kept
// for the record source to charge when the record holding it is delivered.
class InputProblems final : public ConversionProblems {
public:
    InputProblems(const char *base, char replacement, std::vector<size_t> &offsets, size_t max, size_t &overflow)
        : ConversionProblems(replacement, false), base_(base), offsets_(offsets), max_(max), overflow_(overflow) {}

    bool take(const char *at, std::string &) override {
        // The limit applies to the caller's whole list, including offsets left from earlier reads.
        // With 3 held and a limit of 4, one more is stored and the rest are only counted.
        if (offsets_.size() < max_) offsets_.push_back(static_cast<size_t>(at - base_));
        else ++overflow_;
        // The conversion carries on past each problem; whether the replacement is allowed is
        // decided later, when the record is delivered.
        return true;
    }

private:
    const char *base_;
    std::vector<size_t> &offsets_;
    size_t max_;
    size_t &overflow_;
};

}  // namespace

long TextInput::read(char *dst, size_t cap, char replacement, std::vector<size_t> &problems, size_t max_problems,
                     size_t &overflow, Status &st) {
    if (fd_ < 0) {
        st = Status::error(Error::kInternal, "The input is not open");
        return kReadFailed;
    }
    // Bytes go straight to dst after a single read, which may return fewer than cap. Nothing is
    // added to problems here, so invalid UTF-8 is left for the caller to find.
    if (tc_.identity()) return read_some(dst, cap, st);
    InputProblems sink(dst, replacement, problems, max_problems, overflow);
    char *out = dst;
    size_t room = cap;
    std::string error;
    // Runs until dst is full or the file and raw_ are both used up, so a short count here means
    // the end of the file.
    for (;;) {
        if (raw_begin_ == raw_end_) {
            if (eof_) break;
            if (fill_raw(st) < 0) return kReadFailed;
            continue;
        }
        const char *in = raw_.data() + raw_begin_;
        size_t left = raw_end_ - raw_begin_;
        // A character cut by the end of the chunk waits for the next one; at the end of the file
        // it is replaced like an invalid one.
        Transcoder::Pump p = tc_.pump(in, left, out, room, eof_, sink, error);
        // Saved before the result is examined, because a full dst can leave input over. If 60 of
        // 100 bytes were used, the next call resumes at the 61st.
        raw_begin_ = static_cast<size_t>(in - raw_.data());
        if (p == Transcoder::Pump::kFull) break;
        if (p == Transcoder::Pump::kStopped) {
            st = read_failure(Error::kBadInput, path_, FilePosition::offset(static_cast<int64_t>(consumed_)),
                              "Reading " + charset_ + ": " + error);
            return kReadFailed;
        }
        if (p == Transcoder::Pump::kCut && fill_raw(st) < 0) return kReadFailed;
    }
    return static_cast<long>(out - dst);
}

}  // namespace qxe::delimited
