/* host_output.h - what a qx in host mode writes on one of its streams, cut into text to show
 * and the yes/no questions it frames between "#*" and "*#". The bytes arrive in reads of any
 * size: a marker, a question or a UTF-8 character split across two reads is held back until
 * its rest arrives. */
#ifndef QX_GUI_HOST_OUTPUT_H
#define QX_GUI_HOST_OUTPUT_H

#include <string>
#include <vector>

struct host_piece {
    bool question; /* true: text is a question, without its markers */
    std::string text;
};

class host_output_reader {
public:
    /* The pieces complete after these bytes, in order. Bytes below 10 (tab, bell, NUL) are
     * dropped. */
    std::vector<host_piece> feed(const char *data, size_t size);
    /* At the end of the stream: everything held back, as text (a question without its end is
     * shown, not asked). */
    std::string finish();

private:
    std::string pending_;   /* text not yet handed out */
    bool in_question_ = false;
};

#endif
