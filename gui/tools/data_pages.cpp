/* data_pages.cpp - pages of cell texts over the engine's record-by-record reading. */
#include "gui/tools/data_pages.h"

#include "engine/qxcodes.h"
#include "engine/qxengn32.h"

// Serves cell texts by row and column from an engine that reads records forward, keeping a short
// list of recent pages. Counting and page reading share one engine position: load saves the
// counting place before it reads, and count_more restores it before it goes on. cell answers just
// for counted rows, so count_more has to reach a row first.
std::string missing_value_text(int code)
{
    if (code >= QXM_EXT_A && code <= QXM_EXT_Z)
        return std::string(".") + static_cast<char>('A' + code - QXM_EXT_A);
    if (code == QXM_EXT_UNDERSCORE)
        return "._";
    return ".";
}

data_pages::data_pages(int env, std::vector<int> columns, int page_rows, int max_pages)
    : env_(env), columns_(std::move(columns)), page_rows_(page_rows > 0 ? page_rows : 1),
      max_pages_(max_pages > 0 ? static_cast<size_t>(max_pages) : 1), buffer_(65536)
{
    QX_UseGFormat(env_, 1);
    QX_InitReadOnly(env_);
}

int data_pages::read_one()
{
    const int r = QX_ReadRecord(env_);
    if (r < QXR_END) {
        const char *text = QX_GetErrorMsg(env_);
        message_ = text != nullptr && text[0] != '\0' ? std::string("Error reading data.\n") + text
                                                      : "Error reading data - details are not available.";
    }
    return r;
}

long data_pages::count_more(long limit)
{
    if (at_end_)
        return counted_;
    /* Back where counting stopped, when a page was read meanwhile. */
    if (count_saved_) {
        QX_RestorePosn(env_);
        count_saved_ = false;
    }
    for (long i = 0; i < limit; i++) {
        const int r = read_one();
        if (r != 0) {
            at_end_ = true;
            // An error ends the counting as well: this call returns -1, later ones the count
            // reached.
            if (r < QXR_END)
                return -1;
            break;
        }
        counted_++;
    }
    position_ = counted_; /* the page reader goes on from the count's place */
    return counted_;
}

bool data_pages::skip_to(long row)
{
    // Reading goes forward, so a row behind position_ means starting over: from 512 back to 256
    // rereads 256 records.
    if (position_ < 0 || position_ > row) {
        QX_InitReadOnly(env_);
        position_ = 0;
    }
    while (position_ < row) {
        if (read_one() != 0)
            return false;
        position_++;
    }
    return true;
}

const data_pages::page &data_pages::load(long first)
{
    for (auto it = pages_.begin(); it != pages_.end(); ++it)
        if (it->first == first) {
            /* A page read while fewer records were counted is read again once more are. */
            const long held_to = it->first + static_cast<long>(it->rows.size());
            // A page read when 20 records were counted holds 20 rows; once 8212 are counted it is
            // dropped and read anew. The break must follow the erase, which invalidates the
            // iterator.
            if (static_cast<int>(it->rows.size()) < page_rows_ && held_to < counted_) {
                pages_.erase(it);
                break;
            }
            pages_.splice(pages_.begin(), pages_, it);
            return pages_.front();
        }
    // The engine has one saved place, so a second page read must not overwrite it with the page
    // reader's own. After the end counting never resumes, and nothing is saved.
    if (!at_end_ && !count_saved_) {
        QX_SavePosn(env_);
        count_saved_ = true;
    }
    page p;
    p.first = first;
    if (skip_to(first)) {
        for (int i = 0; i < page_rows_ && first + i < counted_; i++) {
            if (read_one() != 0)
                break;
            position_++;
            std::vector<std::string> row;
            row.reserve(columns_.size());
            for (int var : columns_) {
                const int m = QX_GetVarMissing(env_, var);
                if (m == QXM_PRESENT) {
                    int r = QX_CopyVarDataStr(env_, var, buffer_.data(), buffer_.size());
                    // Fourfold growth takes 65536 bytes to the 64 MiB limit in five steps.
                    while (r == QXR_BUFFER_TOO_SMALL && buffer_.size() < (64u << 20)) {
                        buffer_.resize(buffer_.size() * 4);
                        r = QX_CopyVarDataStr(env_, var, buffer_.data(), buffer_.size());
                    }
                    row.emplace_back(r >= 0 ? buffer_.data() : "");
                } else if (m > 0) {
                    row.push_back(missing_value_text(m));
                } else {
                    row.emplace_back();
                }
            }
            p.rows.push_back(std::move(row));
        }
    }
    if (buffer_.size() > 65536)
        buffer_.assign(65536, '\0');
    pages_.push_front(std::move(p));
    if (pages_.size() > max_pages_)
        pages_.pop_back();
    return pages_.front();
}

const std::string &data_pages::cell(long row, int column)
{
    if (row < 0 || row >= counted_ || column < 0 || column >= column_count())
        return empty_;
    // With 256 rows to a page, row 300 is index 44 of the page starting at 256. The returned
    // reference lasts until a later call drops that page.
    const page &p = load(row - row % page_rows_);
    const long at = row - p.first;
    if (at >= static_cast<long>(p.rows.size()))
        return empty_;
    return p.rows[static_cast<size_t>(at)][static_cast<size_t>(column)];
}
