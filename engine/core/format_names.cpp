/*
 * Turns a numeric format code into a readable name through one switch, with no state and no lookup
 * elsewhere. The result is a new string owned by the caller. A code without a case gives an empty
 * string rather than an error, so a caller that puts the name into a message has to test for empty
 * first.
 */
#include "engine/core/format_names.h"

namespace qxe {

std::string format_display_name(int code) {
    switch (code) {
    case 0: return "1-2-3";
    case 6: return "dBASE";
    case 7: return "Excel";
    case 8: return "FoxPro";
    case 9: return "Gauss";
    case 10: return "Paradox";
    case 11: return "Quattro Pro";
    case 12: return "SAS Transport File (XPORT engine)";
    case 13: return "SPSS Portable File";
    case 14: return "Stata";
    case 16: return "Systat";
    case 17: return "S-Plus";
    case 18: return "ASCII/Text File - Delimited";
    case 19: return "Fixed Format ASCII File";
    case 20: return "SAS Data File (Version 6)";
    case 21: return "SigmaPlot File";
    case 22: return "SPSS Data File";
    case 23: return "Access";
    case 24: return "ODBC Data Source";
    case 25: return "Sybase SQL Server";
    case 26: return "Oracle";
    case 27: return "Informix";
    case 28: return "Microsoft SQL Server";
    case 29: return "Matlab Matrix";
    case 30: return "Statistica Version 5/6";
    case 31: return "HTML Table";
    case 32: return "Epi Info";
    case 33: return "LIMDEP/NLOGIT";
    case 34: return "Mineset";
    case 35: return "JMP";
    case 36: return "OSIRIS";
    case 37: return "Minitab";
    case 38: return "SAS Data File - Versions 7-9";
    case 39: return "SPSS Program + ASCII Data";
    case 40: return "SAS Program & Data File";
    case 41: return "Stata Program & Data File";
    // Codes 42, 43 and 45 return the same texts as 26, 28 and 25, so a name cannot be turned back
    // into its code; keep the number wherever the two must be told apart.
    case 42: return "Oracle";
    case 43: return "Microsoft SQL Server";
    case 44: return "DB2";
    case 45: return "Sybase SQL Server";
    case 46: return "ASCII/Text File - Fixed Format (QX Schema)";
    case 47: return "ASCII/Text File - Fixed Format (All Schemas)";
    // Same text as code 7.
    case 48: return "Excel";
    case 49: return "SAS Transport file (CPORT)";
    case 51: return "RData Workspace file";
    case 52: return "SAS PC/DOS 6.04";
    case 53: return "ASCII/Text File - Fixed Format (QX Schema data)";
    case 54: return "Excel 2007";
    case 55: return "ASCII/Text File - Delimited (QX Schema)";
    case 56: return "Matlab - 7 dataset";
    case 57: return "Triple S";
    case 58: return "Access 2007";
    case 59: return "XML Document";
    case 60: return "JMP Version 6+";
    case 61: return "Statistica Version 7+";
    case 62: return "SAS Data File - Version Nine";
    case 63: return "RATS";
    case 64: return "Mplus";
    case 65: return "Open Document SS";
    case 66: return "DDI XML + Delimited Data";
    case 67: return "gretl";
    case 68: return "GenStat Book";
    case 69: return "GenStat 15 Book compressed";
    case 70: return "EViews v6-8";
    case 71: return "EViews v6";
    // Reached by the gaps in the numbering, 1 to 5, 15 and 50, as well as by negative codes and
    // those above 71. A new code needs its own case above, or it ends up here without a name.
    default: return "";
    }
}

}  // namespace qxe
