/* option_page_list.h - the pages of the Options tab's tree, in the order of the tree: title,
 * identifier, window name, help topic and the main window's member function that builds the
 * page's controls. */
#ifndef QX_GUI_OPTION_PAGE_LIST_H
#define QX_GUI_OPTION_PAGE_LIST_H

class Dravonel10;
class wxPanel;

#define OPTION_PAGE_COUNT 23

struct option_page_entry {
    const char *title;
    int id;
    const char *window_name;
    int help_topic;
    bool validate_recursively;
    void (Dravonel10::*build)(wxPanel *page);
};

extern const option_page_entry option_page_list[OPTION_PAGE_COUNT];

#endif
