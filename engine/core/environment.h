// An engine environment: the state behind one handle. Each environment has its own input and
// output, dictionary, selection, where expression, settings codes and callbacks; the option
// table is shared by all of them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/output_files.h"
#include "engine/core/record_batch.h"
#include "engine/core/record_pipeline.h"
#include "engine/core/driver.h"
#include "engine/core/user_missing.h"
#include "engine/qxengn32.h"

namespace qxe {

class CodeSettings;

// A compiled where expression as the core uses it.
class RecordFilter {
public:
    virtual ~RecordFilter() = default;
    virtual bool pass(const RecordBatch &batch, size_t row) = 0;
    virtual void restart() {}  // called when the input is rewound (sampling starts afresh)
};

// Per-variable statistics of an optimisation pass.
struct OptimiserStats {
    bool any_present = false;
    bool all_integral = true;
    bool float_exact = true;
    double min = 0.0, max = 0.0;
    size_t max_length = 0;
    bool constant = true;
    bool first = true;
    double first_number = 0.0;
    uint8_t first_missing = 0;
    std::string first_string;
};

class Environment {
public:
    explicit Environment(int handle);
    ~Environment();

    int handle() const { return handle_; }

    // --- messages -------------------------------------------------------------------------
    const std::string &message() const { return message_; }
    void clear_message() { message_.clear(); }
    // Sets the last message (the sentence of e when text is empty) and returns the public result
    // of e (for `return fail(Error::kNotReady, "...")`).
    int fail(Error e, std::string text);
    // Sets the last message of a call whose result comes from elsewhere.
    void set_message(std::string text) { message_ = std::move(text); }
    void set_report(std::string text) { message_ = std::move(text); }
    void warn(const std::string &text);  // to the information callback as a warning
    void info(const std::string &text);  // to the information callback as information
    // Sends a message of a kind (QXN_USER, QXN_DIAGNOSTIC) with its class flags to the
    // information callback, when the program asked for that kind and (unless bypass_filter) the
    // filter's class mask meets the flags.
    void send(int kind, const char *text, int flags, bool bypass_filter = false);
    void post(const char *text, int flags, bool bypass_filter = false);  // a user message
    void diagnose(const std::string &text);  // a diagnostic for the program's internal log

    // --- settings and callbacks ------------------------------------------------------------
    void *window = nullptr;
    transfer_settings *settings = nullptr;
    question_callback question = nullptr;
    int question_mask = 0;
    void *question_context = nullptr;
    info_callback information = nullptr;
    int info_mask = 0;
    int32_t *info_filter_fields = nullptr;
    void *info_context = nullptr;
    int wks_read_mode = 0;
    int txt_delimiter = 0, txt_read_vnames = -1, txt_look_lines = 0;
    int old_version = 0, sas_style = 0, out_byte_order = 0, gauss96 = 0;
    int text_precision = 15, write_schema = 0;
    int use_g_format = 0;
    int type_pass = 0;  // 1 before optimisation, 2 after
    std::string text_slot;  // the last text handed out by a call that returns one
    // The values handed out by QX_GetVarData, one slot per variable: the pointers of one record
    // stay valid together until the next record is read.
    std::vector<std::string> value_slots;
    std::vector<double> number_slots;
    std::string data_frame_name;  // RData output (dictionary option 9)
    // Database parameters by side (0 read, 1 write).
    DatabaseParams db_params[2];
    std::vector<std::pair<std::string, std::string>> data_sources;  // name, description
    CodeSettings &codes() { return *codes_; }
    const CodeSettings &codes() const { return *codes_; }
    const OptionSource &options() const { return *option_source_; }
    // Asks the question callback; without one (or a kind outside the mask) the default answer.
    int ask(int kind, const std::string &name, int what, int default_answer);

    // --- input -----------------------------------------------------------------------------
    int open_input(int format_code, const char *path);
    int close_files();
    bool input_open() const { return reader_ != nullptr; }
    Reader *reader() { return reader_.get(); }
    int input_code() const { return in_code_; }
    int read_dictionary();
    bool dictionary_read() const { return dict_read_; }
    Dictionary &dict() { return user_mode_ ? user_dict_ : dict_; }
    const Dictionary &dict() const { return user_mode_ ? user_dict_ : dict_; }
    Variable *var(int index);
    int current_label_var = -1;

    // where
    int parse_where(const char *text, int mode);
    uint64_t seed_for_next_where = 0;  // from code 16, used once

    // record-by-record reading (viewer, qx's loop, compare, combine)
    int init_read_only();
    int read_record();       // 0 current, QXR_END, QXR_READ_ERROR
    bool has_current() const { return cur_row_ != SIZE_MAX; }
    const RecordBatch &input_batch() const { return in_batch_; }
    size_t current_row() const { return cur_row_; }
    int save_position();
    int restore_position();
    int64_t records_passed() const { return passed_; }
    // The input's number of records: the dictionary's, else the reader's; -1 when unknown.
    int64_t case_count() const;
    // Records of the input the caller has gone past (passed to it or left out by the where
    // expression) since reading started; not what the reader has read ahead.
    int64_t records_gone_past() const;
    // Whole percent of case_count() gone past; QXR_NO_CASE_COUNT when the count is unknown.
    int percent_done() const;

    // --- output ----------------------------------------------------------------------------
    int open_output(int format_code, const char *path);
    bool output_open() const { return writer_ != nullptr; }
    int write_current_record();  // QX_WriteRecord
    int transfer(int n);         // QX_TransferNRecords
    // user dictionary mode
    int init_user_dict(int nvars);
    int add_user_var(int index, const char *name, int vtype, int width, int ndec);
    int set_user_value(int var, const void *value);
    int set_user_missing(int var, int code);

    // --- optimiser -------------------------------------------------------------------------
    int optimise_init(int out_code, unsigned flags, bool user_records);
    int optimise_do(int n);
    int optimise_record();
    int optimise_close();
    bool optimiser_active() const { return opt_active_; }

    // --- encoding counters -----------------------------------------------------------------
    EncodingCounters counters;
    int substitutions_allowed() const;

    // --- type changes ----------------------------------------------------------------------
    int change_type(int type_word, const char *input_name);        // QXO_FORCE_TYPE
    int quick_type_change(int code, const char *list);              // QXD_QUICK_TYPES
    // A variable keeps its kind (string, number, date and time) unless the input is free-kind.
    bool type_change_allowed(const Variable &v, int target_type) const;
    void force_type(Variable &v, int target_type);

    DriverContext make_context();

private:
    int fetch_batch();               // refills in_batch_ from the reader; rows, 0 end, < 0 error
    bool next_passing_row();         // advances cur_row_ to the next row that passes the filter
    int start_reading();             // rewinds the reader and clears the cursor
    int flush_output(bool final);
    int copy_row_to_output(const RecordBatch &src, size_t row);
    void reset_output();
    int submit_output();             // hands out_batch_ to the workers to be encoded
    int emit_oldest();               // writes the oldest encoded batch (waits for it)
    int emit_ready(bool all);        // writes the encoded batches that are done (all: every one)
    void drop_output_jobs();         // stops the workers; batches not written are dropped

    int handle_;
    std::string message_;
    std::unique_ptr<CodeSettings> codes_;
    std::unique_ptr<OptionSource> option_source_;

    // input
    int in_code_ = -1;
    std::string in_path_;
    std::unique_ptr<Reader> reader_;
    Dictionary dict_;
    bool dict_read_ = false;
    std::unique_ptr<RecordFilter> filter_;
    RecordBatch in_batch_;
    size_t cur_row_ = SIZE_MAX;      // current row in in_batch_, SIZE_MAX for none
    size_t next_row_ = 0;            // next row of in_batch_ to look at
    bool input_ended_ = false;
    int64_t consumed_ = 0;           // records taken from the reader since the last rewind
    int64_t passed_ = 0;             // records that passed the filter since the last rewind
    int64_t saved_position_ = -1;
    bool reading_started_ = false;
    bool restart_pending_ = false;   // a finished optimiser pass: the next read starts over

    // output
    int out_code_ = -1;
    std::string out_path_;
    std::unique_ptr<Writer> writer_;
    std::unique_ptr<TransactionalOutputFiles> files_;
    Dictionary out_dict_;
    std::vector<int> out_source_cols_;  // input column of each output variable
    std::vector<ColumnMissing> out_missing_;  // by output variable: user-missing values made missing
    RecordBatch out_batch_;
    std::vector<int> identity_cols_;
    // Batches being encoded on worker threads, oldest first, when the writer can encode and
    // there is more than one worker; records are written in the order of `pending_`.
    struct PendingOutput {
        RecordBatch batch;
        std::unique_ptr<EncodedBatch> encoded;
    };
    bool pipelined_ = false;
    std::unique_ptr<RecordPipeline> pipeline_;
    std::deque<std::unique_ptr<PendingOutput>> pending_;
    std::vector<std::unique_ptr<PendingOutput>> spare_;  // written batches, kept for their memory
    bool output_failed_ = false;
    int64_t damaged_values_ = 0;   // string values of this output whose damaged bytes were replaced
    int64_t records_written_ = 0;
    bool open_only_ = false;
    bool transfer_started_ = false;

    // user dictionary mode (gen, combine)
    bool user_mode_ = false;
    Dictionary user_dict_;
    RecordBatch user_record_;

    // optimiser
    bool opt_active_ = false;
    bool opt_user_records_ = false;
    unsigned opt_flags_ = 0;
    int opt_out_code_ = -1;
    std::vector<OptimiserStats> opt_stats_;
    bool opt_known_ = false;  // the pass's result is known without reading (result_known_unread)
    bool result_known_unread(int out_code, unsigned flags) const;
    void apply_optimised_types();
    void observe(const RecordBatch &batch, size_t row);
};

// The table of open environments.
class EnvironmentRegistry {
public:
    static EnvironmentRegistry &instance();
    int open();               // a new handle >= 1, or QXR_FAILED
    bool close(int handle);
    Environment *find(int handle);
    size_t count() const { return envs_.size(); }

private:
    std::map<int, std::unique_ptr<Environment>> envs_;
    int next_ = 1;
};

}  // namespace qxe
