// A worksheet part of an .xlsx read row by row, its rows parsed on the engine's workers.
//
// The part's head is parsed here up to the start tag of its sheetData element. What follows is
// inflated here and cut into stretches that each end with a row's end tag; a worker parses a
// stretch on its own (inside an element named as sheetData, nested as deep) and the stretches'
// rows are taken back in order, numbered then (a row without an address follows the one before).
// A stretch that a worker could not read as a whole - broken XML, a fault in a cell, too deep, a
// comment, CDATA section or processing instruction - is read here again, with everything after it,
// by a parser that begins where the stretch begins inside the same open elements: messages, and
// the lines they name, are those of a reading from the start. So is the rest of the part after a
// stretch of more than 8 MB without a row's end, and the part's tail after the last row.
//
// The part is inflated ahead on a thread of its own meanwhile. With one worker (QX_WORKERS=1) the part is read from start to end here. QX_XLSX_STRETCH sets
// the stretches' length in bytes, for tests that want many cuts in a small sheet.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/record_pipeline.h"
#include "engine/formats/spreadsheet/xlsx_sheet_rows.h"

namespace qxe::sheet {

// A part inflated ahead on a thread of its own, a few blocks at a time, while the stretches
// are cut and parsed; the zip is the thread's alone until stop().
class PartInflater {
public:
    PartInflater() = default;
    ~PartInflater() { stop(nullptr, nullptr, nullptr); }
    PartInflater(const PartInflater &) = delete;
    PartInflater &operator=(const PartInflater &) = delete;

    void start(ZipPackage &zip);
    bool running() const { return thread_.joinable(); }
    // The next block, waiting for it: false at the end of the part, or on a failure (in `error`).
    bool next(std::string &block, Status &error);
    // Ends the thread. The blocks it inflated and were not taken go to `rest` in order; how it
    // failed to `error`; whether it reached the end of the part to `ended`.
    void stop(std::deque<std::string> *rest, Status *error, bool *ended);

private:
    void run();

    ZipPackage *zip_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> ready_;
    bool stopping_ = false, ended_ = false;
    Status error_;
};

class SheetStream {
public:
    SheetStream() = default;
    ~SheetStream();
    SheetStream(const SheetStream &) = delete;
    SheetStream &operator=(const SheetStream &) = delete;

    // Starts reading `part` from its first row; `context` must outlive the reading.
    Status open(ZipPackage &zip, const std::string &part, const SheetContext &context);
    // The next row that holds a cell: 1, 0 at the end of the part, kReadFailed with `st`.
    int next_row(SheetRow &row, Status &st);
    // Bytes of the part inflated so far.
    uint64_t consumed() const { return consumed_; }
    void close();

private:
    struct Stretch {
        std::string xml;
        RowBlock rows;
        int64_t lines = 0;  // line breaks in xml
        bool ok = false;
    };
    enum class Mode { kInOrder, kStretches, kDone };

    int step_in_order(Status &st);
    int begin_stretches(bool final, Status &st);
    int take_stretch(Status &st);
    int read_in_order_from_here(Status &st);
    void fill();
    bool next_stretch(std::string &xml);
    size_t wanted_bytes() const;
    void read_stretch(Stretch &s) const;

    ZipPackage *zip_ = nullptr;
    std::string part_;
    SheetContext ctx_;
    Mode mode_ = Mode::kDone;
    uint64_t consumed_ = 0;
    std::string buffer_;            // a block inflated
    std::string block_;             // a block taken from the inflater
    bool zip_done_ = false;         // the part has been inflated to its end (or failed)
    Status zip_error_;              // how inflating it failed, reported in order

    // Reading in order: the head, or the whole part, or the rest after the stretches.
    XmlParser parser_;
    SheetRowsHandler handler_;
    RowBlock rows_;                 // the rows it made
    size_t rows_pos_ = 0;
    std::deque<std::string> queue_;  // bytes it reads before inflating more

    // The stretches.
    std::unique_ptr<RecordPipeline> pipe_;
    PartInflater inflater_;
    std::vector<Stretch> slots_;    // one per stretch in flight, by its number
    int64_t submitted_ = 0, taken_ = 0;
    bool cutting_ = false;
    std::string pending_;           // inflated bytes after the last cut
    size_t searched_ = 0;           // no row ends before this offset of pending_
    size_t stretch_bytes_ = 0;
    bool fixed_bytes_ = false;
    std::vector<std::string> open_names_;  // the elements open at sheetData's start, it last
    int depth_ = 0;
    std::string wrap_open_, wrap_close_;
    int64_t line_ = 1;              // the line where the next stretch to be taken begins
    RowBlock taken_rows_;           // a stretch's rows being handed out
    size_t taken_pos_ = 0;
    bool from_stretch_ = false;
};

}  // namespace qxe::sheet
