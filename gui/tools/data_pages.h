/* data_pages.h - the records of the open input as pages of cell texts, read through the
 * engine's record-by-record mode, for a grid that asks for rows in any order. A few pages are
 * kept; a page behind the read position is read again from the start of the data, so memory
 * stays the same whatever the number of records. Counting the records (count_more) goes on from
 * where it stopped between page reads: the engine's one saved position holds its place. */
#ifndef QX_GUI_DATA_PAGES_H
#define QX_GUI_DATA_PAGES_H

#include <list>
#include <string>
#include <vector>

class data_pages {
public:
    /* env: an environment whose input has its dictionary read, selection and where expression
     * set; columns: the variable indexes shown, in order. */
    data_pages(int env, std::vector<int> columns, int page_rows = 256, int max_pages = 6);

    /* Reads up to limit more records to count them (their texts are not kept). The number
     * counted so far; negative after a read error (message()). */
    long count_more(long limit);
    long counted() const { return counted_; }
    bool at_end() const { return at_end_; }

    /* The text of cell (row, column); empty for a row not (yet) counted. Missing values as
     * ".", ".A" to ".Z", "._". */
    const std::string &cell(long row, int column);
    int column_count() const { return static_cast<int>(columns_.size()); }
    const std::string &message() const { return message_; }

    /* Cell texts held now (for the memory bound). */
    size_t pages_held() const { return pages_.size(); }

private:
    struct page {
        long first;
        std::vector<std::vector<std::string>> rows;
    };
    const page &load(long first);
    bool skip_to(long row);
    int read_one();

    int env_;
    std::vector<int> columns_;
    int page_rows_;
    size_t max_pages_;
    std::list<page> pages_; /* most recently used first */
    long counted_ = 0;
    bool at_end_ = false;
    long position_ = 0;     /* records read since the start by the page reader */
    bool count_saved_ = false;
    std::vector<char> buffer_;
    std::string message_;
    std::string empty_;
};

/* ".", ".A" to ".Z", "._" for a missing code. */
std::string missing_value_text(int code);

#endif
