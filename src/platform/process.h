// Outside programs, started without a shell from an argument vector.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kb {

// Runs argv[0] (searched on PATH) with the given arguments and waits. Returns its exit status,
// or nullopt when it could not be started or was killed.
std::optional<int> RunProcess(const std::vector<std::string>& argv);
// As RunProcess, capturing its standard output (at most maxBytes).
std::optional<int> RunProcessCapture(const std::vector<std::string>& argv, std::string& output,
                                     size_t maxBytes = 1 << 20);
// True when the program is found on PATH.
bool ProgramOnPath(const std::string& name);

}  // namespace kb
