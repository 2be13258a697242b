/*
 * Hands the command line to the Kiln CLI and returns its result.
 */
#include "KilnCli.h"

int main(int argc, char** argv) { return Quorvel::Kiln::Cli::Run(argc, argv); }
