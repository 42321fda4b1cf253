// Zip packages and their XML parts, streamed (minizip and expat).
#include "engine/formats/spreadsheet/zip_xml.h"

#include <expat.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>

#include "engine/formats/spreadsheet/spreadsheet_internal.h"

namespace qxe::sheet {

// Zip members are inflated block by block and pushed through an expat parser into an XmlHandler.
// XmlStream::step drives this: ZipPackage::read fills a buffer, XmlParser::feed parses it, and a
// read of 0 bytes ends the document. The parser's static callbacks forward elements and text; a
// callback that leaves a fault in the handler stops expat, and outcome turns that into a Status
// and kReadFailed. A parser must be begun before it is fed, and stop_at and refuse_markup belong
// between the two, because beginning again drops what they installed.
const char *attr(const char **attrs, const char *name) {
    for (size_t i = 0; attrs != nullptr && attrs[i] != nullptr; i += 2)
        if (std::strcmp(local_name(attrs[i]), name) == 0) return attrs[i + 1];
    return nullptr;
}

const char *local_name(const char *name) {
    // Only what follows the last colon counts, so "x:row" gives "row". The result points into
    // `name` and lives no longer than it.
    const char *colon = std::strrchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

// ---- The package ----------------------------------------------------------------------------

ZipPackage::~ZipPackage() {
    close_part();
    if (zip_ != nullptr) unzClose(static_cast<unzFile>(zip_));
}

Status ZipPackage::open(const std::string &path, const char *what_it_is) {
    path_ = path;
    zip_ = unzOpen64(path.c_str());
    if (zip_ == nullptr)
        return read_failure(Error::kBadInput, path, std::string("it is not ") + what_it_is +
                                                        " (no readable zip archive)");
    return Status::ok();
}

bool ZipPackage::has(const std::string &part) const {
    // The 2 asks minizip to ignore case. A successful lookup also makes the entry the archive's
    // current one, which declared_size and open_part rely on.
    return zip_ != nullptr && unzLocateFile(static_cast<unzFile>(zip_), part.c_str(), 2) == UNZ_OK;
}

uint64_t ZipPackage::declared_size(const std::string &part) const {
    // 0 stands for a missing part, an unreadable entry and an empty part alike. Any other value is
    // what the archive's directory claims, not a measured size.
    if (!has(part)) return 0;
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(static_cast<unzFile>(zip_), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return 0;
    return info.uncompressed_size;
}

Status ZipPackage::open_part(const std::string &part) {
    close_part();
    part_ = part;
    if (!has(part)) return read_failure(Error::kBadInput, path_, "the part " + part + " is missing");
    if (unzOpenCurrentFile(static_cast<unzFile>(zip_)) != UNZ_OK)
        return read_failure(Error::kBadInput, path_, "the part " + part + " cannot be unpacked");
    // Set only once the part is open, so after a failed open read returns 0 and close_part has
    // nothing to close.
    part_open_ = true;
    return Status::ok();
}

// Returns the bytes inflated, 0 at the end of the part, or kReadFailed with `st` set. `cap` must
// be above 0, as an empty read is taken for the end.
long ZipPackage::read(char *dst, size_t cap, Status &st) {
    if (!part_open_) return 0;
    const int n = unzReadCurrentFile(static_cast<unzFile>(zip_), dst, static_cast<unsigned>(cap));
    if (n < 0) {
        st = read_failure(Error::kBadInput, path_, "the part " + part_ + " is damaged (zip error " +
                                                       std::to_string(n) + ")");
        return kReadFailed;
    }
    if (n == 0) {
        // Cleared before the close, whatever its result, so that close_part does not close the
        // entry a second time.
        part_open_ = false;
        // minizip compares the checksum when a fully read entry is closed, so damage may show only
        // here, after the handler has seen all the data.
        if (unzCloseCurrentFile(static_cast<unzFile>(zip_)) != UNZ_OK) {
            st = read_failure(Error::kBadInput, path_, "the part " + part_ + " is damaged (its checksum is wrong)");
            return kReadFailed;
        }
    }
    return n;
}

void ZipPackage::close_part() {
    if (part_open_) unzCloseCurrentFile(static_cast<unzFile>(zip_));
    part_open_ = false;
}

// ---- Parsing ----------------------------------------------------------------------------------

int64_t count_line_breaks(const char *s, size_t n) {
    // Counts "\n", "\r\n" and a lone "\r" as one break each: "a\r\nb\rc\n" has two "\n" and one
    // "\r" without a "\n" after it, which makes 3. A "\r\n" split over two calls would count
    // twice, so both bytes must come in the same call.
    int64_t lines = std::count(s, s + n, '\n');
    for (const char *p = static_cast<const char *>(std::memchr(s, '\r', n)); p != nullptr;
         p = static_cast<const char *>(std::memchr(p + 1, '\r', static_cast<size_t>(s + n - p - 1))))
        if (p + 1 == s + n || p[1] != '\n') ++lines;
    return lines;
}

XmlParser::~XmlParser() { end(); }

void XmlParser::end() {
    if (parser_ != nullptr) XML_ParserFree(parser_);
    parser_ = nullptr;
}

Status XmlParser::begin(const std::string &path, const std::string &part, XmlHandler &handler) {
    end();
    parser_ = XML_ParserCreate("UTF-8");
    if (parser_ == nullptr) return Status::error(Error::kOutOfMemory);
    start_document(path, part, handler);
    return Status::ok();
}

Status XmlParser::begin_again(const std::string &path, const std::string &part, XmlHandler &handler) {
    // A reset reuses the parser's memory but clears its handlers, which start_document installs
    // again. Without a parser, or if the reset fails, a new one is created.
    if (parser_ == nullptr || XML_ParserReset(parser_, "UTF-8") != XML_TRUE) return begin(path, part, handler);
    start_document(path, part, handler);
    return Status::ok();
}

void XmlParser::start_document(const std::string &path, const std::string &part, XmlHandler &handler) {
    handler_ = &handler;
    path_ = path;
    part_ = part;
    first_line_ = 1;
    depth_ = 0;
    mark_.clear();
    names_.clear();
    mark_rest_.clear();
    mark_line_ = 0;
    marked_ = false;
    handler.fault = Status::ok();
    set_handlers();
}

void XmlParser::set_handlers() {
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &XmlParser::on_start, &XmlParser::on_end);
    XML_SetCharacterDataHandler(parser_, &XmlParser::on_text);
    XML_SetStartDoctypeDeclHandler(parser_, &XmlParser::on_doctype);
}

void XmlParser::refuse_markup() {
    // Without these handlers expat passes over comments and instructions, and CDATA content
    // arrives as ordinary text.
    XML_SetCommentHandler(parser_, &XmlParser::on_comment);
    XML_SetProcessingInstructionHandler(parser_, &XmlParser::on_instruction);
    XML_SetStartCdataSectionHandler(parser_, &XmlParser::on_markup);
}

void XmlParser::stop_at(const char *local) {
    // The marked handlers also record the names of open elements, so this must precede the first
    // feed for names_ to begin at the root.
    mark_ = local;
    XML_SetElementHandler(parser_, &XmlParser::on_start_marked, &XmlParser::on_end_marked);
}

Status XmlParser::failure(const std::string &what) const {
    const int64_t line = first_line_ - 1 + static_cast<int64_t>(XML_GetCurrentLineNumber(parser_));
    return read_failure(Error::kBadInput, path_, FilePosition::line(line), "the part " + part_ + " " + what);
}

bool XmlParser::deeper() {
    // Counted before the test, so kMaxXmlDepth levels pass and the next is refused before the
    // handler sees it.
    if (++depth_ <= kMaxXmlDepth) return true;
    handler_->fault = failure("nests its elements too deeply");
    XML_StopParser(parser_, XML_FALSE);
    return false;
}

void XmlParser::on_start(void *self, const char *name, const char **attrs) {
    auto *s = static_cast<XmlParser *>(self);
    if (!s->deeper()) return;
    s->handler_->start(name, attrs);
    // Expat may still deliver the end of an empty element after this stop, so a handler must bear
    // an end call once its fault is set.
    if (!s->handler_->fault) XML_StopParser(s->parser_, XML_FALSE);
}

void XmlParser::on_end(void *self, const char *name) {
    auto *s = static_cast<XmlParser *>(self);
    --s->depth_;
    s->handler_->end(name);
    if (!s->handler_->fault) XML_StopParser(s->parser_, XML_FALSE);
}

void XmlParser::on_start_marked(void *self, const char *name, const char **attrs) {
    auto *s = static_cast<XmlParser *>(self);
    if (!s->deeper()) return;
    // Recorded before the mark is tested, so the marked element is itself last in names_. The
    // prefix is kept here, though the mark is compared without it.
    s->names_.emplace_back(name);
    s->handler_->start(name, attrs);
    if (!s->handler_->fault) {
        XML_StopParser(s->parser_, XML_FALSE);
        return;
    }
    if (std::strcmp(local_name(name), s->mark_.c_str()) == 0) s->reached_mark();
}

void XmlParser::on_end_marked(void *self, const char *name) {
    auto *s = static_cast<XmlParser *>(self);
    if (!s->names_.empty()) s->names_.pop_back();
    on_end(self, name);
}

// The marked start tag has just been parsed: what follows it is handed to the owner, who may
// go on here (resume) or parse it some other way.
void XmlParser::reached_mark() {
    // The plain handlers return, so the mark works once and names_ stays as it was at the marked
    // tag.
    XML_SetElementHandler(parser_, &XmlParser::on_start, &XmlParser::on_end);
    mark_.clear();
    int offset = 0, size = 0;
    const char *context = XML_GetInputContext(parser_, &offset, &size);
    // The length of the whole start tag. A "<sheetData>" of 11 bytes at offset 300 of 1000 leaves
    // 689 bytes, from 311 on; offset + count - 2 is the byte before its ">".
    const int count = XML_GetCurrentByteCount(parser_);
    // No mark, and parsing goes on, without the bytes or for an element without content
    // ("<sheetData/>", which ends with its start tag).
    if (context == nullptr || count < 2 || offset + count > size || context[offset + count - 2] == '/') return;
    // Expat gives the line where the tag begins; breaks between its attributes are added to reach
    // the line where the rest starts.
    mark_line_ = first_line_ - 1 + static_cast<int64_t>(XML_GetCurrentLineNumber(parser_)) +
                 count_line_breaks(context + offset, static_cast<size_t>(count));
    // Copied because the context is expat's own buffer. It holds only what has been fed so far, so
    // the part's later blocks still have to follow.
    mark_rest_.assign(context + offset + count, static_cast<size_t>(size - offset - count));
    marked_ = true;
    // XML_TRUE suspends instead of aborting, which is what lets resume go on from here.
    XML_StopParser(parser_, XML_TRUE);
}

void XmlParser::on_text(void *self, const char *text, int len) {
    auto *s = static_cast<XmlParser *>(self);
    // Expat may deliver one run of text in several pieces, without a terminating NUL; joining them
    // is left to the handler.
    s->handler_->text(text, len);
    if (!s->handler_->fault) XML_StopParser(s->parser_, XML_FALSE);
}

void XmlParser::on_doctype(void *self, const char *, const char *, const char *, int) {
    auto *s = static_cast<XmlParser *>(self);
    // Expat calls this before it reads the internal subset, so parsing stops before an entity can
    // be declared there.
    s->handler_->fault = s->failure("declares a document type, which workbook parts never do");
    XML_StopParser(s->parser_, XML_FALSE);
}

void XmlParser::on_markup(void *self) {
    auto *s = static_cast<XmlParser *>(self);
    // An earlier fault is kept, with the line it names.
    if (!s->handler_->fault) return;
    s->handler_->fault = s->failure("holds markup other than elements and text");
    XML_StopParser(s->parser_, XML_FALSE);
}

void XmlParser::on_comment(void *self, const char *) { on_markup(self); }
void XmlParser::on_instruction(void *self, const char *, const char *) { on_markup(self); }

int XmlParser::outcome(int status, Status &st) {
    if (status == XML_STATUS_ERROR) {
        // A stop from a callback reaches us as XML_ERROR_ABORTED, which says nothing of the cause;
        // the handler's fault does, and it goes before expat's own message.
        if (handler_->fault.code == Error::kNone && XML_GetErrorCode(parser_) != XML_ERROR_ABORTED)
            st = failure(std::string("is not well-formed XML: ") + XML_ErrorString(XML_GetErrorCode(parser_)));
        else
            st = handler_->fault.code != Error::kNone ? handler_->fault : failure("could not be read");
        return kReadFailed;
    }
    // Checked even when expat reports success, so a fault cannot pass unnoticed.
    if (handler_->fault.code != Error::kNone) {
        st = handler_->fault;
        return kReadFailed;
    }
    if (status == XML_STATUS_SUSPENDED) return marked_ ? kMarked : 1;
    return 1;
}

int XmlParser::feed(const char *data, size_t n, bool final, Status &st) {
    // `n` must fit an int. After kMarked, resume has to come before the next feed, since expat
    // refuses input while suspended.
    return outcome(XML_Parse(parser_, data, static_cast<int>(n), final ? XML_TRUE : XML_FALSE), st);
}

int XmlParser::resume(Status &st) {
    marked_ = false;
    mark_rest_.clear();
    mark_rest_.shrink_to_fit();
    // Expat still holds the bytes that were copied to mark_rest_ and parses them now; feeding them
    // as well would parse them twice.
    return outcome(XML_ResumeParser(parser_), st);
}

// ---- Streamed parts ---------------------------------------------------------------------------

XmlStream::~XmlStream() { close(); }

void XmlStream::close() {
    parser_.end();
    if (zip_ != nullptr) zip_->close_part();
    zip_ = nullptr;
}

Status XmlStream::open(ZipPackage &zip, const std::string &part, XmlHandler &handler) {
    close();
    zip_ = &zip;
    consumed_ = 0;
    done_ = false;
    // Cleared here too, because open_part can fail before the parser's begin does it.
    handler.fault = Status::ok();
    Status st = zip.open_part(part);
    if (!st) return st;
    st = parser_.begin(zip.path(), part, handler);
    if (!st) return st;
    buffer_.resize(kXmlBlock);
    return Status::ok();
}

int XmlStream::step(Status &st) {
    if (done_) return 0;
    const long n = zip_->read(buffer_.data(), buffer_.size(), st);
    if (n < 0) return kReadFailed;
    consumed_ += static_cast<uint64_t>(n);
    // The read of 0 bytes is fed as the final block, which makes expat report elements left open.
    if (parser_.feed(buffer_.data(), static_cast<size_t>(n), n == 0, st) < 0) return kReadFailed;
    if (n == 0) {
        done_ = true;
        return 0;
    }
    return 1;
}

Status parse_part(ZipPackage &zip, const std::string &part, XmlHandler &handler, uint64_t max_bytes) {
    XmlStream stream;
    Status st = stream.open(zip, part, handler);
    if (!st) return st;
    for (;;) {
        const int r = stream.step(st);
        if (r < 0) return st;
        if (r == 0) return Status::ok();
        // The limit applies to bytes really inflated, not to the declared size. It is tested after
        // each block, so the handler may already have seen up to one block beyond it; exactly
        // max_bytes passes.
        if (stream.consumed() > max_bytes)
            return read_failure(Error::kBadInput, zip.path(), "the part " + part + " is larger than " +
                                                                  std::to_string(max_bytes >> 20) + " MB");
    }
}

}  // namespace qxe::sheet
