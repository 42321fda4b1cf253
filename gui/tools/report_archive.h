/* report_archive.h - the records of a problem-report archive.
 *
 * Every entry of the report's ZIP archive holds one record:
 *   1 byte   scrambled (1: name and data are scrambled)
 *   1 byte   name length n (0..255)
 *   n bytes  name (UTF-8)
 *   4 bytes  size s, unsigned little-endian
 *   1 byte   has checksum
 *   s bytes  data, in blocks of 32768 bytes
 *   38 bytes "\r\ncrc:" and the MD5 of plain name + plain data as 32 upper-case hexadecimal
 *            digits, only when "has checksum" is 1; never scrambled
 * The scramble XORs each byte with a counter that starts at REPORT_SCRAMBLE_START at the first
 * byte of the name and of every data block and rises by one (mod 256) per byte. It is NOT
 * encryption: it takes no key, anyone who knows this format undoes it, and it only keeps the
 * report from being read at a glance. */
#ifndef QX_GUI_REPORT_ARCHIVE_H
#define QX_GUI_REPORT_ARCHIVE_H

#include <cstddef>
#include <string>

#include <wx/string.h>

class Dravonel10;
class wxInputStream;
class wxOutputStream;

#define REPORT_BLOCK_SIZE 32768
#define REPORT_SIZE_LIMIT 153600000u /* 150 x 1024 x 1000: a part this large is refused */
#define REPORT_SCRAMBLE_START 0xA5
#define REPORT_TRAILER_SIZE 38

/* Scrambles (or, applied again, restores) one name or one data block in place. */
void report_scramble(unsigned char *bytes, size_t count);

/* Copies the file at path into one record on out. -1: refused before anything was written
 * (missing, a directory, unreadable, too large; the error box says which); 0 once the record
 * was started, also when a later read or write error cut the data short (already shown). */
int report_add_file(Dravonel10 *p_mform, const wxString &path, int scramble, wxOutputStream &out,
                    int checksum);
/* The same with the record's name given (a private copy of the file stands in for it). */
int report_add_file_as(Dravonel10 *p_mform, const wxString &path, const wxString &name,
                       int scramble, wxOutputStream &out, int checksum);
/* Writes text (as UTF-8) as one record called name. -1: refused as too large; 0 otherwise. */
int report_add_buffer(Dravonel10 *p_mform, const wxString &text, int scramble, wxOutputStream &out,
                      const wxString &name, int checksum);

/* One record as the receiving side reads it back. */
struct report_part_record {
    int scrambled = 0;
    int has_checksum = 0;
    std::string name; /* plain */
    std::string data; /* plain */
    std::string digest; /* the trailer's 32 digits, when there is one */
};

/* Reads one record from in, undoing the scramble and checking the digest. 0, or -1 with a
 * reason in *error (short record, a bad trailer, a digest that does not match). */
int report_read_part(wxInputStream &in, report_part_record &part, std::string *error);

#endif
