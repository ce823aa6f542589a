#pragma once
// kestrelon-cli: the headless runner. runCli is the whole program, so tests drive it in-process.
// Exit status 0 on success, 1 on a failure the program reports to the user (the text goes to err),
// 2 on a usage error.

#include <ostream>
#include <string>
#include <vector>

namespace kestrelon::cli {

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace kestrelon::cli
