// SAS transport reader: the member scan finds the members; readstat reads the chosen one, shown
// the library header and that member's bytes as if they were the whole file.
#include <algorithm>
#include <string>
#include <vector>

#include "common/text_nocase.h"
#include "engine/formats/shared/readstat_reader.h"
#include "engine/formats/shared/readstat_source.h"
#include "engine/formats/sas/sas_catalogue.h"
#include "engine/formats/sas/sas_formats.h"
#include "engine/formats/sas/sas_internal.h"
#include "engine/formats/sas/xport_library.h"
#include "engine/options/option_ids.h"

namespace qxe::xport {
namespace {

// A SAS number is a date, datetime or time by its display format.
void classify(Variable &v, rstat::ColumnKind &kind) {
    if (kind != rstat::ColumnKind::Number) return;
    kind = sas::sas_format_kind(v.format);
    const int flags = v.source_type & kVValueLabel;
    switch (kind) {
        case rstat::ColumnKind::Days1960:
            v.source_type = flags | kVDate;
            v.target_type = kTDate;
            break;
        case rstat::ColumnKind::Seconds1960:
            v.source_type = flags | kVDateTime;
            v.target_type = kTDateTime;
            break;
        case rstat::ColumnKind::TimeSeconds:
            v.source_type = flags | kVTime;
            v.target_type = kTTime;
            break;
        default:
            kind = rstat::ColumnKind::Number;
            break;
    }
    // Every transport number is stored as a double; the decimals of its format are kept.
    if (kind == rstat::ColumnKind::Number) v.decimals = sas::parse_sas_format(v.format).decimals;
}

class XportReader : public Reader {
public:
    XportReader(std::string path, XportLibrary library) : path_(std::move(path)), library_(std::move(library)) {}

    bool has_members() const override { return true; }
    int member_count() const override { return static_cast<int>(library_.members.size()); }
    std::string member_name(int index) const override {
        return index >= 0 && index < member_count() ? library_.members[static_cast<size_t>(index)].name : std::string();
    }

    Status select_member_at(int index) override {
        if (index < 0 || static_cast<size_t>(index) >= library_.members.size())
            return Status::error(Error::kNotFound, "SAS transport library " + path_ + " has no member number " +
                                                  std::to_string(index + 1));
        member_ = index;
        return Status::ok();
    }

    Status select_member(const std::string &name) override {
        if (name.empty()) {
            member_ = 0;
            return Status::ok();
        }
        // Exactly as spelled first, then without regard to case (SAS names ignore case).
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < library_.members.size(); ++i) {
                const std::string &m = library_.members[i].name;
                if (pass == 0 ? m == name : equal_nocase(m, name)) {
                    member_ = static_cast<int>(i);
                    return Status::ok();
                }
            }
        }
        std::string list;
        for (const XportMember &m : library_.members) list += (list.empty() ? "" : ", ") + m.name;
        return Status::error(Error::kNotFound, "SAS transport library " + path_ + " has no member " + name +
                                              (list.empty() ? std::string(" (it has no members)")
                                                            : " (its members: " + list + ")"));
    }

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override {
        dict.clear();
        source_.reset();
        if (library_.members.empty()) return read_failure(Error::kBadInput, path_, "the SAS transport library has no members");
        const XportMember &m = library_.members[static_cast<size_t>(member_)];
        // The file names no character set: the input's set, else Windows Latin 1. Some writers put
        // UTF-8 there: the source takes each text that is UTF-8 as such and converts the others.
        const bool skip = ctx.options != nullptr && ctx.options->value(kOptSkipEncoding) != 0;
        const std::string charset = skip ? "" : xport_charset(ctx.input_charset);
        source_ = std::make_unique<rstat::ReadstatSource>(path_, readstat_parse_xport);
        source_->set_segments({{0, kLibraryHeaderLength}, {m.offset, m.length()}});
        apply_text_policy(ctx, !skip);
        Status st = source_->set_legacy_text(charset, ctx.counters);
        if (!st) {
            source_.reset();
            return st;
        }
        rstat::SourceLayout layout;
        st = source_->read_layout(layout);
        if (!st) {
            source_.reset();
            return st;
        }
        if (layout.kinds.size() != m.columns.size()) {
            source_.reset();
            return read_failure(Error::kBadInput, path_,
                                "member " + m.name + " declares " + std::to_string(m.columns.size()) +
                                    " variables but " + std::to_string(layout.kinds.size()) + " were read");
        }
        for (size_t i = 0; i < layout.kinds.size(); ++i) classify(layout.dict.vars[i], layout.kinds[i]);
        // Transport files hold no value labels: the sets readstat names after the formats are
        // empty. The labels come from a formats file when the settings name one.
        layout.dict.label_sets.clear();
        for (Variable &v : layout.dict.vars) {
            v.label_set = -1;
            v.source_type &= ~kVValueLabel;
        }
        st = sas::attach_formats_file(layout.dict, path_, ctx);
        if (!st) {
            source_.reset();
            return st;
        }
        rstat::prune_empty_label_sets(layout.dict);
        kinds_ = layout.kinds;
        dict = std::move(layout.dict);
        dict.name = m.name;
        dict.case_count = m.rows;
        // The file names no character set: the one its text is read in.
        if (dict.encoding.empty()) dict.encoding = charset.empty() ? "UTF-8" : charset;
        rows_ = m.rows;
        blank_row_.clear();
        for (size_t i = 0; i < m.columns.size(); ++i) {
            const std::string blanks(static_cast<size_t>(m.columns[i].width), ' ');
            blank_row_.push_back(m.columns[i].numeric
                                     ? rstat::to_engine_value(kinds_[i], ibm_to_double(reinterpret_cast<const unsigned char *>(blanks.data()), m.columns[i].width))
                                     : 0.0);
        }
        note_utf8(ctx);
        return start();
    }

    Status rewind(DriverContext &ctx) override {
        (void)ctx;
        if (!source_) return Status::error(Error::kInternal, "The dictionary has not been read");
        return start();
    }

    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override {
        if (!source_) {
            error = Status::error(Error::kInternal, "The dictionary has not been read");
            return kReadFailed;
        }
        if (batch.width() < kinds_.size()) {
            error = Status::error(Error::kInternal, "The batch is narrower than the dictionary");
            return kReadFailed;
        }
        int64_t n = 0;
        if (!source_done_) {
            apply_text_policy(ctx, ctx.options == nullptr || ctx.options->value(kOptSkipEncoding) == 0);
            n = source_->read(batch, error);
            note_utf8(ctx);
            if (n < 0) return n;
            if (n > 0) {
                delivered_ += n;
                return n;
            }
            source_done_ = true;
        }
        // readstat drops the blank records at the end of a member, which it cannot tell from
        // padding; the scan has counted the records that are data.
        while (delivered_ < rows_ && !batch.full()) {
            const size_t row = batch.add_row();
            for (size_t c = 0; c < kinds_.size(); ++c) {
                if (kinds_[c] == rstat::ColumnKind::String) batch.set_string(row, c, "");
                else batch.set_number(row, c, blank_row_[c]);
            }
            ++delivered_;
            ++n;
        }
        return n;
    }

    double progress() const override { return source_ ? source_->progress() : -1.0; }
    int64_t case_count() const override { return source_ ? rows_ : -1; }

private:
    // Text that is not text of the file's set is replaced under the encoding options (records
    // 93-95) and counted; `check` false (option 70) passes the bytes unchanged.
    void apply_text_policy(DriverContext &ctx, bool check) {
        SubstitutionPolicy policy;
        if (ctx.options != nullptr) {
            policy.substitute = ctx.options->value(kOptOnEncError) == 1;
            const int c = ctx.options->value(kOptSubstChar);
            if (c > 0 && c < 0x80) policy.replacement = static_cast<char>(c);
        }
        if (ctx.counters != nullptr) policy.allowance = &ctx.counters->substitutions_left;
        source_->set_text_policy(check, policy, ctx.counters != nullptr ? &ctx.counters->input_data : nullptr);
    }

    // Says once that the library holds UTF-8 and was read so.
    void note_utf8(DriverContext &ctx) {
        if (source_ && source_->take_utf8_notice() && ctx.info)
            ctx.info(path_ + ": a SAS transport library names no character set, and its texts are UTF-8: they were "
                             "read as UTF-8");
    }

    Status start() {
        delivered_ = 0;
        source_done_ = false;
        return source_->start(kinds_);
    }

    std::string path_;
    XportLibrary library_;
    int member_ = 0;
    std::unique_ptr<rstat::ReadstatSource> source_;
    std::vector<rstat::ColumnKind> kinds_;
    std::vector<double> blank_row_;  // the value of each column in a record of blanks
    int64_t rows_ = 0;
    int64_t delivered_ = 0;
    bool source_done_ = false;
};

}  // namespace

std::unique_ptr<Reader> open_xport_reader(const std::string &path, DriverContext &ctx, Status &st) {
    (void)ctx;
    if (!rstat::check_regular_file(path, st)) return nullptr;
    XportLibrary library;
    st = scan_xport_library(path, library);
    if (!st) return nullptr;
    return std::make_unique<XportReader>(path, std::move(library));
}

}  // namespace qxe::xport
