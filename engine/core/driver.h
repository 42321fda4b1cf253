// The interface between the engine's core and its format drivers.
//
// A reader opens an input, lists its members or pages, reads the dictionary of the chosen part
// and then delivers records in batches; it can rewind to the first record. A writer creates an
// output from a dictionary of output variables, takes batches and finishes. The core never knows
// a format (it finds a format's factories in the table of formats, format_registry.h); a driver
// never sees the engine's C interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/record_batch.h"
#include "engine/core/status.h"

namespace qxe {

// What drivers read of the engine's settings: option records by index (read at use time) and
// the per-environment settings given by numbered codes.
class OptionSource {
public:
    virtual ~OptionSource() = default;
    virtual int value(int record) const = 0;           // yes/no, integer, keyword index, character
    virtual std::string text(int record) const = 0;    // string records; "" for none
    virtual bool has_code(int code) const = 0;         // a per-environment code was set
    virtual int code_value(int code) const = 0;
    virtual std::string code_text(int code) const = 0;
};

// Per-transfer counters of character-encoding problems, by the information codes that report them.
struct EncodingCounters {
    int input_general = 0, input_names = 0, input_labels = 0, input_value_labels = 0, input_label_values = 0,
        input_formats = 0, input_informats = 0, input_data = 0;
    int output_general = 0, output_names = 0, output_labels = 0, output_value_labels = 0,
        output_label_values = 0, output_data = 0;
    int substitutions_left = 0;  // of the allowance; set when a transfer starts
    int input_total() const {
        return input_general + input_names + input_labels + input_value_labels + input_label_values +
               input_formats + input_informats + input_data;
    }
    int output_total() const {
        return output_general + output_names + output_labels + output_value_labels + output_label_values +
               output_data;
    }
};

// An output file being written: created as a private temporary beside the target and renamed into
// place when the transfer commits. Drivers write every file they produce through this.
class OutputFiles {
public:
    virtual ~OutputFiles() = default;
    // Opens a new file that will become `final_path` on commit. Returns NULL with a message in
    // `error` when it cannot be created. "stdout" writes to standard output.
    virtual std::FILE *create(const std::string &final_path, std::string &error) = 0;
    // True when final_path exists already (the core has asked about overwriting the main file).
    virtual bool exists(const std::string &final_path) const = 0;
};

// The database parameters of one side (QXP_* codes 0 to 10); unset = nullopt.
struct DatabaseParams {
    std::optional<std::string> values[11];
    // After a connect the connection string (4) holds the one the driver manager completed. It
    // stands for the server, user and data source of that connect: setting one of them again
    // brings back what the user had set as the connection string (`connstr_given`).
    bool connstr_completed = false;
    std::optional<std::string> connstr_given;

    std::optional<std::string> &operator[](int code) { return values[code]; }
    const std::optional<std::string> &operator[](int code) const { return values[code]; }
};

// Everything a driver may use of its environment during one call.
struct DriverContext {
    const OptionSource *options = nullptr;
    EncodingCounters *counters = nullptr;
    OutputFiles *files = nullptr;
    std::string input_charset;    // iconv name for the input side, "" = the file's own or UTF-8
    std::string output_charset;   // iconv name for the output side, "" = UTF-8
    int text_precision = 15;      // significant digits of numbers written as text
    bool write_schema = false;    // QX_TxtWriteSchema: text outputs also write a QX schema beside the data
    int out_byte_order = 0;       // QX_SetOutBtOrd: 1 high-low, 2 low-high, 0 the format's default
    int old_version = 0;          // QX_SetOldVersion: not 0 asks for the older layout (dBASE III)
    std::function<void(const std::string &)> warn;  // a warning for the user
    std::function<void(const std::string &)> info;  // an information message
    std::function<void(const std::string &)> verbose;  // a message of the verbose level
    // The transfer's input and output as the user named them ("" when not open), for the
    // %ipath%, %iname%, %opath% and %oname% macros of file names in the settings.
    std::string input_path, output_path;
    // The name the user gave the output's member or table (DB parameter 5 of the write side);
    // "" when none was given: the writer names it after the file.
    std::string output_member;
    // The caller asks to go on after an error in processing a formats file (its information
    // filter, field [0]); the option record that says so applies as well.
    bool go_on_after_format_errors = false;
    // The data-frame name of an R workspace output (dictionary option 9; set after the output
    // opens, so writers read it when they finish). "" when none was given.
    std::string data_frame_name;
    // Asks the user a yes/no question of the engine's kinds (1 a file exists, `what` 2 for a SAS
    // program file; 2 a SAS formats file is missing): 1 yes, 0 no. Empty: the answer is no.
    std::function<int(int kind, const std::string &name, int what)> ask;
    // The database parameters of the read side and the write side (database formats only).
    // A connection writes the completed connection string back.
    DatabaseParams *db_read = nullptr;
    DatabaseParams *db_write = nullptr;
};

class Reader {
public:
    virtual ~Reader() = default;

    // Named members (tables, data sets in a library) or worksheet pages; none by default.
    virtual bool has_members() const { return false; }
    virtual int member_count() const { return 0; }
    virtual std::string member_name(int index) const { (void)index; return {}; }
    // The kind of a named member where the format tells kinds apart (R objects: QXI_R_* of
    // qxcodes.h, 0 when not identified); -1 for no such member or a format without kinds.
    virtual int member_kind(const std::string &name) const { (void)name; return -1; }
    virtual Status select_member(const std::string &name) {
        return name.empty() ? Status::ok() : Status::error(Error::kNotFound, "This input has no members");
    }
    // Chooses a member by its position in the list, which tells apart members of one name.
    virtual Status select_member_at(int index) {
        if (index < 0 || index >= member_count())
            return Status::error(Error::kNotFound, "This input has no member number " + std::to_string(index + 1));
        return select_member(member_name(index));
    }
    // A member that is a view rather than a table (database sources); owner or schema of a member,
    // "" when it has none.
    virtual bool member_is_view(int index) const { (void)index; return false; }
    virtual std::string member_owner(int index) const { (void)index; return {}; }
    virtual int page_count() const { return 0; }
    virtual std::string page_name(int index) const { (void)index; return {}; }
    // The page read when none is chosen (a workbook's active page).
    virtual int start_page() const { return 0; }
    virtual Status select_page(int index) {
        (void)index;
        return Status::error(Error::kNotFound, "This input has no pages");
    }
    virtual Status set_range(const std::string &range) { (void)range; return Status::ok(); }

    // Reads the dictionary of the chosen part into dict (cleared first). Leaves the reader
    // positioned before the first record.
    virtual Status read_dictionary(Dictionary &dict, DriverContext &ctx) = 0;

    // Rewinds to the first record.
    virtual Status rewind(DriverContext &ctx) = 0;

    // Appends up to batch.capacity() - batch.rows() records to batch, one cell per dictionary
    // variable in dictionary order. Returns the number of records added: 0 at the end of the data,
    // kReadFailed on a read error (message in `error`).
    virtual int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) = 0;

    // Fraction of the input consumed so far, 0..1, or a negative value when unknown.
    virtual double progress() const { return -1.0; }
    // Number of records when known without reading them, else -1.
    virtual int64_t case_count() const { return -1; }
};

// A batch of records a writer has turned into its output's bytes, not yet written (Writer::encode).
class EncodedBatch {
public:
    virtual ~EncodedBatch() = default;
};

class Writer {
public:
    virtual ~Writer() = default;
    // Creates the output for the variables of `dict` (output names, target types, widths) through
    // ctx.files. `path` is the target the user named.
    virtual Status open(const std::string &path, const Dictionary &dict, DriverContext &ctx) = 0;
    // Writes every row of batch; columns[i] is the batch column of output variable i.
    virtual Status write(const RecordBatch &batch, const std::vector<int> &columns, DriverContext &ctx) = 0;
    // Completes the output (trailers, headers that need counts). Called once after the last batch.
    virtual Status finish(DriverContext &ctx) = 0;

    // A writer may split write() in two, so that batches are encoded on worker threads while the
    // core reads the next ones: encode() turns a batch into the bytes of the output, changing
    // nothing in the writer (it may run on several threads at once, and beside emit()); what it
    // finds (warnings, counts, a value the output cannot hold) stays in the encoded batch.
    // emit() then writes encoded batches in the order of the records, one at a time, and
    // accounts for them as write() would have, with the same messages.
    virtual bool can_encode() const { return false; }
    // `spare` is an encoded batch already written (or none) whose memory the writer may use again:
    // the buffers then stay where they were made instead of piling up in the memory of each worker
    // thread that encoded a batch once.
    virtual std::unique_ptr<EncodedBatch> encode(const RecordBatch &batch, const std::vector<int> &columns,
                                                 std::unique_ptr<EncodedBatch> spare) const {
        (void)batch;
        (void)columns;
        (void)spare;
        return nullptr;
    }
    virtual Status emit(EncodedBatch &encoded, DriverContext &ctx) {
        (void)encoded;
        (void)ctx;
        return Status::error(Error::kInternal, "This output does not take encoded batches");
    }
};

}  // namespace qxe
