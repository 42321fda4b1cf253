/* combine.cpp - the combine statement: several files of one format appended into one output. */
#include "qx/transfers/combine.h"
#include "qx/transfers/path_parts.h"


#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "qx/language/messages.h"
#include "qx/transfers/pending_settings.h"
#include "qx/program/engine_message.h"
#include "engine/qxengn32.h"
#include "qx/transfers/transfer.h"
#include "common/text_nocase.h"

namespace {

/* One variable of the output, as the reference file defines it. */
struct output_variable {
    std::string name;
    int type;
    int width;
};


/* The engine's message, when it has one, as a plain line after the error that names the file. */
void report_engine_message(int env)
{
    const char *text = engine_message(env);
    if (text[0] != '\0')
        qx_message("%s", text, 0);
}

/* Everything one combine statement works with. */
struct combine_run {
    const file_list *list;
    std::string folder;
    const char *output_file;
    int input_code;
    int output_code;
    bool filename_column;
    bool has_drop_keep;
    std::string drop_keep;
    int in = -1;
    int out = -1;
    std::vector<output_variable> variables; /* the output's variables, the Filename column aside */
    std::vector<int32_t> reference_map;     /* the reference file's own column map */
    std::vector<int32_t> variable_map;      /* the map of the file being read */
    long written = 0;
};

/* The reference file's selection: the drop/keep text or all variables. nv is updated to the
 * count after the drop/keep. false after an error message. */
bool select_reference_variables(combine_run &run, int &nv)
{
    if (!run.has_drop_keep) {
        QX_SelectAllVars(run.in);
        return true;
    }
    int r = QX_DoVarSelect(run.in, run.drop_keep.c_str(), 0, 1);
    if (r == 0 && run.drop_keep.find('_') == std::string::npos) {
        qx_message("Bad drop/keep: %s", engine_message(run.in), QX_MSG_ERROR);
        release_pending_text(&drop_keep_text);
        return false;
    }
    if (nv + r <= 0) {
        qx_message("Error: All variables were dropped", nullptr, QX_MSG_ERROR);
        release_pending_text(&drop_keep_text);
        return false;
    }
    const char *report = engine_message(run.in);
    if (report[0] != '\0')
        qx_message("%s", report, 0);
    nv += r;
    return true;
}

/* Pass 0: the output dictionary from the selected variables of the reference file (count
 * positions read, nv of them selected), and the reference file's own column map. */
bool build_output_dictionary(combine_run &run, int count, int nv)
{
    const int total = run.filename_column ? nv + 1 : nv;
    if (QX_InitUserDict(run.out, total) != 0) {
        qx_message("%s", engine_message(run.out), QX_MSG_ERROR);
        return false;
    }
    try {
        run.variables.clear();
        run.variables.reserve(static_cast<size_t>(nv));
        run.reference_map.assign(static_cast<size_t>(nv), 0);
        run.variable_map.assign(static_cast<size_t>(nv), 0);
        for (int position = 0; position < count && static_cast<int>(run.variables.size()) < nv;
             ++position) {
            if (QX_GetVarSelect(run.in, position) != 1)
                continue;
            const char *name = QX_GetVarName(run.in, position);
            output_variable variable{name != nullptr ? name : "", 0, 0};
            variable.type = QX_GetVarType(run.in, position);
            variable.width = QX_GetVarPrintWidth(run.in, position);
            const int index = static_cast<int>(run.variables.size());
            QX_AddUserVar(run.out, index, variable.name.c_str(), variable.type, variable.width,
                          QX_GetVarNDec(run.in, position));
            run.reference_map[static_cast<size_t>(index)] = position + 1;
            run.variables.push_back(std::move(variable));
        }
    } catch (const std::bad_alloc &) {
        qx_message("error allocating memory", nullptr, QX_MSG_ERROR);
        return false;
    }
    /* The engine reported fewer selected variables than its count: those left over stay
     * unmatched (always missing) rather than shifting any column. */
    while (static_cast<int>(run.variables.size()) < nv)
        run.variables.push_back(output_variable{"", 0, 0});
    if (run.filename_column) {
        int width = longest_base_name(run.list);
        QX_AddUserVar(run.out, nv, "Filename", QXV_STRING, width > 0 ? width : 1, 0);
    }
    return true;
}

/* A later file: each output variable is taken from the file's variable of the same name
 * (without regard to case) and the same type. */
void map_later_file(combine_run &run, int nv)
{
    std::fill(run.variable_map.begin(), run.variable_map.end(), 0);
    for (int v = 0; v < nv; ++v) {
        /* The engine's text lives only until its next call: keep a copy. */
        const char *engine_name = QX_GetVarName(run.in, v);
        if (engine_name == nullptr)
            continue;
        const std::string name = engine_name;
        const int type = QX_GetVarType(run.in, v);
        for (size_t d = 0; d < run.variables.size(); ++d) {
            if (text_equal_nocase(name.c_str(), run.variables[d].name.c_str()) &&
                same_var_type(type, run.variables[d].type)) {
                run.variable_map[d] = v + 1;
                QX_SetVarSelect(run.in, v, 1);
            }
        }
    }
}

/* The records of the open input, each built on the output dictionary through the file's own
 * map; pass 0 feeds the optimiser, pass 1 writes. false after a read error. */
bool copy_records(combine_run &run, int pass, const std::string &file_name, long &read)
{
    const int filename_index = static_cast<int>(run.variables.size());
    QX_InitReadOnly(run.in);
    for (;;) {
        int r = QX_ReadRecord(run.in);
        if (r == QXR_END)
            break;
        if (r < QXR_END) {
            qx_message("Error Reading: %s", engine_message(run.in), QX_MSG_ERROR);
            return false;
        }
        ++read;
        if (pass == 1)
            ++run.written;
        for (size_t d = 0; d < run.variables.size(); ++d) {
            const int out_var = static_cast<int>(d);
            const int32_t source = run.variable_map[d];
            if (source == 0) {
                QX_SetVarMissing(run.out, out_var);
                continue;
            }
            const void *value = nullptr;
            int type = 0;
            int code = QX_GetVarData(run.in, source - 1, &value, &type);
            /* A value the engine cannot give or take leaves the cell missing, never the
             * value of an earlier record. */
            if (code == QXM_PRESENT) {
                if (value == nullptr || QX_SetVarData(run.out, out_var, value) != 0)
                    QX_SetVarMissing(run.out, out_var);
            } else if (code > QXM_PRESENT) {
                if (QX_SetVarMissingExt(run.out, out_var, code) != 0)
                    QX_SetVarMissing(run.out, out_var);
            } else {
                QX_SetVarMissing(run.out, out_var);
            }
        }
        if (run.filename_column)
            QX_SetVarData(run.out, filename_index, file_name.c_str());
        if (pass == 1)
            QX_WriteRecord(run.out);
        else
            QX_OptimizeRecord(run.out);
    }
    return true;
}

/* The input file path opened and its dictionary read: the count of its variables (its
 * positions), or 0 after the error messages. */
int open_combined_input(combine_run &run, const std::string &path)
{
    prepare_input(run.in);
    if (QX_OpenInputFile(run.in, run.input_code, path.c_str()) < 0) {
        qx_message("Cannot open input file %s", path.c_str(), QX_MSG_ERROR);
        report_engine_message(run.in);
        return 0;
    }
    select_input_part(run.in, 1);
    const int count = QX_ReadDict(run.in);
    if (count < 1) {
        std::string text = "File " + path + " - " + engine_message(run.in);
        qx_message("%s", text.c_str(), QX_MSG_ERROR);
        return 0;
    }
    QX_InitReadOnly(run.in);
    return count;
}

/* The first file of a pass: its selection defines the output (pass 0 builds the dictionary),
 * and the output is opened for the pass: the optimiser in pass 0, the file in pass 1. nv is
 * the count of selected variables, updated by the drop/keep. false after an error message. */
bool start_output(combine_run &run, int pass, int count, int &nv)
{
    if (!select_reference_variables(run, nv))
        return false;
    if (pass == 0 && !build_output_dictionary(run, count, nv))
        return false;
    /* The reference file is read through its own map in both passes. */
    run.variable_map = run.reference_map;
    prepare_output(run.out);
    if (pass == 1) {
        if (QX_OpenOutFile(run.out, run.output_code, run.output_file) < 0) {
            qx_message("Error opening output file: %s", run.output_file, QX_MSG_ERROR);
            report_engine_message(run.out);
            return false;
        }
        /* The data frame can be named only once the output is open. */
        set_rdata_frame_name(run.out);
    } else {
        QX_OptimizeInitEx(run.out, run.output_code, QXZ_USE_DOUBLES);
    }
    QX_SelectAllVars(run.in);
    return true;
}

/* The end of a pass: the optimiser closed, or the output committed with the count written.
 * false after an error message. */
bool finish_pass(combine_run &run, int pass)
{
    if (pass == 0) {
        QX_OptimizeClose(run.out);
        return true;
    }
    std::string line = std::to_string(run.written) + " records written to " + run.output_file;
    qx_message("%s", line.c_str(), 0);
    if (QX_CloseFiles(run.out) != 0) {
        /* The engine committed nothing: the output is not there. */
        qx_message("Error Writing: %s", engine_message(run.out), QX_MSG_ERROR);
        return false;
    }
    return true;
}

/* One pass over every file of the list. false after an error message. */
bool run_pass(combine_run &run, int pass)
{
    qx_message(pass == 0 ? "Optimizing..." : "Writing...", nullptr, 0);
    for (int i = 0; i < run.list->count; ++i) {
        const char *entry_name = file_entry_name(run.list->entries[i]);
        const std::string path = run.folder + entry_name;
        const int count = open_combined_input(run, path);
        if (count < 1)
            return false;
        int nv = count;
        if (i == 0) {
            if (!start_output(run, pass, count, nv))
                return false;
        } else {
            map_later_file(run, nv);
        }
        long read = 0;
        if (!copy_records(run, pass, base_name_of(entry_name), read))
            return false;
        QX_CloseFiles(run.in);
        std::string line = std::to_string(nv) + " variables and " + std::to_string(read) +
                           " records read from " + path + "\n";
        qx_message("%s", line.c_str(), 0);
    }
    return finish_pass(run, pass);
}

} // namespace

int same_var_type(int a, int b)
{
    return a == b ? 1 : 0;
}

int longest_base_name(const file_list *list)
{
    if (list == nullptr)
        return 0;
    size_t longest = 0;
    for (int i = 0; i < list->count; ++i) {
        size_t n = base_name_of(file_entry_name(list->entries[i])).size();
        if (n > longest)
            longest = n;
    }
    return static_cast<int>(longest);
}

int move_reference_first(file_list *list, const char *name)
{
    if (list == nullptr || name == nullptr)
        return -1;
    const std::string wanted = base_name_of(name);
    for (int i = 0; i < list->count; ++i) {
        if (!text_equal_nocase(base_name_of(file_entry_name(list->entries[i])).c_str(), wanted.c_str()))
            continue;
        if (i > 0) {
            file_entry *first = list->entries[0];
            list->entries[0] = list->entries[i];
            list->entries[i] = first;
        }
        return i;
    }
    return -1;
}

void combine_command(const char *input_spec, const char *output_file, const char *reference_file,
                     int input_code, int output_code, int add_filename_column,
                     const char *drop_keep)
{
    if (input_spec == nullptr)
        input_spec = "";
    if (output_file == nullptr)
        output_file = "";

    file_list *list = list_files(input_spec, nullptr, 1);
    if (list == nullptr || list->count == 0) {
        qx_message("No input files found: %s", input_spec, QX_MSG_ERROR);
        free_file_list(list);
        return;
    }
    if (reference_file != nullptr && reference_file[0] != '\0' &&
        move_reference_first(list, reference_file) < 0) {
        qx_message("Cannot find reference file: %s", reference_file, QX_MSG_ERROR);
        free_file_list(list);
        return;
    }

    combine_run run;
    run.list = list;
    run.folder = folder_of(input_spec);
    run.output_file = output_file;
    run.input_code = input_code;
    run.output_code = output_code;
    run.filename_column = add_filename_column != 0;
    /* A private copy: a rejected text is released from the store while it is still in use. */
    run.has_drop_keep = drop_keep != nullptr;
    if (run.has_drop_keep)
        run.drop_keep = drop_keep;

    run.in = QX_OpenEnvironmentEx(2);
    run.out = QX_OpenEnvironmentEx(2);
    if (run.in < 0 || run.out < 0)
        qx_message("Error obtaining environment handle", nullptr, QX_MSG_ERROR);
    else if (run_pass(run, 0))
        run_pass(run, 1);

    for (int env : {run.in, run.out}) {
        if (env >= 0) {
            QX_CloseFiles(env);
            QX_CloseEnvironment(env);
        }
    }
    free_file_list(list);
}
