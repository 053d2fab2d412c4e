/*
 * Passes the arguments and standard streams to RunProgram and returns its result as the exit
 * status.
 */
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/program.hpp"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    return game::app::RunProgram(args, {std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) != 0});
}
