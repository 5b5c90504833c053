// Runs an outside check written in Python on what a test wrote.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

struct PythonCheckResult {
    int status = -1;     // the script's wait status; 0 when every check held
    std::string output;  // what it printed (stdout and stderr)
};

// Runs `script` with $SUITE_PYTHON (else /usr/bin/python3), each argument single-quoted.
inline PythonCheckResult runPythonCheck(const std::filesystem::path& script,
                                        const std::vector<std::string>& arguments) {
    const char* python = std::getenv("SUITE_PYTHON");
    std::string command = python != nullptr && *python != '\0' ? python : "/usr/bin/python3";
    command += " '" + script.string() + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    command += " 2>&1";
    PythonCheckResult result;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        result.output = "cannot run " + command;
        return result;
    }
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, pipe) != nullptr)
        result.output += chunk;
    result.status = ::pclose(pipe);
    return result;
}
