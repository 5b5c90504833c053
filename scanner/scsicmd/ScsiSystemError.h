// The system-error log lines of the scsicmd device layers.
#pragma once

#include <string>

// "<context>: x<errno hex> (<errno>) <message>" plus a line end unless the message has one.
std::string scsiSystemErrorLine(const std::string& context, int error);
// Writes that line to the command log.
void logSystemError(const std::string& context, int error);
