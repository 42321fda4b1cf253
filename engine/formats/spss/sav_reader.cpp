// SPSS system file reader: the dictionary from readstat's metadata pass, records from its data
// pass; the user-missing values and their declarations are kept as the file holds them.
#include <cstdint>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/transcoder.h"
#include "engine/formats/shared/readstat_reader.h"
#include "engine/formats/shared/readstat_source.h"
#include "engine/formats/spss/sav_long_strings.h"
#include "engine/formats/spss/spss_internal.h"
#include "engine/formats/spss/spss_formats.h"

namespace qxe::spss {
namespace {

bool is_converted(rstat::ColumnKind k) { return k != rstat::ColumnKind::Number && k != rstat::ColumnKind::String; }

// Declared missing values and labelled values of dates and times, in the engine's units like the data.
void convert_declarations(Variable &v, rstat::ColumnKind kind) {
    UserMissing &um = v.user_missing;
    for (int i = 0; i < um.n_values && i < 3; ++i) um.values[i] = rstat::to_engine_value(kind, um.values[i]);
    if (um.has_range) {
        um.low = rstat::to_engine_value(kind, um.low);
        um.high = rstat::to_engine_value(kind, um.high);
    }
}

// The character set a system file names in its dictionary (the extension record of subtype 20),
// "" when it names none. readstat reads the set from the numeric code page only, and knows
// fewer of those than files carry (819 for ISO-8859-1, for one).
std::string named_character_set(const std::string &path) {
    struct File {
        std::FILE *f = nullptr;
        ~File() {
            if (f != nullptr) std::fclose(f);
        }
    } file;
    file.f = std::fopen(path.c_str(), "rb");
    if (file.f == nullptr) return {};
    unsigned char header[176];
    if (std::fread(header, 1, sizeof header, file.f) != sizeof header) return {};
    const bool swap = !(header[64] == 2 || header[64] == 3);  // the layout code, 2 or 3 in the file's order
    auto int32 = [&](int32_t &out) {
        unsigned char b[4];
        if (std::fread(b, 1, 4, file.f) != 4) return false;
        uint32_t v = swap ? (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3])
                          : (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]);
        out = static_cast<int32_t>(v);
        return true;
    };
    auto skip = [&](int64_t n) { return n >= 0 && n < (int64_t(1) << 31) && std::fseek(file.f, static_cast<long>(n), SEEK_CUR) == 0; };
    for (int records = 0; records < 1000000; ++records) {
        int32_t type = 0;
        if (!int32(type)) return {};
        switch (type) {
            case 2: {  // a variable: type, label flag, missing-value count, formats, short name
                int32_t fields[5];
                for (int32_t &v : fields)
                    if (!int32(v)) return {};
                if (!skip(8)) return {};
                if (fields[1] == 1) {
                    int32_t len = 0;
                    if (!int32(len) || !skip((int64_t(len) + 3) / 4 * 4)) return {};
                }
                if (!skip(int64_t(std::abs(fields[2])) * 8)) return {};
                break;
            }
            case 3: {  // value labels: 8-byte values, each with a counted label padded to 8 bytes
                int32_t count = 0;
                if (!int32(count) || count < 0) return {};
                for (int32_t i = 0; i < count; ++i) {
                    unsigned char len = 0;
                    if (!skip(8) || std::fread(&len, 1, 1, file.f) != 1 || !skip((int64_t(len) + 1 + 7) / 8 * 8 - 1)) return {};
                }
                break;
            }
            case 4: {  // the variables of the labels before
                int32_t count = 0;
                if (!int32(count) || !skip(int64_t(count) * 4)) return {};
                break;
            }
            case 6: {  // documents: lines of 80 bytes
                int32_t count = 0;
                if (!int32(count) || !skip(int64_t(count) * 80)) return {};
                break;
            }
            case 7: {
                int32_t subtype = 0, size = 0, count = 0;
                if (!int32(subtype) || !int32(size) || !int32(count) || size < 0 || count < 0) return {};
                const int64_t len = int64_t(size) * count;
                if (subtype == 20 && size == 1 && len > 0 && len < 100) {
                    std::string name(static_cast<size_t>(len), '\0');
                    if (std::fread(name.data(), 1, name.size(), file.f) != name.size()) return {};
                    for (char ch : name)
                        if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '.' || ch == ':'))
                            return {};
                    return name;
                }
                if (!skip(len)) return {};
                break;
            }
            default: return {};  // 999 ends the dictionary
        }
    }
    return {};
}

class SpssReader : public rstat::ReadstatReader {
public:
    explicit SpssReader(const std::string &path) : ReadstatReader(path, readstat_parse_sav) {}

    Status read_dictionary(Dictionary &dict, DriverContext &ctx) override {
        dict.clear();
        rstat::SourceLayout layout;
        Status st = source_.read_layout(layout);
        // A code page readstat does not know: the character set the file names, else the input's.
        // A file that declares none is read in the input's character set when one is given.
        const std::string input_charset = ctx.input_charset.empty() ? "" : Transcoder::canonical_name(ctx.input_charset);
        if (!st && st.message.find("character set") != std::string::npos) {
            for (const std::string &charset : {named_character_set(path_), input_charset}) {
                if (charset.empty()) continue;
                source_.set_file_encoding(charset);
                readstat_encoding_ = charset;
                if ((st = source_.read_layout(layout))) break;
            }
        } else if (st && layout.dict.encoding.empty() && !input_charset.empty()) {
            source_.set_file_encoding(input_charset);
            readstat_encoding_ = input_charset;
            st = source_.read_layout(layout);
        }
        if (!st) return st;

        std::map<int, rstat::ColumnKind> set_kinds;  // label set -> the kind of its first variable
        for (size_t i = 0; i < layout.kinds.size() && i < layout.dict.vars.size(); ++i) {
            Variable &v = layout.dict.vars[i];
            layout.kinds[i] = classify_variable(v);
            if (is_converted(layout.kinds[i])) convert_declarations(v, layout.kinds[i]);
            if (v.label_set >= 0) set_kinds.emplace(v.label_set, layout.kinds[i]);
        }
        for (const auto &[set, kind] : set_kinds) {
            if (!is_converted(kind) || static_cast<size_t>(set) >= layout.dict.label_sets.size()) continue;
            for (ValueLabel &vl : layout.dict.label_sets[static_cast<size_t>(set)].labels)
                if (!vl.is_string && vl.missing == kPresent) vl.number = rstat::to_engine_value(kind, vl.number);
        }
        rstat::prune_empty_label_sets(layout.dict);
        source_.set_data_check([path = path_, encoding = readstat_encoding_] { return check_long_string_values(path, encoding); });
        return begin_records(layout, dict);
    }

private:
    std::string readstat_encoding_;  // the character set readstat is told; "" for the file's code page

};

}  // namespace

std::unique_ptr<Reader> open_spss_reader(const std::string &path, DriverContext &ctx, Status &st) {
    (void)ctx;
    return rstat::open_regular_file<SpssReader>(path, st);
}

}  // namespace qxe::spss
