// The layout of a SAS transport (XPORT) library: where each member begins and ends.
//
// A library is a run of 80-byte records: three library header records, then for each member a
// member header, a descriptor header, two descriptor records (the data set name and label), a
// NAMESTR header with one fixed-size record per variable, in version 8 an optional label
// section, an OBS header and the member's records, packed end to end and padded with blanks to
// the next 80-byte boundary. Nothing says how many records a member holds: its data simply end
// where the next member header begins.
//
// Data bytes can spell a header. A record that reads as a member header is taken as the start
// of the next member only when
//   (a) it lies at an 80-byte boundary where the data before it are whole records followed by
//       fewer than 80 bytes of padding (blanks or NULs), and
//   (b) the descriptor that follows it reads in full: descriptor header, descriptor records,
//       NAMESTR header, variable records of sound types and widths, label section, OBS header.
// Anything else, however much it looks like a header, is data.
//
// A member's record count follows from its size, except for the last 80-byte record, whose
// tail is padding: records that begin inside it and hold only blanks are padding (as a record of
// only blanks there cannot be told from padding, it is taken as such).
//
// Besides the layout, what the reader and the writer agree on: the numbers (IBM floating point),
// the character set of the text, the version an output asks for and the name of its member.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/driver.h"

namespace qxe::xport {

inline constexpr int64_t kRecordLength = 80;
inline constexpr int64_t kLibraryHeaderLength = 3 * kRecordLength;
inline constexpr int64_t kNamestrLength = 140;

// One variable as a member's NAMESTR record declares it.
struct XportColumn {
    bool numeric = true;
    int width = 8;  // bytes in a record
};

struct XportMember {
    std::string name;          // the data set name of the descriptor, trailing blanks removed
    int64_t offset = 0;        // of the member header record
    int64_t data_offset = 0;   // of the first data record
    int64_t row_length = 0;    // bytes of one data record
    int64_t rows = 0;          // data records
    std::vector<XportColumn> columns;

    // The bytes from the member header to the end of the last data record.
    int64_t length() const { return data_offset + rows * row_length - offset; }
};

struct XportLibrary {
    int version = 5;  // 5, or 8 for the long-name layout
    std::vector<XportMember> members;
};

// True for the first bytes of a transport library of either version.
bool looks_like_xport(const unsigned char *head, size_t n);

// Finds every member of the library at `path`. Fails with a message naming the file when it is
// no transport library, its first member's descriptor is damaged, a timestamp of the library or
// of a member header is not ddMMMyy:hh:mm:ss, or the file does not end with whole records (cut
// short).
Status scan_xport_library(const std::string &path, XportLibrary &library);

// An IBM hexadecimal floating-point number of `width` bytes (2 to 8; missing bytes are zero)
// as a double.
double ibm_to_double(const unsigned char *bytes, int width);

// The character set of a transport file's text: the side's own set when one is named, else
// Windows Latin 1 (what SAS sessions on Windows, the usual makers of these files, write). ""
// and "system" name none: a transport file comes from elsewhere, not from this machine's locale.
std::string xport_charset(const std::string &side_charset);

// The transport version an output asks for through its version text: 5 (the default; also
// "5", "6" and "y" for the older layout) or 8 ("8", "9" and "n"); 0 for a text it does not know.
int xport_version(const std::string &version_text);

// `name` as the data set name of a member: an upper-case SAS name of at most 8 (version 5) or 32
// (version 8) bytes.
std::string xport_member_name(const std::string &name, int version);

// The data set name of a member written to `path`: the file's stem as an upper-case SAS name of
// at most 8 (version 5) or 32 (version 8) bytes.
std::string xport_dataset_name(const std::string &path, int version);

}  // namespace qxe::xport
