/* window_dump.h - a window tree as text, one line per window in creation order: depth, id,
 * name, class, label, items (choices), value (checks, radios, texts), enabled and shown flags.
 * Pages are compared with such dumps kept as data beside the tests. */
#ifndef QX_TESTS_WINDOW_DUMP_H
#define QX_TESTS_WINDOW_DUMP_H

#include <string>

class wxWindow;

std::string dump_window_tree(wxWindow *root);

/* Compares the dump of root with the file expected_path; on a difference writes the dump to
 * the test output folder as <name>.actual and returns the first differing lines. Empty when
 * they are equal. */
std::string compare_window_tree(wxWindow *root, const std::string &expected_path,
                                const std::string &name);

#endif
