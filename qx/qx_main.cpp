/* qx_main.cpp - the console command processor qx. */
#include "qx/startup.h"

int main(int argc, char **argv)
{
    qx_run(argc, argv);
}
