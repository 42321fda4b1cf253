// Reading XML parts of a zip package (.xlsx, .ods) as a stream: a part is inflated in blocks and
// fed to expat, whose callbacks the caller gives. Nothing is ever held whole.
//
// Hostile packages: a document type declaration is refused outright (workbook parts never have
// one, and it is where entity-expansion bombs live), element depth is capped, and a part whose
// XML is broken or whose zip entry is damaged fails with the part's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/status.h"

typedef struct XML_ParserStruct *XML_Parser;

namespace qxe::sheet {

class ZipPackage {
public:
    ZipPackage() = default;
    ~ZipPackage();
    ZipPackage(const ZipPackage &) = delete;
    ZipPackage &operator=(const ZipPackage &) = delete;

    // Opens the package; a file that is no zip archive fails with `what_it_is` in the message.
    Status open(const std::string &path, const char *what_it_is);
    bool has(const std::string &part) const;
    // The uncompressed size the archive declares for a part, 0 when unknown.
    uint64_t declared_size(const std::string &part) const;

    // Opens `part` for reading; then read() returns up to `cap` bytes, 0 at its end, kReadFailed
    // on a damaged entry.
    Status open_part(const std::string &part);
    long read(char *dst, size_t cap, Status &st);
    void close_part();
    const std::string &path() const { return path_; }

private:
    void *zip_ = nullptr;
    bool part_open_ = false;
    std::string path_, part_;
};

// Callbacks of a streamed XML part. Names arrive as the document spells them (with their
// prefix); attributes as expat gives them, name and value alternating, ending with NULL.
struct XmlHandler {
    virtual ~XmlHandler() = default;
    virtual void start(const char *name, const char **attrs) = 0;
    virtual void end(const char *name) = 0;
    virtual void text(const char *s, int len) { (void)s, (void)len; }
    // A handler that has found a fault sets it here; parsing stops at once.
    Status fault;
};

// An expat parser with the limits of a workbook part, fed bytes by its owner: a part streamed
// from the zip, or a stretch of one. Messages name the file and the part, and the line where the
// fault lies counted from `first_line` (a stretch begins on a line of the part, not on line 1).
class XmlParser {
public:
    XmlParser() = default;
    ~XmlParser();
    XmlParser(const XmlParser &) = delete;
    XmlParser &operator=(const XmlParser &) = delete;

    // Starts a document; `path` and `part` name it in messages.
    Status begin(const std::string &path, const std::string &part, XmlHandler &handler);
    // The same, keeping the parser made for the document before (and the memory it holds).
    Status begin_again(const std::string &path, const std::string &part, XmlHandler &handler);
    // The document fed begins on this line of the part.
    void set_first_line(int64_t line) { first_line_ = line; }
    // Elements already open around the document fed (they count towards the depth limit).
    void set_depth(int depth) { depth_ = depth; }
    // Comments, CDATA sections and processing instructions make a fault (a stretch of rows that
    // holds one is read in order instead).
    void refuse_markup();
    // Suspends parsing right after the start tag of the first element with this local name,
    // which the handler has been given: feed() then returns kMarked (not for an empty element
    // tag). Until then the names of the open elements are kept.
    void stop_at(const char *local);

    static constexpr int kMarked = 2;
    // Parses the next bytes (`final` for the last): 1 when done with them, kMarked when suspended
    // at the mark, kReadFailed with `st` on a fault.
    int feed(const char *data, size_t n, bool final, Status &st);
    // Goes on after the mark with the bytes fed so far: 1, or kReadFailed with `st`.
    int resume(Status &st);
    void end();

    // At the mark: the open elements' names (the marked one last), the line where its start tag
    // ends, and the bytes fed after it.
    const std::vector<std::string> &open_names() const { return names_; }
    int64_t line_after_mark() const { return mark_line_; }
    std::string &bytes_after_mark() { return mark_rest_; }
    int depth() const { return depth_; }

private:
    XML_Parser parser_ = nullptr;
    XmlHandler *handler_ = nullptr;
    std::string path_, part_;
    int64_t first_line_ = 1;
    int depth_ = 0;
    std::string mark_;  // local name to stop at; empty when none
    std::vector<std::string> names_;
    int64_t mark_line_ = 0;
    std::string mark_rest_;
    bool marked_ = false;

    static void on_start(void *self, const char *name, const char **attrs);
    static void on_start_marked(void *self, const char *name, const char **attrs);
    static void on_end(void *self, const char *name);
    static void on_end_marked(void *self, const char *name);
    static void on_text(void *self, const char *s, int len);
    static void on_doctype(void *self, const char *name, const char *sysid, const char *pubid, int has_internal);
    static void on_markup(void *self);
    static void on_comment(void *self, const char *text);
    static void on_instruction(void *self, const char *target, const char *data);
    // The state of a new document on a parser just made or reset.
    void start_document(const std::string &path, const std::string &part, XmlHandler &handler);
    void set_handlers();
    bool deeper();
    void reached_mark();
    Status failure(const std::string &what) const;
    int outcome(int status, Status &st);
};

// Parses `part` of the package through `handler` in one go (for the small parts). The same
// limits apply as to a streamed part, plus `max_bytes` of XML.
Status parse_part(ZipPackage &zip, const std::string &part, XmlHandler &handler, uint64_t max_bytes);

// A part parsed a block at a time, for the large ones (sheets): each step() feeds one block and
// returns 1 while there is more, 0 at the end, kReadFailed on a fault.
class XmlStream {
public:
    XmlStream() = default;
    ~XmlStream();
    XmlStream(const XmlStream &) = delete;
    XmlStream &operator=(const XmlStream &) = delete;

    Status open(ZipPackage &zip, const std::string &part, XmlHandler &handler);
    int step(Status &st);
    void close();
    // Bytes of the part read so far.
    uint64_t consumed() const { return consumed_; }

private:
    ZipPackage *zip_ = nullptr;
    XmlParser parser_;
    uint64_t consumed_ = 0;
    bool done_ = false;
    std::string buffer_;
};

// The size of the blocks a part is read in.
constexpr size_t kXmlBlock = size_t{256} << 10;

// Line breaks in `n` bytes as XML counts them: LF, CR LF and a lone CR each one.
int64_t count_line_breaks(const char *s, size_t n);

// The value of attribute `name` in expat's list, or NULL.
const char *attr(const char **attrs, const char *name);
// The local part of an element name ("x:row" -> "row").
const char *local_name(const char *name);

}  // namespace qxe::sheet
