// HTML table output (engine code 31): the document must parse as HTML with the same texts that
// went in, whatever characters those hold. Python's html.parser checks it from outside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/day_number.h"
#include "tests/engine/formats/text/text_output_support.h"

namespace {

using namespace text_output_test;

// Parses an HTML table output and compares it with the expected JSON: doctype, meta charset,
// title, caption, header cells [text, title attribute] and body rows. Also checks that every
// element is closed in order and that there is exactly one table.
const char *const kChecker = R"PY(
import json, sys
from html.parser import HTMLParser

path, charset, expected_path = sys.argv[1:4]
text = open(path, 'rb').read().decode(charset)
expected = json.load(open(expected_path, encoding='utf-8'))

class Table(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.errors = [], []
        self.got = {'doctype': None, 'meta': None, 'title': None, 'caption': None,
                    'header': [], 'rows': [], 'tables': 0}
        self.text = None
    def handle_decl(self, decl):
        self.got['doctype'] = decl
    def handle_starttag(self, tag, attrs):
        if tag == 'meta':
            self.got['meta'] = dict(attrs).get('charset')
            return
        self.stack.append(tag)
        if tag == 'table':
            self.got['tables'] += 1
        elif tag == 'tr':
            self.row = []
        elif tag in ('td', 'th', 'title', 'caption', 'style'):
            self.text = ''
            self.title = dict(attrs).get('title')
    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            self.errors.append('</%s> closes %s' % (tag, self.stack))
            return
        self.stack.pop()
        if tag == 'th':
            self.row.append([self.text, self.title])
        elif tag == 'td':
            self.row.append(self.text)
        elif tag in ('title', 'caption'):
            self.got[tag] = self.text
        elif tag == 'tr':
            if 'thead' in self.stack:
                self.got['header'] = self.row
            else:
                self.got['rows'].append(self.row)
        if tag in ('td', 'th', 'title', 'caption', 'style'):
            self.text = None
    def handle_data(self, data):
        if self.text is not None:
            self.text += data
        elif data.strip():
            self.errors.append('text outside a cell: %r' % data)

p = Table()
p.feed(text)
p.close()
if p.stack:
    p.errors.append('left open: %s' % p.stack)
for key, want in expected.items():
    if p.got[key] != want:
        p.errors.append('%s: got %r, expected %r' % (key, p.got[key], want))
print('\n'.join(p.errors))
sys.exit(1 if p.errors else 0)
)PY";

std::string json(const std::string &s) {
    std::string r = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += static_cast<char>(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            r += buf;
        } else {
            r += static_cast<char>(c);
        }
    }
    return r + "\"";
}

// Runs the checker on an output file; an empty result means it passed.
std::string check_html(const TempDir &dir, const std::string &file, const std::string &charset,
                       const std::string &expected_json) {
    std::string script = dir.file("check.py", kChecker);
    std::string expected = dir.file("expected.json", expected_json);
    std::string output;
    int rc = run_program({"python3", script, file, charset, expected}, output);
    if (rc < 0) return "SKIP";
    return rc == 0 ? std::string() : "checker failed (" + std::to_string(rc) + "): " + output;
}

double date(int y, int m, int d) {
    double v = 0;
    EXPECT_EQ(date_from_mdy(m, d, y - 1900, &v), 0);
    return v;
}

TEST(HtmlWriterTest, EscapesEveryTextAndParsesBack) {
    Dictionary dict;
    dict.name = "people & <co>";
    dict.label = "Survey \"2020\" 'final'";
    dict.vars = {var("name", kTString, 20, 0, "Full <name> & \"nick\""), var("a&b", kTDouble, 8, 2, "it's"),
                 var("n", kTLong, 8), var("when", kTDate, 10)};
    Rows rows = {
        {Value::str("Tom & Jerry <3"), Value::num(1.5), Value::num(2.5), Value::num(date(2020, 3, 5))},
        {Value::str("\"quoted\" 'single' >"), Value::num(-0.25), Value::miss(), Value::miss(kMissingA)},
        {Value::str("two\nlines\ttab\rcr </td></table>"), Value::num(1e20), Value::num(123456789012.0),
         Value::num(date(1, 1, 1))},
        {Value::miss(), Value::miss(kMissingZ), Value::num(-7), Value::num(-1000000.0)},
        {Value::str(""), Value::num(0.1 + 0.2), Value::num(0), Value::num(date(9999, 12, 31))},
        {Value::str("caf\xC3\xA9 \xE2\x82\xAC"), Value::num(NAN), Value::num(INFINITY), Value::miss()},
    };
    TempDir dir;
    Context c;
    std::string out = dir.path("t.html");
    Status st = write_all(31, out, dict, rows, c, 4);
    ASSERT_TRUE(st) << st.message;
    std::string raw = slurp(out);
    EXPECT_EQ(raw.rfind("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n", 0), 0u) << raw;
    EXPECT_EQ(raw.find("<3"), std::string::npos);
    EXPECT_EQ(raw.find("</td></table>"), std::string::npos);
    EXPECT_TRUE(raw.find("<td class=\"n\">1.5</td>") != std::string::npos) << raw;
    // One warning: the date outside the calendar, written as its number.
    ASSERT_EQ(c.warnings.size(), 1u);
    EXPECT_NE(c.warnings[0].find("outside the calendar"), std::string::npos);

    std::string expected =
        "{\"doctype\": \"DOCTYPE html\", \"meta\": \"UTF-8\", \"tables\": 1, \"title\": " + json("people & <co>") +
        ", \"caption\": " + json("Survey \"2020\" 'final'") + ", \"header\": [[\"name\", " +
        json("Full <name> & \"nick\"") + "], [\"a&b\", \"it's\"], [\"n\", null], [\"when\", null]], \"rows\": [" +
        "[" + json("Tom & Jerry <3") + ", \"1.5\", \"3\", \"03/05/2020\"], " +
        "[" + json("\"quoted\" 'single' >") + ", \"-0.25\", \"\", \"\"], " +
        "[" + json("two\nlines\ttab\rcr </td></table>") + ", \"1e+20\", \"123456789012\", \"01/01/0001\"], " +
        "[\"\", \"\", \"-7\", \"-1000000\"], " +
        "[\"\", \"0.30000000000000004\", \"0\", \"12/31/9999\"], " +
        "[" + json("caf\xC3\xA9 \xE2\x82\xAC") + ", \"\", \"inf\", \"\"]]}";
    std::string result = check_html(dir, out, "utf-8", expected);
    if (result == "SKIP") GTEST_SKIP() << "python3 is not available";
    EXPECT_EQ(result, "") << raw;
}

TEST(HtmlWriterTest, CharactersTheOutputSetLacksBecomeReferences) {
    Dictionary dict;
    dict.name = "l\xC3\xA4nder";
    dict.vars = {var("s", kTString, 20, 0, "\xE2\x82\xAC label")};
    Rows rows = {{Value::str("\xE2\x82\xAC" "uro \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80")}, {Value::str("bad \xFF byte")}};
    TempDir dir;
    Context c;
    c.output_charset = "ISO-8859-1";
    std::string out = dir.path("l1.html");
    Status st = write_all(31, out, dict, rows, c);
    ASSERT_TRUE(st) << st.message;
    std::string raw = slurp(out);
    EXPECT_NE(raw.find("<meta charset=\"ISO-8859-1\">"), std::string::npos) << raw;
    EXPECT_NE(raw.find("<td>&#x20AC;uro \xE9t\xE9 &#x1F600;</td>"), std::string::npos) << raw;
    EXPECT_NE(raw.find("<td>bad ? byte</td>"), std::string::npos) << raw;  // no character at all: substituted
    EXPECT_EQ(c.counters.output_data, 1);
    std::string expected = "{\"meta\": \"ISO-8859-1\", \"title\": " + json("l\xC3\xA4nder") +
                           ", \"header\": [[\"s\", " + json("\xE2\x82\xAC label") + "]], \"rows\": [[" +
                           json("\xE2\x82\xAC" "uro \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80") + "], [\"bad ? byte\"]]}";
    std::string result = check_html(dir, out, "iso-8859-1", expected);
    if (result == "SKIP") GTEST_SKIP() << "python3 is not available";
    EXPECT_EQ(result, "");
}

TEST(HtmlWriterTest, RefusesSetsWithoutAscii) {
    Dictionary dict;
    dict.vars = {var("s", kTString, 20)};
    TempDir dir;
    Context c;
    c.output_charset = "UTF-16LE";
    Status st = write_all(31, dir.path("u.html"), dict, {}, c);
    EXPECT_FALSE(st);
    EXPECT_NE(st.message.find("choose a character set that contains ASCII"), std::string::npos) << st.message;
    EXPECT_EQ(find_format(QXF_HTML)->open_reader, nullptr);  // write only
}

}  // namespace
