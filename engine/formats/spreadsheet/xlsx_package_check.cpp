/*
 * Reads a finished zip package from end to end and tests that each entry unpacks and closes the
 * root element it opened. xlsx_parts_whole() walks the entries in order, keeps just the first and
 * last bytes of each, and hands both pieces to ends_with_root(). The walk stops at the first bad
 * entry and names it in the message. Only these pieces and one block are held, so a large sheet
 * needs no more memory than a small one.
 */
#include "engine/formats/spreadsheet/xlsx_package_check.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qxe::sheet {

namespace {

constexpr size_t kHead = 1024, kTail = 256;

bool space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// Whether an XML part, known by its first and last bytes, ends with the end of its root element.
bool ends_with_root(const std::string &head, const std::string &tail) {
    // An empty part has no root to find here and so counts as cut.
    size_t at = 0;
    // The declaration, comments and processing instructions before the root element.
    for (;;) {
        at = head.find('<', at);
        if (at == std::string::npos || at + 1 >= head.size()) return false;
        if (head[at + 1] != '?' && head[at + 1] != '!') break;
        ++at;
    }
    size_t name_end = at + 1;
    while (name_end < head.size() && !space(head[name_end]) && head[name_end] != '>' && head[name_end] != '/') ++name_end;
    if (name_end >= head.size()) return false;
    const std::string root = head.substr(at + 1, name_end - at - 1);
    size_t end = tail.size();
    while (end > 0 && space(tail[end - 1])) --end;
    const std::string closing = "</" + root + ">";
    if (end >= closing.size() && tail.compare(end - closing.size(), closing.size(), closing) == 0) return true;
    // A root element that is empty ("<root .../>") and the whole part, shorter than the tail kept.
    const size_t start_end = head.find('>', name_end);
    // For "<a/>" the '>' is at 3 and end is 4. A tail shorter than kTail is the entire part, so
    // the comparison with head shows that nothing else follows.
    return start_end != std::string::npos && head[start_end - 1] == '/' && tail.size() < kTail &&
           end == start_end + 1 && tail.compare(0, end, head, 0, end) == 0;
}

}  // namespace

bool xlsx_parts_whole(const std::string &path, std::string &problem, uint64_t &cut_size) {
    cut_size = 0;
    unzFile zip = unzOpen64(path.c_str());
    if (zip == nullptr) {
        problem = "the package cannot be read back";
        return false;
    }
    std::vector<char> block(size_t{1} << 16);
    bool whole = true;
    for (int r = unzGoToFirstFile(zip); whole && r == UNZ_OK; r = unzGoToNextFile(zip)) {
        char name[512];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip) != UNZ_OK) {
            problem = "the package cannot be read back";
            whole = false;
            break;
        }
        std::string head, tail;
        int n;
        while ((n = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()))) > 0) {
            const size_t got = static_cast<size_t>(n);
            if (head.size() < kHead) head.append(block.data(), std::min(got, kHead - head.size()));
            // With 256 bytes kept and 100 new ones, tail grows to 356 and loses its oldest 100.
            tail.append(block.data() + (got > kTail ? got - kTail : 0), std::min(got, kTail));
            if (tail.size() > kTail) tail.erase(0, tail.size() - kTail);
        }
        // minizip reports a checksum mismatch when a fully read entry is closed, so the result of
        // closing counts too. After a read error the && skips this close, and the next line does
        // it.
        const bool read = n == 0 && unzCloseCurrentFile(zip) == UNZ_OK;
        if (n != 0) unzCloseCurrentFile(zip);
        if (!read) {
            problem = std::string("its part ") + name + " cannot be read back";
            whole = false;
        } else if (!ends_with_root(head, tail)) {
            problem = std::string("its part ") + name + " was cut short";
            cut_size = info.uncompressed_size;
            whole = false;
        }
    }
    unzClose(zip);
    return whole;
}

}  // namespace qxe::sheet
