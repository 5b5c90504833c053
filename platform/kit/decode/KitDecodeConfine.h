// What the helper may do once it reads a file from outside: what the kit's decoders need, and
// nothing else. A decoder the file has taken over must not leave anything behind that runs beside
// the helper or outlives it (a process, a file, shared memory), nor reach its caller (its memory,
// its signals, its limits, its priority, its terminal), nor read or change the user's files.
#pragma once

// Drops every capability of the calling thread (call it before the process starts threads),
// enters a Landlock domain with every right the running kernel knows handled (reading granted
// only where the decoders read: the fonts, their configuration and cache, /usr, the process's
// own mapped files and /proc entries; the network, signals and abstract sockets outside the
// domain refused), and installs, for every thread of this process and every one it starts, a
// system-call filter that lets through the calls the decoders make (KitDecodeConfine.cpp lists
// them), their arguments checked where a call could reach outside the helper: files opened for
// reading only, clone for threads only, fcntl without signal-driven input or a signal owner,
// signals, limits and scheduling for this process only. Any other call fails with ENOSYS (clone3
// among them, so that the C library starts threads with clone), a refused argument with EPERM, an
// ioctl with ENOTTY. A call from another architecture's system-call table ends the process. Holds
// for root as for any user. False, with errno, when the process has more than one thread
// already (EBUSY: the capabilities and the domain are the calling thread's alone), the
// capabilities cannot be dropped, a kernel that offers Landlock refuses the domain, or the
// filter cannot be installed; a kernel without Landlock leaves the filter alone, which still
// refuses every write to the file system.
bool kitConfineDecodeHelper();

// The Landlock ABI version of the running kernel, 0 where it has none (or it is turned off).
int kitLandlockAbi();
