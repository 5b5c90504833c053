// What the helper may not do once it reads a file from outside: start another process or
// program, open a connection, or reach into another process. A decoder the file has taken over
// must not leave anything behind that runs beside the helper or outlives it (a process in a
// group of its own escapes the kill of the helper's group, and keeps the shared memory open),
// nor write into its caller's memory or signal it.
#pragma once

// Drops every capability of the calling thread (call it before the process starts threads), enters
// a Landlock domain of its own where the kernel has Landlock, and installs, for every thread of
// this process and every one it starts, a system-call filter that refuses (EPERM) fork, vfork,
// clone without CLONE_THREAD (a decoder's own threads stay allowed), execve, execveat, the socket
// calls, io_uring (whose requests would bypass the filter), setpgid and setsid, ptrace, the calls
// that read or write another process's memory or take its descriptors, and signals to any process
// but this one (kill to the group it leads as well); clone3 fails with ENOSYS, so that the C
// library starts threads with clone. A call from another architecture's system-call table ends the
// process. Holds for root as for any user. False, with errno, when the capabilities cannot be
// dropped or the filter cannot be installed.
bool kitConfineDecodeHelper();
