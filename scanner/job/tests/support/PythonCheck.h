// Runs an outside check written in Python on what a test wrote.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

struct PythonCheckResult {
    int status = -1;     // the script's exit code; 0 when every check held
    std::string output;  // what it printed (stdout and stderr)
};

// Runs `script` with $SUITE_PYTHON (else /usr/bin/python3), the arguments handed over as they are.
inline PythonCheckResult runPythonCheck(const std::filesystem::path& script,
                                        const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {runprogram::python(), script.string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    PythonCheckResult result;
    result.status = runprogram::run(command, &result.output);
    if (result.status == -1)
        result.output = "cannot run " + command[0];
    return result;
}
