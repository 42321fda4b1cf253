// SAS value labels. A SAS data set holds no value labels: a variable names a format, and the
// formats live in a catalogue beside it. Reading links the formats of a catalogue to the
// variables that name them; writing produces a PROC FORMAT program that builds the formats and
// attaches them to the variables of the data set written.
#pragma once

#include <string>
#include <vector>

#include "engine/core/driver.h"

namespace qxe::sas {

// True for the first bytes of a SAS catalogue (.sas7bcat).
bool looks_like_sas7bcat(const unsigned char *head, size_t n);

// The path macros of a file name (engine/core/path_macros.h) expanded. False, with the macro
// named in `error`, when a macro it uses has no file to come from.
bool expand_file_macros(const std::string &text, const std::string &input, const std::string &output,
                        std::string &out, std::string &error);

// The value labels of a catalogue, one set per format, named as SAS names the format ('$' first
// for a character format). `encoding` is the character set of a catalogue that declares none.
Status read_catalogue(const std::string &path, const std::string &encoding, std::vector<LabelSet> &sets);

// The value labels of a data set of formats (PROC FORMAT's CNTLOUT=: FMTNAME, START, END, LABEL,
// TYPE, HLO), one set per format. A range keeps its label on its first value; ranges and the
// LOW, HIGH and OTHER entries that cannot be kept are counted in `ranges`.
Status read_formats_data_set(const std::string &path, const std::string &encoding, std::vector<LabelSet> &sets,
                             int &ranges);

// The value labels of a data set of formats that is a member of a SAS transport library: the
// member named (as spelled or in another case), or without a name SAS_FMTS or the library's only
// member; `used_member` gets the one read. `charset` is the character set of the library's text.
Status read_formats_transport(const std::string &path, const std::string &member, const std::string &charset,
                              std::vector<LabelSet> &sets, int &ranges, std::string &used_member);

// Links the value labels of the formats file the settings name (when they ask for one: a
// catalogue, a data set of formats, or one in a transport library) to the variables of dict whose formats it holds. A missing file asks the user (question kind 2)
// unless the settings say to go on; a file that cannot be used fails unless they say to go on.
Status attach_formats_file(Dictionary &dict, const std::string &input_path, DriverContext &ctx);

// Writes a PROC FORMAT program for the label sets of the variables written: a VALUE statement per
// set used, then the FORMAT statements that attach them to `member` in the folder of the data set
// at `data_path`. names[i] is the SAS name written for dict.vars[i].
std::string proc_format_program(const Dictionary &dict, const std::vector<std::string> &names,
                                 const std::string &data_path);

}  // namespace qxe::sas
