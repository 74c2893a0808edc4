/*
 * Program entry point: hands the arguments to VeskMain and returns its result.
 */
#include "mainwindow/ProgramEntry.h"

int main(int argc, char** argv) { return VeskMain(argc, argv); }
