/* command_file.h - the command file that repeats a transfer in qx, built from a plain
 * description of that transfer (no window needed), and its writing to disk.
 *
 * Texts are UTF-8. The generation refuses, with a message naming it, any name, path or value
 * that qx could not read back as the one word it was (double quotes, ';', "//", line breaks and
 * other control characters): nothing is generated then. A password never reaches the text. */
#ifndef QX_GUI_COMMAND_FILE_H
#define QX_GUI_COMMAND_FILE_H

#include <map>
#include <string>
#include <vector>

/* One variable of the input's dictionary in dictionary order. */
struct transfer_variable {
    std::string input_name;
    std::string output_name;
    int selected = 1;
    int type_changed = 0; /* the user changed its target type */
    int target_type = 0;  /* QXT_* code */
};

/* The data-source parameters of one side of a database transfer (engine DB parameters). */
struct database_side {
    std::string connect_string;
    std::string encoding;
    std::string char_mode;
};

/* The values of the windowed program's own controls and options that the option statements
 * read (the engine's records are read from its option table). */
struct option_statement_inputs {
    int read_sas_formats_from = 0;   /* item of the SAS formats source choice */
    int sas_formats_item = 0;        /* selected item of that choice */
    int excel_var_name_row = 0;
    int stata_out_ver = 1;
    int spss_out_ver = 0;
    int shorten_names_and_labels = 0;
    std::string ar_delim_other;      /* custom reading delimiter */
    std::string aw_delim_other;      /* custom writing delimiter */
    std::string sas_formats_path;    /* macros already expanded */
    std::string sas_library_member;
    std::string ar_missing;          /* missing-value text when reading text */
    std::string aw_missing;          /* missing-value text when writing text */
    std::map<int, std::string> bound_texts; /* engine record index -> its control's text */
};

struct transfer_description {
    /* Header. */
    std::string date_text;
    std::string engine_version;
    std::string system_description;
    /* Log statement. */
    int write_log = 0;
    std::string log_file; /* macros already expanded */
    int log_mode = 0;     /* 0 prompt, 1 overwrite, 2 append */
    /* Formats: rows of gui_format_table. */
    int input_row = 0;
    int output_row = 0;
    std::string input_spec;
    std::string output_spec;
    std::string input_table;  /* member, sheet or table; empty when none */
    std::string output_table;
    database_side input_database;
    database_side output_database;
    /* Variables. */
    std::vector<transfer_variable> variables;
    int types_changed = 0;
    std::string where; /* as typed in the Where field */
    /* GUI options. */
    int opt_overwrite = 1; /* ask before overwriting */
    int opt_double = 1;
    int prog_quit = 1;
    option_statement_inputs options;
};

struct generated_program {
    std::vector<std::string> fragments; /* concatenated in order they are the file */
    std::string refusal;                /* why nothing was generated; empty on success */
    std::string text() const;
};

/* A double quote when text holds a blank or force is 1, else the empty text. */
std::string quote_if_blank(const std::string &text, int force);

/* Empty when text can stand in a command file as one word (quoted when it holds blanks);
 * otherwise the reason, naming text and what it is (what: "variable name", ...). */
std::string command_word_problem(const std::string &text, const char *what);

/* The command file of description. */
generated_program generate_command_file(const transfer_description &description);

/* The option statements alone (engine option table plus inputs), appended to fragments. */
void write_option_statements(const transfer_description &description,
                             std::vector<std::string> &fragments);

/* The option dump: a header line with version and date, then a set statement, value in upper
 * case, for every engine option read from the settings store. */
std::vector<std::string> option_dump_lines(const std::string &engine_version, const std::string &date);

/* Writes fragments to path as raw bytes (created or truncated). 0 on success; -1 with the
 * system's reason in *reason when the file cannot be created or written whole. */
int write_command_file(const std::string &path, const std::vector<std::string> &fragments,
                       std::string *reason);

#endif
