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
    XmlHandler *handler_ = nullptr;
    XML_Parser parser_ = nullptr;
    std::string part_;
    uint64_t consumed_ = 0;
    int depth_ = 0;
    bool done_ = false;
    std::string buffer_;

    static void on_start(void *self, const char *name, const char **attrs);
    static void on_end(void *self, const char *name);
    static void on_text(void *self, const char *s, int len);
    static void on_doctype(void *self, const char *name, const char *sysid, const char *pubid, int has_internal);
    Status failure(const std::string &what) const;
};

// The value of attribute `name` in expat's list, or NULL.
const char *attr(const char **attrs, const char *name);
// The local part of an element name ("x:row" -> "row").
const char *local_name(const char *name);

}  // namespace qxe::sheet
