/* report_archive.cpp - writing and reading the records of a problem-report archive. */
#include "gui/tools/report_archive.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <wx/filename.h>
#include <wx/stream.h>

#include "common/hex_text.h"
#include "common/md5.h"
#include "gui/shell/message_helpers.h"

namespace {

// Turns files and texts into self-describing records on an output stream and reads such a record
// back. Both writers check size and name first, then send the header, the data block by block and
// the trailer, passing one MD5 context along. write_header starts that context only when checksum
// is 1, so the later steps must go by the same value. The digest covers plain bytes: it is updated
// before the scramble when writing and computed after the unscramble when reading. Block borders
// matter to both sides, since the scramble counter starts again at each.
const char trailer_mark[] = "\r\ncrc:";

bool put(wxOutputStream &out, const void *bytes, size_t count)
{
    // An empty name writes nothing; the answer is then the state the stream was already in, so an
    // earlier failure still shows.
    if (count == 0)
        return out.GetLastError() == wxSTREAM_NO_ERROR;
    out.Write(bytes, count);
    return out.LastWrite() == count && out.GetLastError() == wxSTREAM_NO_ERROR;
}

/* Fields 1 to 5. The name goes into the digest plain, and out scrambled when asked. */
bool write_header(wxOutputStream &out, int scramble, std::string name, uint32_t size,
                  int checksum, md5_ctx *digest)
{
    // One byte holds the length, so callers must have passed name_fits first: a name of 256 bytes
    // would be announced as 0.
    unsigned char head[2] = {static_cast<unsigned char>(scramble & 0xFF),
                             static_cast<unsigned char>(name.size())};
    if (checksum == 1) {
        md5_init(digest);
        md5_update(digest, name.data(), static_cast<int>(name.size()));
    }
    // name is this function's own copy, so scrambling it in place leaves the caller's string
    // plain. It has to come after md5_update, which needs the plain bytes.
    if (scramble == 1)
        report_scramble(reinterpret_cast<unsigned char *>(name.data()), name.size());
    // The shifts give little-endian order whatever the machine's own order is: size 70000 is
    // 0x00011170 and goes out as 70 11 01 00.
    const unsigned char tail[5] = {static_cast<unsigned char>(size & 0xFF),
                                   static_cast<unsigned char>((size >> 8) & 0xFF),
                                   static_cast<unsigned char>((size >> 16) & 0xFF),
                                   static_cast<unsigned char>((size >> 24) & 0xFF),
                                   static_cast<unsigned char>(checksum & 0xFF)};
    bool ok = put(out, head, 2);
    // put stands before && so that it runs even after a failure; ok only gathers the result.
    ok = put(out, name.data(), name.size()) && ok;
    return put(out, tail, 5) && ok;
}

bool write_trailer(wxOutputStream &out, md5_ctx *digest)
{
    unsigned char sum[16];
    md5_final(digest, sum);
    // The mark takes 6 bytes and the digest 32 digits, together the 38 that are written; the spare
    // byte stays behind.
    char text[REPORT_TRAILER_SIZE + 1];
    std::memcpy(text, trailer_mark, 6);
    bytes_to_hex(sum, text + 6, 16);
    return put(out, text, REPORT_TRAILER_SIZE);
}

/* One block: into the digest plain, scrambled when asked, out. */
bool write_block(wxOutputStream &out, unsigned char *block, size_t count, int scramble,
                 int checksum, md5_ctx *digest)
{
    // The digest must see the block before the scramble changes it. The change is made in the
    // caller's buffer, so the caller has to refill it before using it again.
    if (checksum == 1)
        md5_update(digest, block, static_cast<int>(count));
    if (scramble == 1)
        report_scramble(block, count);
    return put(out, block, count);
}

/* A part's name must fit its one-byte length. */
bool name_fits(Dravonel10 *p_mform, const std::string &name)
{
    // The limit counts UTF-8 bytes, not characters: 100 characters of 3 bytes each make 300 and
    // are refused. Callers ask before write_header, so a refusal leaves out untouched.
    if (name.size() <= 255)
        return true;
    show_error_plain(p_mform, L"The name of the report part is longer than 255 bytes: ",
                     wxString::FromUTF8(name.c_str()).wc_str());
    return false;
}

bool get(wxInputStream &in, void *bytes, size_t count)
{
    if (count == 0)
        return true;
    in.Read(bytes, count);
    // A short read counts as a failure, which is how report_read_part notices a record that ends
    // early.
    return in.LastRead() == count;
}
}

void report_scramble(unsigned char *bytes, size_t count)
{
    // The counter wraps after 0xFF: byte 0 is XORed with 0xA5, byte 90 with 0xFF, byte 91 with 0.
    // A full block of 32768 bytes is 128 rounds of 256, so the counter ends where it began. With a
    // block size that is no multiple of 256, data would only come back if both sides cut it at the
    // same places.
    unsigned char counter = REPORT_SCRAMBLE_START;
    for (size_t i = 0; i < count; i++)
        bytes[i] ^= counter++;
}

int report_add_file(Dravonel10 *p_mform, const wxString &path, int scramble, wxOutputStream &out,
                    int checksum)
{
    // Only the last part of the path goes into the record, so /tmp/a/data.csv is stored as
    // data.csv.
    return report_add_file_as(p_mform, path, wxFileName(path).GetFullName(), scramble, out,
                              checksum);
}

int report_add_file_as(Dravonel10 *p_mform, const wxString &path, const wxString &name,
                       int scramble, wxOutputStream &out, int checksum)
{
    const wxScopedCharBuffer utf8_path = path.utf8_str();
    struct stat info;
    // Checked before fopen, because opening a named pipe for reading could wait for a writer, and
    // a directory has no bytes to copy.
    if (stat(utf8_path.data(), &info) != 0 || !S_ISREG(info.st_mode)) {
        show_error_plain(p_mform, L"Access to the input file: ", path.wc_str(), L" was not granted");
        return -1;
    }
    // The deleter closes the file on every way out below.
    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(utf8_path.data(), "rb"), &std::fclose);
    if (!file) {
        show_error_plain(p_mform, L"File : ", path.wc_str(), L" was not opened for reading");
        return -1;
    }
    // The size is taken from the open file, so it belongs to the file that is read even if the
    // path has been replaced since stat. A size equal to the limit is refused too.
    struct stat opened;
    if (fstat(fileno(file.get()), &opened) != 0 ||
        static_cast<unsigned long long>(opened.st_size) >= REPORT_SIZE_LIMIT) {
        show_error_plain(p_mform, L"The file: ", path.wc_str(),
                         L" is bigger than 150 MB and can not be sent over FTP.");
        return -1;
    }
    const std::string utf8_name(name.utf8_str().data());
    if (!name_fits(p_mform, utf8_name))
        return -1;
    const uint32_t length = static_cast<uint32_t>(opened.st_size);
    md5_ctx digest;
    write_header(out, scramble, utf8_name, length, checksum, &digest);

    std::vector<unsigned char> block(REPORT_BLOCK_SIZE);
    uint32_t done = 0;
    // A length of 70000 is read as 32768, 32768 and 4464 bytes. Bytes added to the file after
    // fstat are left out, since the header has already announced length.
    while (done < length) {
        const size_t want = std::min<uint32_t>(REPORT_BLOCK_SIZE, length - done);
        const size_t got = std::fread(block.data(), 1, want, file.get());
        if (got == 0) {
            show_error_plain(p_mform, L"Compression was stopped because of the error.",
                             path.wc_str(), L" was not read.");
            // The announced size can't be taken back, so the record ends short of it, and
            // report_read_part refuses an entry that ends this way.
            break;
        }
        if (!write_block(out, block.data(), got, scramble, checksum, &digest)) {
            show_error_plain(p_mform, L"Compression was stopped because of the error.",
                             L"Temporary file was not created");
            break;
        }
        done += static_cast<uint32_t>(got);
    }
    if (checksum == 1 && !write_trailer(out, &digest))
        show_error_plain(p_mform, L"Compression was stopped because of the error.",
                         L"(Temporary file was not created");
    return 0;
}

int report_add_buffer(Dravonel10 *p_mform, const wxString &text, int scramble, wxOutputStream &out,
                      const wxString &name, int checksum)
{
    // The limit and the announced size both count the converted bytes, so the text is converted
    // before either is worked out.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    if (utf8.length() >= REPORT_SIZE_LIMIT) {
        show_error_plain(p_mform, L"The file: ", name.wc_str(),
                         L" is bigger than 150 MB and can not be sent over FTP.");
        return -1;
    }
    const std::string utf8_name(name.utf8_str().data());
    if (!name_fits(p_mform, utf8_name))
        return -1;
    const uint32_t length = static_cast<uint32_t>(utf8.length());
    md5_ctx digest;
    write_header(out, scramble, utf8_name, length, checksum, &digest);
    std::vector<unsigned char> block(REPORT_BLOCK_SIZE);
    for (uint32_t done = 0; done < length;) {
        const size_t count = std::min<uint32_t>(REPORT_BLOCK_SIZE, length - done);
        // write_block scrambles in place, so it gets a copy and the converted text stays as it is.
        std::memcpy(block.data(), utf8.data() + done, count);
        if (!write_block(out, block.data(), count, scramble, checksum, &digest)) {
            show_error_plain(p_mform, L"Compression was stopped because of the error.",
                             L"(Temporary file was not created");
            break;
        }
        done += static_cast<uint32_t>(count);
    }
    // An empty text still makes a full record, with a digest over the name alone: for log.txt that
    // is 2 + 7 + 5 + 38 = 52 bytes.
    if (checksum == 1 && !write_trailer(out, &digest))
        show_error_plain(p_mform, L"Compression was stopped because of the error.",
                         L"(Temporary file was not created");
    return 0;
}

int report_read_part(wxInputStream &in, report_part_record &part, std::string *error)
{
    // error may be null when the caller needs no reason. After a failure part keeps whatever was
    // read up to then.
    auto fail = [error](const char *why) {
        if (error != nullptr)
            *error = why;
        return -1;
    };
    part = report_part_record();
    unsigned char head[2];
    if (!get(in, head, 2))
        return fail("the record ends in its header");
    part.scrambled = head[0];
    part.name.resize(head[1]);
    if (!get(in, part.name.data(), part.name.size()))
        return fail("the record ends in its name");
    // Only the value 1 means scrambled; other values are kept in the field and the bytes are taken
    // as plain.
    if (part.scrambled == 1)
        report_scramble(reinterpret_cast<unsigned char *>(part.name.data()), part.name.size());
    unsigned char tail[5];
    if (!get(in, tail, 5))
        return fail("the record ends in its header");
    // The top byte is widened first, because a value of 128 or more shifted by 24 would not fit a
    // signed int.
    const uint32_t size = tail[0] | (tail[1] << 8) | (tail[2] << 16) |
                          (static_cast<uint32_t>(tail[3]) << 24);
    part.has_checksum = tail[4];
    part.data.resize(size);
    for (uint32_t done = 0; done < size;) {
        const size_t count = std::min<uint32_t>(REPORT_BLOCK_SIZE, size - done);
        unsigned char *block = reinterpret_cast<unsigned char *>(part.data.data()) + done;
        if (!get(in, block, count))
            return fail("the record ends before its announced size");
        // Unscrambled block by block with the writers' block size, so that the counter starts
        // again where theirs did.
        if (part.scrambled == 1)
            report_scramble(block, count);
        done += static_cast<uint32_t>(count);
    }
    if (part.has_checksum == 1) {
        char trailer[REPORT_TRAILER_SIZE];
        if (!get(in, trailer, REPORT_TRAILER_SIZE) || std::memcmp(trailer, trailer_mark, 6) != 0)
            return fail("the checksum trailer is missing or damaged");
        part.digest.assign(trailer + 6, 32);
        md5_ctx digest;
        md5_init(&digest);
        // Name, then data, in the order the writers fed them; both are plain by now.
        md5_update(&digest, part.name.data(), static_cast<int>(part.name.size()));
        md5_update(&digest, part.data.data(), static_cast<int>(part.data.size()));
        unsigned char sum[16];
        md5_final(&digest, sum);
        char hex[33];
        bytes_to_hex(sum, hex, 16);
        if (part.digest != hex)
            return fail("the checksum does not match the name and data");
    }
    return 0;
}
