/*
 * A value counts as a Windows path when it starts with an ASCII letter and a colon, or contains
 * any backslash. "C:nbx" and "nbx\img" give the message; "/home/u/nbx" gives an empty string.
 */
#include "scanner/WindowsPath.h"

std::string scanWindowsPathProblem(const std::string& field, const std::string& value) {
    const bool driveLetter =
        value.size() >= 2 && value[1] == ':' &&
        ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
    if (!driveLetter && value.find('\\') == std::string::npos) {
        return {};
    }
    return "ERROR: " + field + " \"" + value +
           "\" looks like a Windows path.\nPlease give a folder of this system, such as "
           "$HOME/nbx/.\n";
}
