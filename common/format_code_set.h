/* format_code_set.h - membership of an engine format code in the fixed set of seven output
 * formats for which the command-file writer chooses the other of its two engine options. */
#ifndef QX_COMMON_FORMAT_CODE_SET_H
#define QX_COMMON_FORMAT_CODE_SET_H

#ifdef __cplusplus
extern "C" {
#endif

/* 1 for the engine format codes QXF_STATA, QXF_SPLUS, QXF_MATLAB, QXF_STATA_PROGRAM_DATA,
 * QXF_RDATA, QXF_MATLAB7 and QXF_MPLUS (engine/qxcodes.h); 0 for every other code. */
int format_code_in_fixed_set(int engine_format_code);

#ifdef __cplusplus
}
#endif

#endif
