/*
 * Builds and logs one system-error line, using strerror's text for a non-zero error and a fixed
 * notice otherwise, cut to 1234 characters.
 */
#include "scanner/scsicmd/ScsiSystemError.h"

#include <cstdio>
#include <cstring>

#include "scanner/fsLog.h"

std::string scsiSystemErrorLine(const std::string& context, int error) {
    std::string message;
    // An error of 0 skips strerror and always gets the fixed notice.
    if (error != 0)
        message = std::strerror(error);
    if (message.empty())
        message = "(no more specific error message available)";
    if (message.size() > 1234)
        message.resize(1234);
    char head[64];
    std::snprintf(head, sizeof head, ": x%lX (%ld) ", static_cast<unsigned long>(error),
                  static_cast<long>(error));
    std::string line = context + head + message;
    if (line.back() != '\n')
        line += '\n';
    return line;
}

void logSystemError(const std::string& context, int error) {
    logWrite(scsiSystemErrorLine(context, error));
}
