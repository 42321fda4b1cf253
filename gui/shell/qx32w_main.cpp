/* qx32w_main.cpp - the windowed program: the toolkit's entry point makes the application
 * object; everything else is in the qxgui library. */
#include "gui/shell/v1app.h"

wxIMPLEMENT_APP(V1App);
