#pragma once
// The program entry: one instance per program file, the kept command line,
// the application object with its exception guard, the main window and the
// event loop.
#include "mainwindow/RestartInstance.h"

// Runs the program; 1 when another instance of the same program file runs,
// else 0.
int VeskMain(int argc, char** argv);
