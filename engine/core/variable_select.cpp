#include "engine/core/variable_select.h"

#include <string_view>
#include <vector>

#include "common/text_nocase.h"

namespace qxe {

namespace {

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; }

std::vector<std::string> split_list(const std::string &text, size_t start, bool &bad) {
    std::vector<std::string> out;
    size_t i = start;
    bad = false;
    while (i < text.size()) {
        while (i < text.size() && is_separator(text[i])) ++i;
        if (i >= text.size()) break;
        std::string name;
        if (text[i] == '"') {
            size_t close = text.find('"', i + 1);
            if (close == std::string::npos) {
                bad = true;
                return out;
            }
            name = text.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            while (i < text.size() && !is_separator(text[i])) name += text[i++];
        }
        if (!name.empty()) out.push_back(name);
    }
    return out;
}

bool lower_eq(char a, char b) {
    return ascii_lower(static_cast<unsigned char>(a)) == ascii_lower(static_cast<unsigned char>(b));
}

}  // namespace

bool wildcard_match_nocase(const std::string &pattern, const std::string &name) {
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower_eq(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool match_variable_list(const Dictionary &dict, const std::string &text, size_t start, std::vector<char> &listed,
                         std::vector<std::string> &unmatched, std::string &error) {
    listed.assign(dict.vars.size(), 0);
    unmatched.clear();
    bool bad = false;
    std::vector<std::string> names = split_list(text, start, bad);
    if (bad) {
        error = "Unterminated quote in the variable list";
        return false;
    }
    for (const auto &pat : names) {
        bool any = false;
        bool all = equal_nocase(pat, "_all");
        for (size_t i = 0; i < dict.vars.size(); ++i) {
            if (all || wildcard_match_nocase(pat, dict.vars[i].name)) {
                listed[i] = 1;
                any = true;
            }
        }
        if (!any) {
            for (size_t i = 0; i < dict.vars.size(); ++i) {
                if (wildcard_match_nocase(pat, dict.vars[i].input_name)) {
                    listed[i] = 1;
                    any = true;
                }
            }
        }
        if (!any) unmatched.push_back(pat);
    }
    return true;
}

int apply_variable_selection(Dictionary &dict, const std::string &text, int mode, int flag, std::string &report) {
    (void)flag;
    report.clear();
    bool keep;
    size_t start = 0;
    if (mode == 0) {
        size_t i = 0;
        while (i < text.size() && is_separator(text[i])) ++i;
        size_t w = i;
        while (i < text.size() && !is_separator(text[i])) ++i;
        const std::string_view word = std::string_view(text).substr(w, i - w);
        if (equal_nocase(word, "keep")) keep = true;
        else if (equal_nocase(word, "drop")) keep = false;
        else {
            report = "A keep or drop list must begin with keep or drop";
            return 0;
        }
        start = i;
    } else if (mode == 1 || mode == 2) {
        keep = mode == 2;
    } else {
        report = "Invalid selection mode " + std::to_string(mode);
        return 0;
    }
    std::vector<char> listed;
    std::vector<std::string> unmatched_entries;
    if (!match_variable_list(dict, text, start, listed, unmatched_entries, report)) return 0;
    std::string unmatched;
    for (const std::string &entry : unmatched_entries) unmatched += (unmatched.empty() ? "" : ", ") + entry;

    int dropped = 0;
    size_t kept = 0;
    for (size_t i = 0; i < dict.vars.size(); ++i) {
        Variable &v = dict.vars[i];
        bool deselect = keep ? !listed[i] : listed[i] != 0;
        if (deselect && v.selected) {
            v.selected = false;
            ++dropped;
        }
        if (v.selected) ++kept;
    }
    report = std::to_string(kept) + " of " + std::to_string(dict.vars.size()) + " variables selected, " +
             std::to_string(dropped) + " dropped";
    if (!unmatched.empty()) report += "; no variable matches: " + unmatched;
    return -dropped;
}

}  // namespace qxe
