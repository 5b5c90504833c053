// What the helper may not do once it reads a file from outside: start another process or
// program, or open a connection. A decoder the file has taken over must not leave anything
// behind that runs beside the helper or outlives it: a process in a group of its own escapes
// the kill of the helper's group, and keeps the shared memory open.
#pragma once

// Installs, for every thread of this process and every one it starts, a system-call filter
// that refuses (EPERM) fork, vfork, clone without CLONE_THREAD (a decoder's own threads stay
// allowed), execve, execveat, the socket calls and io_uring (whose requests would bypass the
// filter); clone3 fails with ENOSYS, so that the C library starts threads with clone. A call
// from another architecture's system-call table ends the process. Holds for root as for any
// user. False, with errno, when the filter cannot be installed.
bool kitConfineDecodeHelper();
