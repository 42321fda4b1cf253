// Keep and drop lists with wildcards: which variables each pattern reaches.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/variable_select.h"

namespace {

using qxe::Dictionary;

Dictionary sample() {
    Dictionary d;
    for (const char *n : {"id", "age", "age_grp", "AGE2", "page", "wage", "name"}) {
        qxe::Variable v;
        v.input_name = n;
        v.name = n;
        d.vars.push_back(v);
    }
    return d;
}

std::string selected(const Dictionary &d) {
    std::string out;
    for (const auto &v : d.vars)
        if (v.selected) out += (out.empty() ? "" : " ") + v.name;
    return out;
}

TEST(VariableSelect, WildcardsReachEveryMatchingNameAndNoOther) {
    const struct {
        const char *statement;
        const char *kept;
    } cases[] = {
        {"keep age*", "age age_grp AGE2"},          // the prefix alone matches too
        {"keep AGE?", "AGE2"},                      // exactly one more character, any case
        {"keep *age", "age page wage"},
        {"keep *age*", "age age_grp AGE2 page wage"},
        {"keep ?age", "page wage"},
        {"drop age*", "id page wage name"},
        {"drop *", ""},
        {"keep _all", "id age age_grp AGE2 page wage name"},
        {"keep a*e", "age"},
        {"keep i* n*", "id name"},
        {"keep \"age\"", "age"},
    };
    for (const auto &c : cases) {
        Dictionary d = sample();
        std::string report;
        qxe::apply_variable_selection(d, c.statement, 0, 0, report);
        EXPECT_EQ(selected(d), c.kept) << c.statement << " (" << report << ")";
    }
}

}  // namespace
