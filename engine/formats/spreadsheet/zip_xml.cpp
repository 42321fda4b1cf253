// Zip packages and their XML parts, streamed (minizip and expat).
#include "engine/formats/spreadsheet/zip_xml.h"

#include <expat.h>
#include <minizip/unzip.h>

#include <cstring>

#include "engine/formats/spreadsheet/spreadsheet_internal.h"

namespace qxe::sheet {

namespace {
constexpr size_t kBlock = size_t{256} << 10;
}

const char *attr(const char **attrs, const char *name) {
    for (size_t i = 0; attrs != nullptr && attrs[i] != nullptr; i += 2)
        if (std::strcmp(local_name(attrs[i]), name) == 0) return attrs[i + 1];
    return nullptr;
}

const char *local_name(const char *name) {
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
    return zip_ != nullptr && unzLocateFile(static_cast<unzFile>(zip_), part.c_str(), 2) == UNZ_OK;
}

uint64_t ZipPackage::declared_size(const std::string &part) const {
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
    part_open_ = true;
    return Status::ok();
}

long ZipPackage::read(char *dst, size_t cap, Status &st) {
    if (!part_open_) return 0;
    const int n = unzReadCurrentFile(static_cast<unzFile>(zip_), dst, static_cast<unsigned>(cap));
    if (n < 0) {
        st = read_failure(Error::kBadInput, path_, "the part " + part_ + " is damaged (zip error " +
                                                       std::to_string(n) + ")");
        return kReadFailed;
    }
    if (n == 0) {
        part_open_ = false;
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

// ---- Streamed XML ---------------------------------------------------------------------------

XmlStream::~XmlStream() { close(); }

void XmlStream::close() {
    if (parser_ != nullptr) XML_ParserFree(parser_);
    parser_ = nullptr;
    if (zip_ != nullptr) zip_->close_part();
    zip_ = nullptr;
}

Status XmlStream::failure(const std::string &what) const {
    return read_failure(Error::kBadInput, zip_->path(), FilePosition::line(XML_GetCurrentLineNumber(parser_)),
                        "the part " + part_ + " " + what);
}

void XmlStream::on_start(void *self, const char *name, const char **attrs) {
    auto *s = static_cast<XmlStream *>(self);
    if (++s->depth_ > kMaxXmlDepth) {
        s->handler_->fault = s->failure("nests its elements too deeply");
        XML_StopParser(s->parser_, XML_FALSE);
        return;
    }
    s->handler_->start(name, attrs);
    if (!s->handler_->fault) XML_StopParser(s->parser_, XML_FALSE);
}

void XmlStream::on_end(void *self, const char *name) {
    auto *s = static_cast<XmlStream *>(self);
    --s->depth_;
    s->handler_->end(name);
    if (!s->handler_->fault) XML_StopParser(s->parser_, XML_FALSE);
}

void XmlStream::on_text(void *self, const char *text, int len) {
    auto *s = static_cast<XmlStream *>(self);
    s->handler_->text(text, len);
    if (!s->handler_->fault) XML_StopParser(s->parser_, XML_FALSE);
}

void XmlStream::on_doctype(void *self, const char *, const char *, const char *, int) {
    auto *s = static_cast<XmlStream *>(self);
    s->handler_->fault = s->failure("declares a document type, which workbook parts never do");
    XML_StopParser(s->parser_, XML_FALSE);
}

Status XmlStream::open(ZipPackage &zip, const std::string &part, XmlHandler &handler) {
    close();
    zip_ = &zip;
    handler_ = &handler;
    part_ = part;
    consumed_ = 0;
    depth_ = 0;
    done_ = false;
    handler.fault = Status::ok();
    Status st = zip.open_part(part);
    if (!st) return st;
    parser_ = XML_ParserCreate("UTF-8");
    if (parser_ == nullptr) return Status::error(Error::kOutOfMemory);
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, &XmlStream::on_start, &XmlStream::on_end);
    XML_SetCharacterDataHandler(parser_, &XmlStream::on_text);
    XML_SetStartDoctypeDeclHandler(parser_, &XmlStream::on_doctype);
    buffer_.resize(kBlock);
    return Status::ok();
}

int XmlStream::step(Status &st) {
    if (done_) return 0;
    const long n = zip_->read(buffer_.data(), buffer_.size(), st);
    if (n < 0) return kReadFailed;
    consumed_ += static_cast<uint64_t>(n);
    const XML_Status r = XML_Parse(parser_, buffer_.data(), static_cast<int>(n), n == 0 ? XML_TRUE : XML_FALSE);
    if (r == XML_STATUS_ERROR) {
        if (handler_->fault.code == Error::kNone && XML_GetErrorCode(parser_) != XML_ERROR_ABORTED)
            st = failure(std::string("is not well-formed XML: ") + XML_ErrorString(XML_GetErrorCode(parser_)));
        else
            st = handler_->fault.code != Error::kNone ? handler_->fault : failure("could not be read");
        return kReadFailed;
    }
    if (handler_->fault.code != Error::kNone) {
        st = handler_->fault;
        return kReadFailed;
    }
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
        if (stream.consumed() > max_bytes)
            return read_failure(Error::kBadInput, zip.path(), "the part " + part + " is larger than " +
                                                                  std::to_string(max_bytes >> 20) + " MB");
    }
}

}  // namespace qxe::sheet
