/* copy_switches.h - the switches of the copy statement: the words after its files that begin
 * with '-' or '/'.
 *
 * Each word holds letters in any case (only 'Q' is upper case alone), several in one word
 * ("-yo"), some taking the rest of the word as their text ("-t<Sheet 1", quoted when it holds
 * blanks). One row of the table in copy_switches.cpp per letter:
 *
 *   Q        quiet level 2, quiet_given, overwrite                 (rest of the word ignored)
 *   o[q]     optimise target types; qualifier f no doubles, d doubles, c QXZ_DROP_CONSTANTS
 *            in optimizer_flags, '-' no optimisation, "-x" open the output only
 *   y        overwrite_without_asking          e       echo the following words
 *   q        quiet level 1, quiet_given        s       quiet level 0, pause_at_end
 *   p        QXTS_DROP_KEEP_LIFETIME := 1      ws      skip_failed_files
 *   w        output to "stdout", stdout_mode   m       no_timing
 *   v[TEXT]  quiet level 0, or TEXT to QXOR_OUT_VERSION (set_out_version_text)
 *   x/ex F   run the options file F; when it cannot be opened qx ends with exit code -1
 *   r R      cell_range          f[+]F   reference_file (+: add_filename_column)
 *   c WORD   sas, spss, stata, all (program_code_mask); path, nopath, comment (engine options)
 *   t N, t<N, t>N   both tables, the input table, the output table
 *   l F      log to F (replaced)
 *   a[N], bX, zX   compare: offset or list limit, tolerance, error limit
 *
 * An unknown letter is reported on standard error ("Invalid Switch %c") and ends the reading
 * of the statement's switches; a bad number is reported and the later words are still read.
 * Either fails the statement (the parser says so), as a switch text longer than 259
 * characters does.
 */
#ifndef QX_COPY_SWITCHES_H
#define QX_COPY_SWITCHES_H

/* What a switch letter's reader did: the word goes on with its next letter, or it is read to
 * its end, or the letter is unknown (the statement's switches end there and it fails), or a
 * text was refused (the statement fails). */
enum switch_step { NEXT_LETTER, WORD_READ, SWITCH_INVALID, SWITCH_REFUSED };

/* Reads words[first] to words[count - 1]: each that begins with '-' or '/' holds switches;
 * after an 'e' every word is echoed to standard output. WORD_READ when every word was read,
 * SWITCH_INVALID when an unknown letter ended the reading, SWITCH_REFUSED when a switch text
 * was refused (reported). */
switch_step read_switch_words(char **words, int first, int count);

/* The errors that the statements of options files (-x, -ex) reported while a statement was
 * parsed: theirs, not the statement's. The parser sets it to 0 before the switches. */
extern int options_file_errors;

#endif
