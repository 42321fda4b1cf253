// The walk follows freexl's reading of the workbook stream: a first pass over every record, in
// which the sheet records list the sheets, a BOF record after an EOF record makes the sheet whose
// offset it lies at the current one (or none), DIMENSION records size the current sheet's cells
// and cells are placed; then, when a sheet gave no dimensions, a second pass that places that
// sheet's cells alone. Where freexl would refuse the file by itself, losing nothing, the walk
// stops and leaves the refusal to it. The table of shared texts is read whole beside freexl's
// reading of it, which the walk follows as far as freexl reads it right.
#include "engine/formats/spreadsheet/xls_record_check.h"

#include <vector>

#include "engine/formats/spreadsheet/le_bytes.h"

namespace qxe::sheet {

namespace {

constexpr uint32_t kBof = 0x0809, kEof = 0x000A, kContinue = 0x003C, kSst = 0x00FC, kSheet = 0x0085,
                   kDimension = 0x0200, kFormat = 0x041E, kNumber = 0x0203, kLabel = 0x0204, kBoolErr = 0x0205,
                   kRk = 0x027E, kMulRk = 0x00BD, kLabelSst = 0x00FD, kXf = 0x00E0, kFilePass = 0x002F;
constexpr uint32_t kMaxRecord = 8224;
// freexl gives up on a sheet whose cells (16 bytes each) would take more than 256 MB, and on a
// table of more than 2^20 shared texts.
constexpr uint64_t kMaxCells = uint64_t{16} * 1024 * 1024;
constexpr uint32_t kMaxSharedTexts = 1024 * 1024;
constexpr uint32_t kMaxXf = 8192;

struct Sheet {
    uint32_t offset = 0;  // where its BOF record lies, as the sheet record gives it
    bool dimensions = false;
    uint32_t rows = 0, cols = 0;  // the room freexl makes for its cells
    uint32_t max_row = 0, max_col = 0;  // cells met before any dimensions, as freexl counts them
    std::vector<bool> taken;  // the cells placed, while the sheet is read
};

class Walk {
public:
    Walk(WorkbookBytes &bytes, uint32_t size, bool mini, const std::string &path, WorkbookTexts &out)
        : bytes_(bytes), size_(size), mini_(mini), path_(path), out_(out) {}

    Status run() {
        Status st = pass(1);
        if (!st || stopped_ || !started_) return st;
        // After the first pass freexl sizes each sheet that gave no dimensions, but makes the room
        // in the sheet that was current last: only that sheet can do without.
        int undeclared = -1;
        for (size_t i = 0; i < sheets_.size(); ++i) {
            if (sheets_[i].dimensions) continue;
            if (static_cast<int>(i) != current_ || undeclared >= 0)
                return damaged("sheet " + std::to_string(i + 1) + " gives no dimensions");
            undeclared = static_cast<int>(i);
        }
        if (undeclared < 0) return Status::ok();
        Sheet &s = sheets_[static_cast<size_t>(undeclared)];
        s.rows = s.max_row + 1;
        s.cols = (s.max_col + 1) & 0xFFFF;
        if (uint64_t{s.rows} * s.cols > kMaxCells) return Status::ok();  // freexl refuses it
        s.dimensions = true;
        second_ = undeclared;
        return pass(2);
    }

private:
    Status pass(int n) {
        pass_ = n;
        started_ = in_sheet_ = false;
        current_ = -1;
        previous_ = 0;
        uint64_t at = 0;
        while (at + 4 <= size_) {
            unsigned char h[4];
            if (!bytes_.read(at, h, 4)) return stop();
            const uint32_t type = get16(h), length = get16(h + 2);
            // In its own sectors the stream ends at a record of type and length 0; the mini stream
            // reader goes on.
            if (!mini_ && type == 0 && length == 0) break;
            at_ = at;
            if (length > kMaxRecord)
                return damaged("the record at byte " + std::to_string(at) + " gives itself " + std::to_string(length) +
                               " bytes, more than a record holds");
            if (at + 4 + length > size_)
                return damaged("the record at byte " + std::to_string(at) + " runs past the end of the stream");
            if (!bytes_.read(at + 4, rec_, length)) return stop();
            n_ = length;
            at += 4 + uint64_t{length};
            const Status st = record(type);
            if (!st || stopped_) return st;
        }
        return in_table_ ? end_table(at) : Status::ok();
    }

    Status record(uint32_t type) {
        if (type == kContinue) return previous_ == kSst && pass_ == 1 ? sst_continue() : Status::ok();
        if (in_table_) {
            const Status st = end_table(at_);
            if (!st) return st;
        }
        previous_ = type;
        if (!started_) {
            // The first record gives the version; freexl refuses anything but BIFF5 and BIFF8.
            if (type != kBof) return stop();
            if (n_ < 4) return damaged("its first record is cut short");
            const uint32_t version = get16(rec_);
            if (version != 0x0500 && version != 0x0600) return stop();
            biff8_ = version == 0x0600;
            started_ = in_sheet_ = true;
            return Status::ok();
        }
        if (!in_sheet_) {
            if (type != kBof) return stop();  // freexl refuses records between an EOF and a BOF
            in_sheet_ = true;
            drop_cells();
            current_ = -1;
            for (size_t i = 0; i < sheets_.size(); ++i)
                if (sheets_[i].offset == at_) {
                    current_ = static_cast<int>(i);
                    break;
                }
            return Status::ok();
        }
        switch (type) {
        case kEof: in_sheet_ = false; return Status::ok();
        case kFilePass:
            // What follows is enciphered: its texts and cells are not what they seem.
            return read_failure(Error::kBadInput, path_, "it is protected by a password");
        case kSst: return pass_ == 1 ? sst_begin() : Status::ok();
        case kSheet: return sheet_record();
        case kDimension: return pass_ == 1 ? dimension() : Status::ok();
        case kFormat: return pass_ == 1 && biff8_ ? format() : Status::ok();
        case kXf:
            // freexl keeps the number formats of 8,192 XF records and counts on, then looks a
            // cell's XF up past its table.
            if (pass_ == 1 && ++xf_count_ > kMaxXf)
                return damaged("it holds more than 8,192 cell formats (XF records; the last at byte " +
                               std::to_string(at_) + ")");
            return Status::ok();
        case kNumber:
        case kLabel:
        case kBoolErr:
        case kRk:
        case kMulRk: return cell(type);
        case kLabelSst: return biff8_ ? cell(type) : Status::ok();
        default: return Status::ok();
        }
    }

    Status sheet_record() {
        if (pass_ == 2) {
            // The second pass takes each sheet record for the next sheet.
            current_ = current_ < 0 ? 0 : current_ + 1;
            if (current_ >= static_cast<int>(sheets_.size())) current_ = -1;
            return Status::ok();
        }
        const std::string which = "the sheet record at byte " + std::to_string(at_);
        if (n_ < (biff8_ ? 8u : 7u)) return damaged(which + " is cut short");
        const uint32_t chars = rec_[6];
        if (chars == 0) return stop();
        const uint64_t end = biff8_ ? 8 + uint64_t{chars} * (rec_[7] == 0 ? 1 : 2) : 7 + uint64_t{chars};
        if (end > n_) return damaged(which + " gives its sheet a name longer than the record");
        Sheet s;
        s.offset = get32(rec_);
        sheets_.push_back(std::move(s));
        out_.sheet_records.push_back(at_);
        return Status::ok();
    }

    Status dimension() {
        if (n_ < (biff8_ ? 12u : 8u)) return damaged("the DIMENSION record at byte " + std::to_string(at_) + " is cut short");
        if (current_ < 0) return Status::ok();
        Sheet &s = sheets_[static_cast<size_t>(current_)];
        // A second DIMENSION record takes new dimensions without new room for the cells.
        if (s.dimensions)
            return read_failure(Error::kBadInput, path_, "a sheet of it gives its dimensions twice (its workbook "
                                                         "stream is damaged at byte " + std::to_string(at_) + ")");
        s.rows = biff8_ ? get32(rec_ + 4) : get16(rec_ + 2);
        s.cols = get16(rec_ + (biff8_ ? 10 : 6));
        if (uint64_t{s.rows} * s.cols > kMaxCells) return stop();
        s.dimensions = true;
        s.taken.assign(static_cast<size_t>(s.rows) * s.cols, false);
        return Status::ok();
    }

    // A text of BIFF8: a flags byte, then 2 bytes of formatting runs and 4 of extra data where the
    // flags say so, then `chars` characters of one or two bytes. False when it passes `end`.
    bool text_fits(size_t from, uint32_t chars, size_t end) const {
        if (from >= end) return false;
        const unsigned flags = rec_[from];
        const uint64_t last = from + 1 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 4 : 0) +
                              uint64_t{chars} * ((flags & 0x01) ? 2 : 1);
        return last <= end;
    }

    Status format() {
        if (n_ < 5) return damaged("the number format at byte " + std::to_string(at_) + " is cut short");
        const uint32_t chars = get16(rec_ + 2);
        if (chars == 0) return stop();
        if (!text_fits(4, chars, n_))
            return damaged("the number format at byte " + std::to_string(at_) + " holds more characters than its record");
        return Status::ok();
    }

    Status cell(uint32_t type) {
        const std::string which = "the cell at byte " + std::to_string(at_);
        const uint32_t least = type == kNumber ? 14 : type == kBoolErr ? 7 : type == kMulRk ? 4 : type == kLabel ? 8 : 10;
        if (n_ < least) return damaged(which + " is cut short");
        // freexl drops a cell that lies in no sheet and refuses the file then, losing a text it made.
        if (current_ < 0) return damaged(which + " belongs to no sheet");
        Sheet &s = sheets_[static_cast<size_t>(current_)];
        if (pass_ == 2 && current_ != second_) return Status::ok();
        const uint32_t row = get16(rec_), col = get16(rec_ + 2);
        if (!s.dimensions) {
            // Counted towards the dimensions the sheet did not give, read in the second pass.
            if (row > s.max_row) s.max_row = row;
            if (col > s.max_col) s.max_col = col;
            return Status::ok();
        }
        if (type == kLabel) {
            const uint32_t chars = get16(rec_ + 6);
            if (biff8_ && chars == 0) return stop();
            if (biff8_ ? !text_fits(8, chars, n_) : 8 + uint64_t{chars} > n_)
                return damaged(which + " holds a text longer than its record");
        }
        // A MULRK record places a value of six bytes in each column from `col` on.
        uint32_t count = 1;
        if (type == kMulRk) {
            count = 0;
            for (uint32_t off = 4; off + 6 < n_; off += 6) ++count;
        }
        if (s.taken.size() != uint64_t{s.rows} * s.cols)
            s.taken.assign(static_cast<size_t>(s.rows) * s.cols, false);
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t c = (col + k) & 0xFFFF;
            if (row >= s.rows || c >= s.cols) return damaged(which + " lies outside the dimensions its sheet gives");
            const size_t i = static_cast<size_t>(row) * s.cols + c;
            if (s.taken[i])
                return damaged("sheet " + std::to_string(current_ + 1) + " has two cells at row " + std::to_string(row + 1) +
                               ", column " + std::to_string(c + 1) + " (the second at byte " + std::to_string(at_) + ")");
            s.taken[i] = true;
        }
        return Status::ok();
    }

    // The shared texts: an SST record with the count of texts, then the texts, each a count of
    // characters, flags, counts of formatting runs and extra bytes, the characters and the runs
    // and extra bytes. They are read whole into `out_.texts`; beside that the walk follows
    // freexl's reading, which takes a text's characters into one CONTINUE record (which begins
    // with a flags byte of its own) and its runs and extra bytes into the next, no further, and
    // refuses an empty text. Where freexl would go wrong, the workbook is read through a copy
    // whose table freexl reads right (xls_table_copy.h).
    Status sst_begin() {
        if (sst_seen_)
            return damaged("a second table of shared texts begins at byte " + std::to_string(at_));
        sst_seen_ = true;
        if (n_ < 8) return damaged("the table of shared texts at byte " + std::to_string(at_) + " is cut short");
        sst_count_ = get32(rec_ + 4);
        if (sst_count_ > kMaxSharedTexts) return stop();
        in_table_ = true;
        out_.begin = at_;
        const std::string problem = out_.texts.begin(rec_, n_, at_);
        if (!problem.empty()) return damaged(problem);
        return sst_texts(8);
    }

    Status sst_continue() {
        if (!in_table_) return Status::ok();
        const std::string problem = out_.texts.more(rec_, n_, at_);
        if (!problem.empty()) return damaged(problem);
        if (out_.freexl_misreads) return Status::ok();
        size_t p = 0;
        if (pending_chars_ > 0) {
            const unsigned width = n_ > 0 && (rec_[0] & 0x01) ? 2 : 1;
            const uint64_t end = 1 + uint64_t{pending_chars_} * width + pending_skip_;
            // freexl takes the rest of the characters from this record alone, and skips the runs
            // and extra bytes only as far as the next.
            if (n_ == 0 || end > n_) return misread();
            pending_chars_ = 0;
            ++sst_index_;
            next_skip_ = 0;
            p = static_cast<size_t>(end);
        }
        return sst_texts(p);
    }

    Status sst_texts(size_t p) {
        for (; sst_index_ < sst_count_; ++sst_index_) {
            if (p >= n_) return Status::ok();
            const uint64_t head = p + uint64_t{next_skip_};
            if (head + 3 > n_) return misread();
            p = static_cast<size_t>(head);
            const uint32_t chars = get16(rec_ + p);
            const unsigned flags = rec_[p + 2];
            const uint64_t runs_at = p + 3, ext_at = runs_at + ((flags & 0x08) ? 2 : 0);
            const uint64_t body = ext_at + ((flags & 0x04) ? 4 : 0);
            if (body > n_) return misread();
            const uint64_t skip = ((flags & 0x08) ? uint64_t{get16(rec_ + runs_at)} * 4 : 0) +
                                  ((flags & 0x04) ? uint64_t{get32(rec_ + ext_at)} : 0);
            const unsigned width = (flags & 0x01) ? 2 : 1;
            const uint64_t available = n_ - body, required = uint64_t{chars} * width;
            if (required > available) {
                // The characters go on in the next record; freexl keeps whole characters only.
                if (width == 2 && available % 2 != 0) return misread();
                pending_chars_ = chars - static_cast<uint32_t>(available / width);
                pending_skip_ = skip;
                next_skip_ = 0;
                return Status::ok();
            }
            if (chars == 0) return misread();
            const uint64_t end = body + required + skip;
            next_skip_ = end > n_ ? end - n_ : 0;
            p = static_cast<size_t>(end > n_ ? n_ : end);
        }
        return Status::ok();
    }

    Status misread() {
        out_.freexl_misreads = true;
        return Status::ok();
    }

    Status end_table(uint64_t at) {
        in_table_ = false;
        out_.end = at;
        const std::string problem = out_.texts.end(at);
        return problem.empty() ? Status::ok() : damaged(problem);
    }

    // A sheet's cells are placed while it is current, once: their marks go when it ends.
    void drop_cells() {
        if (current_ >= 0) std::vector<bool>().swap(sheets_[static_cast<size_t>(current_)].taken);
    }

    Status damaged(const std::string &what) const {
        return read_failure(Error::kBadInput, path_, "its workbook stream is damaged: " + what);
    }
    Status stop() {
        stopped_ = true;
        return Status::ok();
    }

    WorkbookBytes &bytes_;
    const uint32_t size_;
    const bool mini_;
    const std::string &path_;
    WorkbookTexts &out_;
    unsigned char rec_[kMaxRecord];
    uint32_t n_ = 0;
    uint64_t at_ = 0;
    int pass_ = 1, current_ = -1, second_ = -1;
    bool started_ = false, in_sheet_ = false, biff8_ = false, stopped_ = false;
    uint32_t previous_ = 0, xf_count_ = 0;
    std::vector<Sheet> sheets_;
    bool sst_seen_ = false, in_table_ = false;
    uint32_t sst_count_ = 0, sst_index_ = 0, pending_chars_ = 0;
    uint64_t pending_skip_ = 0, next_skip_ = 0;
};

}  // namespace

Status check_workbook_records(WorkbookBytes &bytes, uint32_t size, bool mini, const std::string &path,
                              WorkbookTexts &texts) {
    return Walk(bytes, size, mini, path, texts).run();
}

}  // namespace qxe::sheet
