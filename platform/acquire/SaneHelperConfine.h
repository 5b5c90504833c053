// What the helper sane-acquire keeps from the backends it loads, as far as they still work:
// they need their devices, the network, SANE's configuration and the environment, so those
// stay; the rest of the caller's goes.
#pragma once

#include <sys/types.h>

#include <cstddef>

// Ends this process with the process that started it (`parent`, the pid it passed, else the
// present parent), and makes it the reaper of everything its backends start: a process that a
// backend starts, even in a session of its own, is killed when this process ends, whether it
// ends through saneHelperEnd, by a crash, or because its caller went. A helper left behind
// would keep the scanner for ever while its backend hangs. Call it first.
void saneHelperEndWithCaller(const char* parent);

// Drops every capability for good: the bounding set (so that no program started from here
// gains one, even as root), the ambient, permitted and effective sets, and no new privileges
// through set-user-ID programs or file capabilities (PR_SET_NO_NEW_PRIVS). A root caller's
// backend keeps root's user, and with it root's device files. False, with errno, when the
// sets cannot be emptied.
bool saneHelperDropPrivileges();

// Limits the memory of this process and what it starts, from the most one page may take
// (`frameBytes`): the page's samples, the picture made of them, and room for the program,
// SANE's libraries and the backends' threads. Where the sanitizers run (their shadow memory
// takes terabytes of address space) the page's own limit is the only one. No core files.
void saneHelperLimitMemory(std::size_t frameBytes);

// Kills everything the backends started, then ends this process with `status`, without the
// exit handlers (a backend's threads may still hold what they would run).
[[noreturn]] void saneHelperEnd(int status);
