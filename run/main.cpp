/*
 * Passes the command line to run_tellmar and exits with the status it returns.
 */
#include "run/run_averaging.h"

int main(int argc, char** argv) { return tellmar::run_tellmar(argc, argv); }
