/* qx_main.cpp - the console command processor qx. */
#include "qx/program/startup.h"

int main(int argc, char **argv)
{
    qx_run(argc, argv);
}
