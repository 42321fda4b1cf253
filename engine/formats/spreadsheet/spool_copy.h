// The copy of a writer's temporary file (a spool of cells, a package built beside the output)
// into the output. A spool that cannot be read back fails the copy: a short copy would make a
// file that looks complete and is not.
#pragma once

#include <cstdio>
#include <string>

namespace qxe::sheet {

// Copies `spool`, from its start, to `out`. False, with the reason in `error`, when the spool's
// pending bytes cannot be flushed, it cannot be read back to its end, or `out` refuses the bytes.
bool copy_spool_file(std::FILE *spool, std::FILE *out, std::string &error);

// For tests: a function called with each spool just before it is read back, so that a test can
// make the read fail as a failing disk would. None is set in the programs.
using SpoolReadSeam = void (*)(std::FILE *spool);
void set_spool_read_seam(SpoolReadSeam seam);

}  // namespace qxe::sheet
