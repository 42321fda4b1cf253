// Keep and drop lists: which variables of a dictionary go to the output.
#pragma once

#include <string>
#include <vector>

#include "engine/core/dictionary.h"

namespace qxe {

// Applies a keep or drop list to the dictionary's selection.
//   mode 0: `text` is a whole statement, "keep <list>" or "drop <list>" (the word in any case);
//   mode 1: drop the listed variables;  mode 2: keep only the listed variables.
// The list holds names separated by blanks, tabs, line ends or commas; a name may be in double
// quotes; '*' and '?' are wildcards; `_all` stands for every variable. Names match the output
// names without regard to case, then the input names. Returns 0 or minus the number of variables
// this call deselected; a malformed list changes nothing and gives 0. `report` describes what was
// done, and names any list entry that matched nothing.
int apply_variable_selection(Dictionary &dict, const std::string &text, int mode, int flag, std::string &report);

// The variables a list names, from text[start] on, in the syntax and matching of
// apply_variable_selection: listed[i] is 1 for each variable named; `unmatched` gets the entries
// that name none. False with `error` for a malformed list (an unterminated quote).
bool match_variable_list(const Dictionary &dict, const std::string &text, size_t start, std::vector<char> &listed,
                         std::vector<std::string> &unmatched, std::string &error);

// Wildcard match of a name against a pattern with '*' and '?', without regard to ASCII case.
bool wildcard_match_nocase(const std::string &pattern, const std::string &name);

}  // namespace qxe
