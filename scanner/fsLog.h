// The command log: a plain-text file that every scanner module appends its trace lines to.
// Each line is written by its own open-append-close, so the file is complete after each line.
#pragma once

#include <string>

// While one lives, this thread's log lines are dropped (lines that go to the null device).
class LogMute {
  public:
    LogMute();
    ~LogMute();
    LogMute(const LogMute&) = delete;
    LogMute& operator=(const LogMute&) = delete;
};

// Enables logging, remembers the file's absolute path and creates or truncates the file.
void logOpen(const std::string& path);
// Disables logging; later writes are dropped until the next logOpen.
void logDisable();
// True while logging is enabled.
bool logEnabled();
// True when a line written now would reach the file: logging enabled and this thread not
// muted. Callers test it before building a costly line (dumps, traces), so a disabled log
// costs one flag test.
bool logWanted();
// Absolute path given to the last logOpen (empty before the first).
std::string logPath();

// Appends text unchanged (never used as a format) when logging is enabled.
void logWrite(const std::string& text);
// Appends a caller's formatted buffer; the same as logWrite.
void logWriteBuffer(const std::string& buffer);
// Appends printf-formatted text when logging is enabled.
void logPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Starts `viewer` as a separate process with the log path as its one argument, without a
// shell and without waiting for it. Returns 0, or the errno that kept it from starting.
int logView(const std::string& viewer);

// Writes the result line of a scanner command named `name` that returned `result`.
void fsLogResult(const std::string& name, int result);
// The result line text that fsLogResult writes (exposed for callers that format it).
std::string fsResultLine(const std::string& name, long result);
