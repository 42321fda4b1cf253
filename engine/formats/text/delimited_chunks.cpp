// Delimited text read by several workers: the file is cut into stretches of lines, each read by
// a worker of its own handle, and the results are taken in file order.
//
// A cut is moved to the start of the next physical line, which is a record boundary unless a
// quoted field holds the line break. Each worker reads the records that begin between its cut
// and the next one; the last of them ends where the next stretch truly begins. So a stretch is
// taken as the worker read it only when it starts where the one before ended: otherwise (a quoted
// line break across the cut) it is read again here, in order, from that end. Anything a worker
// cannot judge alone - an error, a character to be replaced, a value that does not fit - is read
// again in order as well, so that messages, line numbers and counters are the ones of a reading
// from start to end.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/core/worker_count.h"
#include "engine/formats/text/chunk_pipeline.h"
#include "engine/formats/text/text_internal.h"

namespace qxe::delimited {

namespace {

// The data pass: the stretches in flight (read, parsed into cells, waiting to be taken) hold some
// eight times their text; their number grows with the workers, so their length shrinks to keep
// the whole about 12 MB.
constexpr uint64_t kRowChunkBudget = uint64_t{12} << 20;
constexpr uint64_t kRowChunkExpansion = 8;

uint64_t row_chunk_bytes(size_t in_flight) {
    return std::clamp<uint64_t>(kRowChunkBudget / (kRowChunkExpansion * std::max<size_t>(in_flight, 1)),
                                uint64_t{64} << 10, uint64_t{1} << 20);
}
constexpr size_t kPieceCells = size_t{1} << 16;          // cells of one staged batch (1.5 MB)

// Bytes per stretch: `fallback`, or QX_DELIMITED_CHUNK (bytes, for tests that want many cuts in a
// small file).
uint64_t chunk_bytes(uint64_t fallback) {
    const char *v = std::getenv("QX_DELIMITED_CHUNK");
    if (v == nullptr || *v == 0) return fallback;
    char *end = nullptr;
    unsigned long long n = std::strtoull(v, &end, 10);
    if (end == nullptr || *end != 0 || n == 0) return fallback;
    return n;
}

}  // namespace

// Rows read by a worker: staged batches and the counts the end of the pass reports.
struct DelimitedReader::RowChunk : ChunkScan {
    std::vector<RecordBatch> pieces;
    RecordEnds ends;  // lines counted from the stretch's start
    int64_t blank_lines = 0;
};

struct DelimitedReader::RowChunks {
    std::unique_ptr<ChunkPipeline<RowChunk>> pipe;
    RowChunk staged;
    size_t piece = 0, row = 0;
    bool have_staged = false;
    uint64_t expected = 0;   // where the next stretch must start: the end of the records so far
    int64_t line = 1;        // the line there
    bool redoing = false;    // reading a stretch again in order, up to redo_stop
    uint64_t redo_stop = 0;
    uint64_t shown = 0;      // offset for progress()

    ~RowChunks() { pipe.reset(); }
};

DelimitedReader::DelimitedReader(std::string path) : path_(std::move(path)), source_(input_) {}
DelimitedReader::~DelimitedReader() = default;

void DelimitedReader::stop_row_chunks() { rows_.reset(); }

bool DelimitedReader::chunks_possible() const { return worker_count() > 1 && input_.unconverted(); }

DelimitedReader::ChunkPlan DelimitedReader::plan_chunks(uint64_t begin, uint64_t step) const {
    ChunkPlan plan;
    plan.begin = begin;
    plan.step = chunk_bytes(step);
    const uint64_t size = input_.file_size();
    plan.count = size > begin ? static_cast<int64_t>((size - begin + plan.step - 1) / plan.step) : 0;
    return plan;
}

// Reads stretch k of the plan on the calling thread with its own handle of the file, calling
// `visit` for each record (blank lines included). False (and out.redo) when the stretch must be
// read again in order.
bool DelimitedReader::walk_chunk(const ChunkPlan &plan, int64_t k, ChunkScan &out, const RecordVisit &visit) const {
    TextInput in;
    Status st = in.open(path_, open_charset_, open_bom_, open_raw_);
    const uint64_t size = input_.file_size();
    auto cut = [&](int64_t c) -> uint64_t {
        if (c <= 0) return plan.begin;
        if (c >= plan.count) return size;
        return in.line_start_after(plan.begin + static_cast<uint64_t>(c) * plan.step);
    };
    out.redo = true;
    if (!st || !in.unconverted() || in.file_size() != size) return false;
    out.start = cut(k);
    out.stop = cut(k + 1);
    if (!in.seek(out.start)) return false;
    const size_t read_cap = std::min<uint64_t>(kReadChunk, std::max<uint64_t>(plan.step / 4, 4096));
    RecordSource src(in, 2 * read_cap);
    src.set_read_cap(read_cap);
    src.set_config(scan_);
    int allowance = INT_MAX, problems = 0;
    EncodingPolicy policy;
    policy.substitute = true;
    policy.allowance = &allowance;
    policy.counter = &problems;
    src.set_policy(policy);
    std::vector<FieldRef> fields;
    while (src.offset() < out.stop) {
        int r = src.next(fields, st);
        if (r < 0 || problems > 0) return false;
        if (r == 0) break;
        if (!visit(src, fields)) return false;
    }
    out.end = src.offset();
    out.lines = src.line() - 1;
    out.redo = false;
    return true;
}

// ---- The data pass -------------------------------------------------------------------------

// Starts the workers on the records after the names rows (the input stands there).
void DelimitedReader::start_row_chunks() {
    rows_.reset();
    if (!chunks_possible()) return;
    rows_ = std::make_unique<RowChunks>();
    rows_->expected = source_.offset();
    rows_->line = source_.line();
    rows_->shown = rows_->expected;
    const int threads = worker_count();
    const size_t in_flight = static_cast<size_t>(threads) + 2;
    const ChunkPlan plan = plan_chunks(rows_->expected, row_chunk_bytes(in_flight));
    const size_t ncols = kinds_.size();
    const size_t piece_rows = std::clamp<size_t>(kPieceCells / std::max<size_t>(ncols, 1), 1, 1024);
    rows_->pipe = std::make_unique<ChunkPipeline<RowChunk>>(
        threads, in_flight, plan.count, [this, plan, ncols, piece_rows](int64_t k) {
            RowChunk c;
            std::string_view bad;
            walk_chunk(plan, k, c, [&](const RecordSource &src, const std::vector<FieldRef> &fields) {
                if (src.blank()) {
                    ++c.blank_lines;
                    return true;
                }
                size_t nf = 0;
                if (!fields_of_record(fields, ncols, src.record_line(), c.ends, nf)) return false;
                if (c.pieces.empty() || c.pieces.back().full()) c.pieces.emplace_back(ncols, piece_rows);
                return put_record(c.pieces.back(), fields, nf, bad) < 0;
            });
            if (c.redo) c.pieces.clear();
            return c;
        });
}

uint64_t DelimitedReader::chunked_offset() const {
    return rows_->redoing ? std::max(rows_->shown, source_.offset()) : rows_->shown;
}

int64_t DelimitedReader::read_chunked(RecordBatch &batch, DriverContext &ctx, Status &error) {
    RowChunks &rc = *rows_;
    const size_t ncols = kinds_.size();
    int64_t added = 0;
    while (!batch.full() && batch.arena_bytes() < kBatchArenaLimit) {
        if (rc.have_staged) {
            if (rc.piece < rc.staged.pieces.size() && rc.row >= rc.staged.pieces[rc.piece].rows()) {
                ++rc.piece;
                rc.row = 0;
                continue;
            }
            if (rc.piece >= rc.staged.pieces.size()) {
                rc.have_staged = false;
                rc.staged.pieces.clear();
                rc.shown = rc.staged.end;
                continue;
            }
            const RecordBatch &from = rc.staged.pieces[rc.piece];
            const size_t r = rc.row++;
            const size_t row = batch.add_row();
            for (size_t j = 0; j < ncols; ++j) {
                const Cell &c = from.cell(r, j);
                if (kinds_[j] == ColumnKind::kString && c.missing == kPresent)
                    batch.set_string(row, j, from.string(c));
                else
                    batch.cell(row, j) = c;
            }
            ++added;
            continue;
        }
        if (rc.redoing) {
            if (source_.offset() >= rc.redo_stop) {
                rc.redoing = false;
                rc.expected = rc.shown = source_.offset();
                rc.line = source_.line();
                continue;
            }
            int r = source_.next(fields_, error);
            if (r < 0) return kReadFailed;
            if (r == 0) {
                rc.redo_stop = 0;  // the end of the file
                continue;
            }
            if (source_.blank()) {
                ++blank_lines_;
                continue;
            }
            size_t nf = 0;
            if (!fields_in_record(nf, error)) return kReadFailed;
            if (!store_record(batch, nf, error)) return kReadFailed;
            ++added;
            continue;
        }
        std::optional<RowChunk> next = rc.pipe->next();
        if (!next) {
            report_pass(ctx);
            break;
        }
        if (next->redo || next->start != rc.expected) {
            Status st = input_.seek(rc.expected);
            if (!st) {
                error = st;
                return kReadFailed;
            }
            source_.reset();
            source_.set_line(rc.line);
            rc.redoing = true;
            rc.redo_stop = next->stop;
            continue;
        }
        RowChunk &c = *next;
        ends_.add(c.ends, rc.line);
        blank_lines_ += c.blank_lines;
        rc.expected = c.end;
        rc.line += c.lines;
        rc.shown = c.start;
        rc.staged = std::move(c);
        rc.piece = rc.row = 0;
        rc.have_staged = true;
    }
    return added;
}

}  // namespace qxe::delimited
