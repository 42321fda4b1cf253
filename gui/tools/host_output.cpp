/* host_output.cpp - the question markers of a qx in host mode found in a stream of reads. */
#include "gui/tools/host_output.h"

namespace {

/* How many bytes at the end of text begin a UTF-8 character whose rest has not arrived. */
size_t incomplete_utf8_tail(const std::string &text)
{
    const size_t n = text.size();
    for (size_t back = 1; back <= 3 && back <= n; back++) {
        const unsigned char c = static_cast<unsigned char>(text[n - back]);
        if ((c & 0xC0) == 0x80)
            continue; /* a continuation byte: look further back */
        size_t length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

std::vector<host_piece> host_output_reader::feed(const char *data, size_t size)
{
    for (size_t i = 0; i < size; i++)
        if (static_cast<unsigned char>(data[i]) >= 10)
            pending_.push_back(data[i]);

    std::vector<host_piece> pieces;
    for (;;) {
        if (in_question_) {
            const size_t end = pending_.find("*#");
            if (end == std::string::npos)
                break;
            pieces.push_back({true, pending_.substr(0, end)});
            pending_.erase(0, end + 2);
            in_question_ = false;
            continue;
        }
        const size_t start = pending_.find("#*");
        if (start != std::string::npos) {
            if (start > 0)
                pieces.push_back({false, pending_.substr(0, start)});
            pending_.erase(0, start + 2);
            in_question_ = true;
            continue;
        }
        /* No marker: all but a '#' that may begin one and an unfinished character. */
        size_t keep = !pending_.empty() && pending_.back() == '#' ? 1 : 0;
        if (keep == 0)
            keep = incomplete_utf8_tail(pending_);
        if (pending_.size() > keep) {
            pieces.push_back({false, pending_.substr(0, pending_.size() - keep)});
            pending_.erase(0, pending_.size() - keep);
        }
        break;
    }
    return pieces;
}

std::string host_output_reader::finish()
{
    std::string rest = in_question_ ? "#*" + pending_ : pending_;
    pending_.clear();
    in_question_ = false;
    return rest;
}
