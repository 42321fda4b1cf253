/* report_archive_test.cpp - the records of a problem-report archive: written into a real ZIP
 * file and read back part by part, the scramble and trailer at the byte level, the refusals. */
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "common/hex_text.h"
#include "common/md5.h"
#include "gui/tools/report_archive.h"
#include "tests/gui/support/gui_test.h"

namespace {

// Computes the expected digest independently of the archive code. The buffer holds 32 hex digits
// and the terminating zero that the conversion to std::string relies on.
std::string md5_hex(const std::string &bytes)
{
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, bytes.data(), static_cast<int>(bytes.size()));
    unsigned char sum[16];
    md5_final(&ctx, sum);
    char hex[33];
    bytes_to_hex(sum, hex, 16);
    return hex;
}

// Repeatable test data that covers every byte value, zeros and line ends included. The i / 251
// term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256 is (1792 + 1) &
// 0xFF = 1. Lost or swapped blocks therefore show up in the comparison.
std::string binary_bytes(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; i++)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

// One expected record. from_file selects the writing route, report_add_file or report_add_buffer;
// the same values are compared after reading back.
struct Part {
    std::string name;
    std::string data;
    bool from_file;
    int scramble;
    int checksum;
};

TEST(ReportArchive, PartsWrittenIntoAZipReadBackEqual)
{
    TempFolder dir;
    // The sizes probe the block loop: three full blocks with a short tail, exactly one block, less
    // than one, and nothing. The message text holds multi-byte characters and percent signs, which
    // must come back as plain text and not be taken as a format.
    const std::vector<Part> parts = {
        {"data.sav", binary_bytes(3 * REPORT_BLOCK_SIZE + 123), true, 1, 1},
        {"plain.qxcmd", binary_bytes(REPORT_BLOCK_SIZE), true, 0, 1},
        {"input.csv", binary_bytes(5000), true, 1, 0},
        {"empty.log", "", true, 1, 1},
        {"user_msg.txt", "Caf\xC3\xA9 \xE2\x82\xAC 100%s %d\nline two\n", false, 1, 1},
        {"Dravonel12.log", "", false, 0, 1},
    };
    const std::string archive = dir.file("report");
    {
        PromptRecorder prompts;
        // The inner scope destroys the output streams before the archive is opened for reading, so
        // everything buffered has reached the disk.
        wxFileOutputStream file(wxString::FromUTF8(archive.c_str()));
        wxZipOutputStream zip(file);
        int index = 0;
        for (const Part &part : parts) {
            // Starting an entry also ends the one before it, so each record fills exactly one
            // entry.
            zip.PutNextEntry(wxString::Format("part%d_v1", index++));
            int rc;
            if (part.from_file) {
                write_text_file(dir.file(part.name), part.data);
                // The full path is passed, yet the record is expected to carry only the last
                // component, such as "data.sav".
                rc = report_add_file(nullptr, wxString::FromUTF8(dir.file(part.name).c_str()),
                                     part.scramble, zip, part.checksum);
            } else {
                // Buffer parts travel as wxString and so must be valid UTF-8; the arbitrary bytes
                // of binary_bytes go through files instead.
                rc = report_add_buffer(nullptr, wxString::FromUTF8(part.data.c_str()),
                                       part.scramble, zip, wxString::FromUTF8(part.name.c_str()),
                                       part.checksum);
            }
            EXPECT_EQ(rc, 0) << part.name;
        }
        // Close writes the ZIP's central directory; its result also reports a failure of the last
        // entry.
        ASSERT_TRUE(zip.Close());
        EXPECT_TRUE(prompts.boxes.empty()) << prompts.texts();
    }

    wxFileInputStream file(wxString::FromUTF8(archive.c_str()));
    wxZipInputStream zip(file);
    for (size_t i = 0; i < parts.size(); i++) {
        // GetNextEntry hands over ownership of the entry, hence the unique_ptr.
        std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetName(), wxString::Format("part%d_v1", static_cast<int>(i)));
        report_part_record read;
        std::string error;
        ASSERT_EQ(report_read_part(zip, read, &error), 0) << parts[i].name << ": " << error;
        EXPECT_EQ(read.name, parts[i].name);
        EXPECT_EQ(read.data, parts[i].data) << parts[i].name;
        EXPECT_EQ(read.scrambled, parts[i].scramble);
        EXPECT_EQ(read.has_checksum, parts[i].checksum);
        if (parts[i].checksum) {
            // The digest runs over the name followed by the unscrambled data, so it is the same
            // whether or not the part was scrambled.
            EXPECT_EQ(read.digest, md5_hex(parts[i].name + parts[i].data));
        }
        char extra;
        // Reading one byte more must give nothing: the reader has to consume the trailer too, not
        // just stop after the data.
        zip.Read(&extra, 1);
        EXPECT_EQ(zip.LastRead(), 0u) << "the record is not the whole entry: " << parts[i].name;
    }
    EXPECT_EQ(std::unique_ptr<wxZipEntry>(zip.GetNextEntry()), nullptr);
}

/* The record's bytes as written, for the byte-level checks. */
std::string record_of_buffer(const std::string &text, const std::string &name, int scramble,
                             int checksum)
{
    wxMemoryOutputStream out;
    EXPECT_EQ(report_add_buffer(nullptr, wxString::FromUTF8(text.c_str()), scramble, out,
                                wxString::FromUTF8(name.c_str()), checksum),
              0);
    // The stream's size fixes the string's length, so zero bytes inside the record are kept.
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

TEST(ReportArchive, RecordLayoutScrambleAndTrailer)
{
    /* Empty text, with checksum: 7 header bytes + name, then the trailer over the name alone. */
    const std::string empty = record_of_buffer("", "user_msg.txt", 0, 1);
    ASSERT_EQ(empty.size(), 7 + 12 + REPORT_TRAILER_SIZE);
    // Byte 0 is the scramble flag and byte 1 the name's length, 12. The explicit count is needed
    // because the literal starts with a zero byte and would otherwise give an empty string.
    EXPECT_EQ(empty.substr(0, 2), std::string("\x00\x0C", 2));
    EXPECT_EQ(empty.substr(2, 12), "user_msg.txt");
    // After the name come four size bytes, all zero here, and the checksum flag.
    EXPECT_EQ(empty.substr(14, 5), std::string("\x00\x00\x00\x00\x01", 5));
    EXPECT_EQ(empty.substr(19), "\r\ncrc:" + md5_hex("user_msg.txt"));

    /* Size counts UTF-8 bytes, little-endian; "é" is two. */
    const std::string accented = record_of_buffer("\xC3\xA9", "n", 0, 0);
    // Reads as flag 0, name length 1, "n", size 2 in four bytes, checksum flag 0, then the two
    // data bytes. With the flag at 0 no trailer follows.
    EXPECT_EQ(accented, std::string("\x00\x01n\x02\x00\x00\x00\x00\xC3\xA9", 10));

    /* Scrambled: the counter restarts at every block, so byte 32768 is XORed as byte 0; the
     * trailer stays plain; the name is scrambled from the same start. */
    const std::string text(REPORT_BLOCK_SIZE + 10, 'x');
    const std::string plain = record_of_buffer(text, "ab", 0, 1);
    const std::string mixed = record_of_buffer(text, "ab", 1, 1);
    ASSERT_EQ(plain.size(), mixed.size());
    EXPECT_EQ(mixed[0], 1);
    EXPECT_EQ(static_cast<unsigned char>(mixed[2]), 'a' ^ REPORT_SCRAMBLE_START);
    // The XOR value grows by one per byte; the mask keeps it within a byte, as the writer does.
    EXPECT_EQ(static_cast<unsigned char>(mixed[3]), 'b' ^ ((REPORT_SCRAMBLE_START + 1) & 0xFF));
    // Offset of the first data byte: flag and length (2), the name "ab" (2), then size and
    // checksum flag (5), so 9.
    const size_t data = 2 + 2 + 5;
    EXPECT_NE(mixed[data], 'x');
    // Both plain bytes are 'x', so equal scrambled bytes mean that the same XOR value was applied
    // to each.
    EXPECT_EQ(mixed[data], mixed[data + REPORT_BLOCK_SIZE]);
    EXPECT_EQ(mixed[data + 1], mixed[data + REPORT_BLOCK_SIZE + 1]);
    EXPECT_EQ(mixed.substr(mixed.size() - REPORT_TRAILER_SIZE),
              plain.substr(plain.size() - REPORT_TRAILER_SIZE));
    // The trailer ends in the 32 digest digits, which must be upper case.
    const std::string trailer = plain.substr(plain.size() - 32);
    EXPECT_EQ(trailer.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    /* Scrambling twice restores the bytes. */
    std::string twice = text;
    // Works in place; XOR with the same sequence is its own inverse. The text is ten bytes longer
    // than a block, so the restart is covered as well.
    report_scramble(reinterpret_cast<unsigned char *>(twice.data()), twice.size());
    EXPECT_NE(twice, text);
    report_scramble(reinterpret_cast<unsigned char *>(twice.data()), twice.size());
    EXPECT_EQ(twice, text);

    /* A damaged byte of data is found by the reader's digest check. */
    std::string damaged = mixed;
    // Flips one bit of the sixth data byte. The header stays intact, so the reader still finds the
    // name, size and trailer and fails only on the digest.
    damaged[data + 5] ^= 1;
    wxMemoryInputStream in(damaged.data(), damaged.size());
    report_part_record read;
    std::string error;
    EXPECT_EQ(report_read_part(in, read, &error), -1);
    EXPECT_NE(error.find("checksum"), std::string::npos) << error;
}

/* Counts the bytes written and keeps none. */
class CountingSink : public wxOutputStream {
public:
    size_t total = 0;

protected:
    // Reporting the full size as written makes the stream count the write as successful, so a part
    // of nearly 150 MB can be measured without storing it.
    size_t OnSysWrite(const void *, size_t size) override
    {
        total += size;
        return size;
    }
};

// Runs the program so that the refusals have a real frame as parent for their boxes.
class ReportArchiveRefusal : public ProgramTest {};

TEST_F(ReportArchiveRefusal, RefusedPartsShowTheirErrorAndWriteNothing)
{
    ASSERT_TRUE(start());
    TempFolder dir;
    PromptRecorder &boxes = *prompts;
    struct Case {
        std::string path;
        off_t size; /* -1: a directory, -2: nothing there */
        int rc;
        std::string message;
    };
    // The limit is 150 * 1024 * 1000 = 153600000 bytes and is itself refused; one byte less is the
    // largest size accepted.
    const std::vector<Case> cases = {
        {dir.file("limit_less_one"), 153599999, 0, ""},
        {dir.file("limit"), 153600000, -1, " is bigger than 150 MB and can not be sent over FTP."},
        {dir.file("folder"), -1, -1, "Access to the input file: " + dir.file("folder") + " was not granted"},
        {dir.file("missing"), -2, -1, "Access to the input file: " + dir.file("missing") + " was not granted"},
    };
    for (const Case &c : cases) {
        if (c.size == -1)
            mkdir(c.path.c_str(), 0700);
        if (c.size >= 0) {
            const int fd = open(c.path.c_str(), O_CREAT | O_WRONLY, 0600);
            // Extends the empty file to the wanted size without writing the data; the added range
            // reads as zeros.
            ASSERT_EQ(ftruncate(fd, c.size), 0);
            close(fd);
        }
        // Cleared for each case, so the count of one below belongs to this case alone.
        boxes.boxes.clear();
        CountingSink sink;
        EXPECT_EQ(report_add_file(frame, wxString::FromUTF8(c.path.c_str()), 1, sink, 1), c.rc)
            << c.path;
        if (c.rc == 0) {
            // 7 header bytes, the 14 characters of "limit_less_one", the data and the trailer:
            // scrambling adds no bytes.
            EXPECT_EQ(sink.total, 7 + 14 + static_cast<size_t>(c.size) + REPORT_TRAILER_SIZE);
            EXPECT_TRUE(boxes.boxes.empty()) << boxes.texts();
        } else {
            // The refusal must come before the header is written, since even a few bytes would
            // leave a broken record in the archive.
            EXPECT_EQ(sink.total, 0u) << c.path;
            ASSERT_EQ(boxes.boxes.size(), 1u) << c.path;
            EXPECT_NE(boxes.boxes[0].text.utf8_string().find(c.message), std::string::npos)
                << boxes.boxes[0].text;
        }
    }
}

}
