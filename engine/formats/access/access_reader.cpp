// Access databases (.mdb, .accdb) read through mdbtools' libmdb: the user tables are the members,
// and the records of the one chosen come in column by column.
//
// Floating-point numbers, date-times and integers are taken from the row's own bytes, so every
// value arrives bit for bit (libmdb's texts keep 15 digits of a double and date-times to the second,
// and have no date before 1900); texts come as libmdb makes them, in UTF-8, and currency and
// decimal amounts as the exact decimal text libmdb makes of them. Binary columns (OLE objects,
// fixed binary, attachments and multi-valued fields) are refused by name: libmdb gives no value
// of them that could be carried.
// glib first: mdbtools.h would include it inside its extern "C" block.
#include <glib.h>
#include <mdbtools.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/formats/format_factories.h"
#include "engine/qxcodes.h"

namespace qxe::formats {

namespace {

constexpr size_t kBindBytes = 1u << 18;  // a longer memo fails the read rather than being cut
constexpr size_t kArenaLimit = 8u << 20;

// The binary kinds, by the name the message gives them.
const char *binary_kind(int type) {
    switch (type) {
    case MDB_OLE: return "OLE objects";
    case MDB_BINARY: return "binary data";
    case MDB_COMPLEX: return "attachments or several values a record";
    default: return nullptr;
    }
}

struct Column {
    int type = 0;
    std::vector<char> buf;
    int len = 0;
};

class AccessReader final : public Reader {
public:
    ~AccessReader() override {
        close_table();
        if (mdb_ != nullptr) mdb_close(mdb_);
    }

    Status open(const std::string &path, const DatabaseParams *params) {
        mdb_ = mdb_open(path.c_str(), MDB_NOFLAGS);
        if (mdb_ == nullptr) return Status::error(Error::kBadInput, path + " is no Access database that can be read");
        mdb_set_bind_size(mdb_, kBindBytes);
        if (mdb_read_catalog(mdb_, MDB_TABLE) == nullptr)
            return Status::error(Error::kBadInput, "The tables of " + path + " cannot be listed");
        for (unsigned i = 0; i < mdb_->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb_->catalog, i));
            if (entry->object_type == MDB_TABLE && !mdb_is_system_table(entry)) tables_.push_back(entry);
        }
        if (params != nullptr && (*params)[QXP_TABLE] && !(*params)[QXP_TABLE]->empty()) table_name_ = *(*params)[QXP_TABLE];
        path_ = path;
        return Status::ok();
    }

    bool has_members() const override { return true; }
    int member_count() const override { return static_cast<int>(tables_.size()); }
    std::string member_name(int i) const override {
        return i >= 0 && static_cast<size_t>(i) < tables_.size() ? tables_[static_cast<size_t>(i)]->object_name : "";
    }
    Status select_member(const std::string &name) override {
        if (!name.empty() && find(name) == nullptr)
            return Status::error(Error::kNotFound, "There is no table " + name + " in " + path_);
        chosen_ = name;
        return Status::ok();
    }

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override;
    Status rewind(DriverContext &ctx) override {
        (void)ctx;
        if (table_ == nullptr) return Status::error(Error::kNotReady, "No dictionary has been read");
        mdb_rewind_table(table_);
        ended_ = false;
        return Status::ok();
    }
    int64_t read(RecordBatch &batch, DriverContext &ctx, Status &error) override;

private:
    MdbCatalogEntry *find(const std::string &name) const {
        for (MdbCatalogEntry *e : tables_)
            if (name == e->object_name) return e;
        return nullptr;
    }
    void close_table() {
        if (table_ != nullptr) mdb_free_tabledef(table_);
        table_ = nullptr;
    }

    MdbHandle *mdb_ = nullptr;
    std::string path_;
    std::vector<MdbCatalogEntry *> tables_;
    std::string chosen_, table_name_;
    MdbTableDef *table_ = nullptr;
    std::vector<Column> cols_;
    std::string name_;
    bool ended_ = false;  // libmdb starts the table again when asked for a row past its end
};

Status AccessReader::read_dictionary(Dictionary &dict, DriverContext &ctx) {
    (void)ctx;
    dict.clear();
    close_table();
    const std::string &wanted = !chosen_.empty() ? chosen_ : table_name_;
    MdbCatalogEntry *entry = wanted.empty() ? (tables_.empty() ? nullptr : tables_.front()) : find(wanted);
    if (entry == nullptr)
        return Status::error(Error::kNotFound,
                             wanted.empty() ? path_ + " holds no tables" : "There is no table " + wanted + " in " + path_);
    table_ = mdb_read_table(entry);
    if (table_ == nullptr || mdb_read_columns(table_) == nullptr)
        return Status::error(Error::kBadInput, "The table " + std::string(entry->object_name) + " cannot be read");
    name_ = entry->object_name;
    dict.name = name_;
    cols_.assign(table_->num_cols, Column{});
    for (unsigned i = 0; i < table_->num_cols; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table_->columns, i));
        if (const char *kind = binary_kind(col->col_type))
            return Status::error(Error::kNotSupported, "The column " + std::string(col->name) + " of table " + name_ +
                                                          " holds " + kind + ", which cannot be read");
        Column &c = cols_[i];
        c.type = col->col_type;
        c.buf.assign(kBindBytes, 0);
        mdb_bind_column(table_, static_cast<int>(i + 1), c.buf.data(), &c.len);
        Variable v;
        v.input_name = v.name = col->name;
        v.source_type = kVNumber;
        switch (col->col_type) {
        case MDB_BOOL:
        case MDB_BYTE: v.target_type = kTByte; v.width = 4; break;
        case MDB_INT: v.target_type = kTInt; v.width = 6; break;
        case MDB_LONGINT: v.target_type = kTLong; v.width = 11; break;
        case MDB_FLOAT: v.target_type = kTFloat; v.width = 12; break;
        case MDB_DATETIME: v.source_type = kVDateTime; v.target_type = kTDateTime; v.width = 19; break;
        case MDB_MONEY: v.target_type = kTDouble; v.width = 21; v.decimals = 4; break;
        case MDB_NUMERIC:
            v.target_type = kTDouble;
            v.width = col->col_prec + 2;
            v.decimals = col->col_scale;
            break;
        case MDB_DOUBLE: v.target_type = kTDouble; v.width = 17; break;
        default:
            // Texts, memos, replication ids.
            v.source_type = kVString;
            v.target_type = kTString;
            v.width = std::max(1, col->col_type == MDB_TEXT ? static_cast<int>(col->col_size) : 255);
            v.width_from_data = col->col_type != MDB_TEXT;
            break;
        }
        dict.vars.push_back(std::move(v));
    }
    mdb_rewind_table(table_);
    ended_ = false;
    return Status::ok();
}

int64_t AccessReader::read(RecordBatch &batch, DriverContext &ctx, Status &error) {
    (void)ctx;
    if (table_ == nullptr) {
        error = Status::error(Error::kNotReady, "No dictionary has been read");
        return kReadFailed;
    }
    int64_t added = 0;
    while (!ended_ && !batch.full() && batch.arena_bytes() < kArenaLimit) {
        if (!mdb_fetch_row(table_)) {
            ended_ = true;
            break;
        }
        const size_t out = batch.add_row();
        for (size_t i = 0; i < cols_.size(); ++i) {
            Column &c = cols_[i];
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table_->columns, i));
            // The fixed-size kinds straight from the row (the page libmdb holds after the fetch).
            const int at = col->cur_value_start, size = col->cur_value_len;
            auto *page = static_cast<unsigned char *>(mdb_->pg_buf);
            switch (c.type) {
            case MDB_BYTE:
            case MDB_INT:
            case MDB_LONGINT:
            case MDB_FLOAT:
            case MDB_DOUBLE:
            case MDB_DATETIME: {
                if (size == 0) continue;  // NULL: missing
                const int want = c.type == MDB_BYTE ? 1 : c.type == MDB_INT ? 2 : c.type <= MDB_FLOAT ? 4 : 8;
                if (size != want || at < 0 || at + size > static_cast<int>(mdb_->fmt->pg_size)) {
                    error = Status::error(Error::kRead, "A value of " + std::string(col->name) + " in table " + name_ +
                                                            " is damaged");
                    return kReadFailed;
                }
                double v = 0;
                switch (c.type) {
                case MDB_BYTE: v = page[at]; break;
                case MDB_INT: v = static_cast<int16_t>(mdb_get_int16(page, at)); break;
                case MDB_LONGINT: v = static_cast<int32_t>(mdb_get_int32(page, at)); break;
                case MDB_FLOAT: v = mdb_get_single(page, at); break;
                default: v = mdb_get_double(page, at); break;  // a date-time counts days as day values do
                }
                batch.set_number(out, i, v);
                continue;
            }
            default: break;
            }
            if (c.len <= 0) continue;  // NULL: missing
            if (static_cast<size_t>(c.len) >= kBindBytes - 1) {
                error = Status::error(Error::kRead, "A value of " + std::string(col->name) + " in table " + name_ +
                                                        " is too long to be read");
                return kReadFailed;
            }
            const std::string_view text(c.buf.data(), static_cast<size_t>(c.len));
            if (c.type == MDB_BOOL || c.type == MDB_MONEY || c.type == MDB_NUMERIC) {
                double v = 0;
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
                if (ec != std::errc() || end != text.data() + text.size()) {
                    error = Status::error(Error::kRead, "The value " + std::string(text) + " of " + col->name +
                                                            " in table " + name_ + " is no number");
                    return kReadFailed;
                }
                batch.set_number(out, i, v);
                continue;
            }
            batch.set_string(out, i, text);
        }
        ++added;
    }
    return added;
}

}  // namespace

std::unique_ptr<Reader> open_access_reader(const std::string &path, DriverContext &ctx, Status &st) {
    auto r = std::make_unique<AccessReader>();
    st = r->open(path, ctx.db_read);
    if (!st) return nullptr;
    return r;
}

}  // namespace qxe::formats
