/* qx32w_main.cpp - the windowed program: the entry point makes the application object;
 * everything else is in the qxgui library. */
#include <cstdlib>

#include "gui/shell/v1app.h"

wxIMPLEMENT_APP_NO_MAIN(V1App);

int main(int argc, char **argv)
{
    /* The program draws nothing with OpenGL, but the toolkit's display start-up probes the GL
     * visuals, which loads the whole GL stack (with a software renderer some 45 MB of resident
     * memory, half of what the program needs). A user's own setting of the variable is kept. */
    setenv("GDK_GL", "disable", 0);
    return wxEntry(argc, argv);
}
