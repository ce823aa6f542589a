/*
 * Installs the stop signals before any command runs, then hands runCli the arguments without the
 * program name.
 */
#include "cli/Cli.h"
#include "cli/StopSignals.h"

#include <iostream>

int main(int argc, char** argv)
{
    kestrelon::cli::installStopSignals();
    std::vector<std::string> args(argv + 1, argv + argc);
    return kestrelon::cli::runCli(args, std::cout, std::cerr);
}
