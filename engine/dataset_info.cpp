// QX_GetDatasetInfo: information about the open data sets of an environment.
#include "qxengn32.h"

// No environment can be opened until the environment family lands, so every code fails.
extern "C" int QX_GetDatasetInfo(int env, int code, int *inout, char *text) {
    (void)env; (void)code; (void)inout; (void)text;
    return -1;
}
