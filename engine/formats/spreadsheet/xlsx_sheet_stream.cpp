// A worksheet part streamed, its rows parsed on the workers (see the header).
//
// A cut is made just after a '>' that closes an end tag of a row ("</row>", "</x:row>", blanks
// before the '>' allowed). Outside comments, CDATA sections and processing instructions a '<'
// always begins markup (attribute values and text cannot hold one), so such a cut lies between two
// elements, at the depth of the rows if the XML is what it should be. Whether it is, is for the
// worker to find: its stretch must parse as a whole, as the content of one element, without any
// of that other markup. A stretch that does is what a reading from the start would have made of
// those bytes; one that does not sends the reading back here, in order.
#include "engine/formats/spreadsheet/xlsx_sheet_stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include "engine/core/worker_count.h"

namespace qxe::sheet {

namespace {

// The stretches in flight (the XML and the rows made of it, about as large again) stay within
// some 8 MB whatever the number of workers.
constexpr size_t kStretchBudget = size_t{8} << 20;
constexpr size_t kStretchExpansion = 2;
// The first stretches are short, and grow: the first rows come soon (the names row is decided
// from the first rows alone, and the rest of that reading is left).
constexpr size_t kFirstStretch = size_t{32} << 10;
// More bytes than this without a row's end: the rest of the part is read in order.
constexpr size_t kMaxStretchWithoutRowEnd = size_t{8} << 20;
// A worker gives its parser this much of a stretch at a time.
constexpr size_t kFeedBytes = size_t{64} << 10;

size_t stretch_setting() {
    const char *v = std::getenv("QX_XLSX_STRETCH");
    if (v == nullptr || *v == '\0') return 0;
    char *end = nullptr;
    const unsigned long long n = std::strtoull(v, &end, 10);
    return end != nullptr && *end == '\0' ? static_cast<size_t>(n) : 0;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Whether the '>' at `gt` closes a row's end tag; nothing before `begin` is looked at.
bool ends_row(const char *begin, const char *gt) {
    const char *t = gt;
    while (t > begin && is_blank(t[-1])) --t;
    if (t - begin < 5 || std::memcmp(t - 3, "row", 3) != 0) return false;
    const char *name = t - 3;
    if (name[-1] == '/') return name[-2] == '<';
    if (name[-1] != ':') return false;
    const char *p = name - 1;  // the prefix's colon
    const char *stop = p - std::min<std::ptrdiff_t>(p - begin, 64);
    while (p > stop && !is_blank(p[-1]) && std::strchr("<>/:\"'=", p[-1]) == nullptr) --p;
    return p < name - 1 && p - begin >= 2 && p[-1] == '/' && p[-2] == '<';
}

// The offset just after the last row's end tag whose '>' lies in [from, to) of `s`, or 0.
size_t last_row_end(const std::string &s, size_t from, size_t to) {
    const char *begin = s.data();
    for (size_t hi = to; hi > from;) {
        const void *q = memrchr(begin + from, '>', hi - from);
        if (q == nullptr) return 0;
        const char *gt = static_cast<const char *>(q);
        if (ends_row(begin, gt)) return static_cast<size_t>(gt - begin) + 1;
        hi = static_cast<size_t>(gt - begin);
    }
    return 0;
}

// The offset just after the first row's end tag whose '>' lies at or after `from`, or 0.
size_t first_row_end(const std::string &s, size_t from) {
    const char *begin = s.data(), *end = begin + s.size();
    for (const char *p = begin + from; p < end;) {
        const char *gt = static_cast<const char *>(std::memchr(p, '>', static_cast<size_t>(end - p)));
        if (gt == nullptr) return 0;
        if (ends_row(begin, gt)) return static_cast<size_t>(gt - begin) + 1;
        p = gt + 1;
    }
    return 0;
}

}  // namespace

// ---- Inflating ahead -----------------------------------------------------------------------------

// Blocks inflated and not yet taken (1 MB).
constexpr size_t kBlocksAhead = 4;

void PartInflater::start(ZipPackage &zip) {
    stop(nullptr, nullptr, nullptr);
    zip_ = &zip;
    stopping_ = ended_ = false;
    error_ = Status::ok();
    ready_.clear();
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        ended_ = true;  // no thread: the part is inflated in order, after the stretches cut so far
    }
}

void PartInflater::run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || ready_.size() < kBlocksAhead; });
            if (stopping_) return;
        }
        std::string block;
        Status st;
        long n = kReadFailed;
        try {
            block.resize(kXmlBlock);
            n = zip_->read(block.data(), block.size(), st);
        } catch (const std::bad_alloc &) {
            st = Status::error(Error::kOutOfMemory);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (n <= 0) {
            ended_ = true;
            if (n < 0) error_ = st;
            changed_.notify_all();
            return;
        }
        block.resize(static_cast<size_t>(n));
        ready_.push_back(std::move(block));  // kept even when stopping: it is part of the part
        changed_.notify_all();
    }
}

bool PartInflater::next(std::string &block, Status &error) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || ended_ || !thread_.joinable(); });
    if (ready_.empty()) {
        error = error_;
        return false;
    }
    block = std::move(ready_.front());
    ready_.pop_front();
    changed_.notify_all();
    return true;
}

void PartInflater::stop(std::deque<std::string> *rest, Status *error, bool *ended) {
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    if (rest != nullptr)
        for (std::string &b : ready_) rest->push_back(std::move(b));
    ready_.clear();
    if (error != nullptr) *error = error_;
    if (ended != nullptr) *ended = ended_;
    error_ = Status::ok();
    ended_ = false;
}

// ---- The stream ---------------------------------------------------------------------------------

SheetStream::~SheetStream() { close(); }

void SheetStream::close() {
    if (pipe_) pipe_->stop();
    inflater_.stop(nullptr, nullptr, nullptr);
    parser_.end();
    if (zip_ != nullptr) zip_->close_part();
    zip_ = nullptr;
    mode_ = Mode::kDone;
}

Status SheetStream::open(ZipPackage &zip, const std::string &part, const SheetContext &context) {
    close();
    zip_ = &zip;
    part_ = part;
    ctx_ = context;
    consumed_ = 0;
    zip_done_ = false;
    zip_error_ = Status::ok();
    handler_.reset(&ctx_, &rows_, true);
    rows_pos_ = 0;
    queue_.clear();
    submitted_ = taken_ = 0;
    cutting_ = false;
    pending_.clear();
    searched_ = 0;
    line_ = 1;
    taken_rows_.clear();
    taken_pos_ = 0;
    from_stretch_ = false;
    Status st = zip.open_part(part);
    if (!st) return st;
    st = parser_.begin(zip.path(), part, handler_);
    if (!st) return st;
    if (worker_count() > 1) parser_.stop_at("sheetData");
    buffer_.resize(kXmlBlock);
    mode_ = Mode::kInOrder;
    return Status::ok();
}

int SheetStream::next_row(SheetRow &row, Status &st) {
    for (;;) {
        if (from_stretch_) {
            while (taken_pos_ < taken_rows_.rows.size()) {
                const RowBlock::Row &r = taken_rows_.rows[taken_pos_++];
                if (r.end_cell == r.first_cell) continue;  // a row without cells only counts
                taken_rows_.copy_row(taken_pos_ - 1, row);
                return 1;
            }
            from_stretch_ = false;
        }
        if (rows_pos_ < handler_.finished_rows()) {
            rows_.copy_row(rows_pos_++, row);
            return 1;
        }
        if (rows_pos_ > 0) {
            handler_.drop_finished_rows();
            rows_pos_ = 0;
        }
        int r = 0;
        switch (mode_) {
        case Mode::kDone: return 0;
        case Mode::kInOrder: r = step_in_order(st); break;
        case Mode::kStretches: r = take_stretch(st); break;
        }
        if (r < 0) return kReadFailed;
    }
}

// ---- In order -----------------------------------------------------------------------------------

int SheetStream::step_in_order(Status &st) {
    if (!queue_.empty()) {
        const std::string piece = std::move(queue_.front());
        queue_.pop_front();
        return parser_.feed(piece.data(), piece.size(), false, st) < 0 ? kReadFailed : 1;
    }
    if (!zip_error_) {
        st = zip_error_;
        return kReadFailed;
    }
    const long n = zip_->read(buffer_.data(), buffer_.size(), st);
    if (n < 0) return kReadFailed;
    consumed_ += static_cast<uint64_t>(n);
    int r = parser_.feed(buffer_.data(), static_cast<size_t>(n), n == 0, st);
    if (r == XmlParser::kMarked) r = begin_stretches(n == 0, st);
    if (r < 0) return kReadFailed;
    if (n == 0 && mode_ == Mode::kInOrder) mode_ = Mode::kDone;
    return 1;
}

// Parses, here and in order, from the start of the next stretch to be taken to the end of the
// part: the stretches cut after it and the bytes not yet cut come first, then the rest inflated.
int SheetStream::read_in_order_from_here(Status &st) {
    if (!pending_.empty()) queue_.push_back(std::move(pending_));
    pending_.clear();
    if (inflater_.running()) {
        const size_t before = queue_.size();
        Status failed;
        bool ended = false;
        inflater_.stop(&queue_, &failed, &ended);
        for (size_t i = before; i < queue_.size(); ++i) consumed_ += queue_[i].size();
        if (!failed) zip_error_ = failed;
        zip_done_ = zip_done_ || ended;
    }
    cutting_ = false;
    mode_ = Mode::kInOrder;
    Status b = parser_.begin(ctx_.path, part_, handler_);
    if (!b) {
        st = b;
        return kReadFailed;
    }
    parser_.set_first_line(line_);
    std::string open;
    for (const std::string &name : open_names_) open += "<" + name + ">";
    return parser_.feed(open.data(), open.size(), false, st) < 0 ? kReadFailed : 1;
}

// ---- Stretches ----------------------------------------------------------------------------------

// The parser stands just after sheetData's start tag: the rows go to the workers, unless the
// head left a row or cell open.
int SheetStream::begin_stretches(bool final, Status &st) {
    if (!handler_.between_rows()) return parser_.resume(st);
    open_names_ = parser_.open_names();
    depth_ = parser_.depth();
    line_ = parser_.line_after_mark();
    pending_ = std::move(parser_.bytes_after_mark());
    parser_.end();
    searched_ = 0;
    zip_done_ = final;
    wrap_open_ = "<" + open_names_.back() + ">";
    wrap_close_ = "</" + open_names_.back() + ">";
    if (!pipe_) {
        const int workers = worker_count();
        pipe_ = std::make_unique<RecordPipeline>(workers, static_cast<size_t>(workers) + 2);
        slots_.resize(pipe_->limit());
    }
    stretch_bytes_ = stretch_setting();
    fixed_bytes_ = stretch_bytes_ > 0;
    if (!fixed_bytes_)
        stretch_bytes_ = std::clamp<size_t>(kStretchBudget / (kStretchExpansion * pipe_->limit()), size_t{64} << 10,
                                            size_t{2} << 20);
    submitted_ = taken_ = 0;
    cutting_ = true;
    mode_ = Mode::kStretches;
    if (!zip_done_) inflater_.start(*zip_);
    return 1;
}

size_t SheetStream::wanted_bytes() const {
    if (fixed_bytes_) return stretch_bytes_;
    return std::min(stretch_bytes_, kFirstStretch << std::min<int64_t>(submitted_, 8));
}

// Cuts the next stretch from the bytes inflated (inflating more as needed) into `xml`: false
// when no more can be cut, and the rest is to be read in order.
bool SheetStream::next_stretch(std::string &xml) {
    for (;;) {
        const size_t want = wanted_bytes();
        if (pending_.size() >= want || zip_done_) {
            size_t cut = 0;
            const size_t upto = std::min(want, pending_.size());
            if (searched_ < upto) cut = last_row_end(pending_, searched_, upto);
            if (cut == 0) cut = first_row_end(pending_, std::max(searched_, upto));
            searched_ = pending_.size();
            if (cut > 0) {
                // The stretch keeps the bytes; the few after the cut go back.
                std::swap(xml, pending_);
                pending_.assign(xml, cut, std::string::npos);
                xml.resize(cut);
                searched_ = 0;
                return true;
            }
            if (zip_done_ || pending_.size() > kMaxStretchWithoutRowEnd) return false;
        }
        Status st;
        if (!inflater_.next(block_, st)) {
            zip_done_ = true;
            if (!st) {
                zip_error_ = st;  // reported when the reading in order gets there
                return false;
            }
            continue;
        }
        consumed_ += block_.size();
        pending_.append(block_);
    }
}

void SheetStream::fill() {
    while (cutting_ && !pipe_->full()) {
        Stretch *s = &slots_[static_cast<size_t>(submitted_) % slots_.size()];
        if (!next_stretch(s->xml)) {
            cutting_ = false;
            break;
        }
        s->ok = false;
        ++submitted_;
        pipe_->submit([this, s] { read_stretch(*s); });
    }
}

// On a worker: the stretch's rows, each with its own address.
void SheetStream::read_stretch(Stretch &s) const {
    SheetRowsHandler handler;
    handler.reset(&ctx_, &s.rows, false);
    // Each thread keeps its parser from stretch to stretch, and the buffer that parser holds.
    thread_local XmlParser parser;
    Status st = parser.begin_again(ctx_.path, part_, handler);
    if (!st) return;
    parser.set_depth(depth_ - 1);
    parser.refuse_markup();
    if (parser.feed(wrap_open_.data(), wrap_open_.size(), false, st) < 0) return;
    // A block at a time: expat copies what it is given into a buffer of its own.
    for (size_t at = 0; at < s.xml.size(); at += kFeedBytes)
        if (parser.feed(s.xml.data() + at, std::min(kFeedBytes, s.xml.size() - at), false, st) < 0) return;
    if (parser.feed(wrap_close_.data(), wrap_close_.size(), true, st) < 0) return;
    s.lines = count_line_breaks(s.xml.data(), s.xml.size());
    s.ok = true;
}

int SheetStream::take_stretch(Status &st) {
    fill();
    if (pipe_->in_flight() == 0) return read_in_order_from_here(st);
    std::string error;
    const bool ran = pipe_->take_oldest(error);
    Stretch &s = slots_[static_cast<size_t>(taken_) % slots_.size()];
    if (!ran || !s.ok) {
        // This stretch and those after it are read again in order.
        pipe_->stop();
        for (int64_t k = taken_; k < submitted_; ++k)
            queue_.push_back(std::move(slots_[static_cast<size_t>(k) % slots_.size()].xml));
        return read_in_order_from_here(st);
    }
    ++taken_;
    line_ += s.lines;
    std::swap(taken_rows_, s.rows);
    s.rows.clear();
    number_rows(taken_rows_, handler_.next_row_index);
    taken_pos_ = 0;
    from_stretch_ = true;
    return 1;
}

}  // namespace qxe::sheet
