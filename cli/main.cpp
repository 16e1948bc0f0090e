/*
 * Hands the command line to stats_main and returns its status.
 */
#include "cli/stats_main.h"

int main(int argc, char** argv) { return tellmar::stats_main(argc, argv); }
