/*
 * Hands the command line to ProgramMain, which never returns.
 */
#include "frontend/Project1.h"

int main(int argc, char** argv) { ProgramMain(argc, argv); }
