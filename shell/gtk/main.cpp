/*
 * Hands the command line to runHost, whose result becomes the exit code.
 */
#include "shell/gtk/host.h"

int main(int argc, char** argv) { return tav::gtkshell::runHost(argc, argv); }
