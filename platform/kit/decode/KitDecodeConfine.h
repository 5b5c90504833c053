// What the helper may do once it reads a file from outside: what the kit's decoders need, and
// nothing else. A decoder the file has taken over must not leave anything behind that runs beside
// the helper or outlives it (a process, a file, shared memory), nor reach its caller (its memory,
// its signals, its limits, its priority, its terminal), nor read or change the user's files.
#pragma once

#include <string>

// Drops every capability of the calling thread (call it before the process starts threads),
// enters a Landlock domain with every right the running kernel knows handled (reading granted
// only where the decoders read: the fonts, their configuration and cache, /usr, the process's
// own mapped files and its map of its memory under /proc; the network, signals and abstract
// sockets outside the domain refused), and installs, for every thread of this process and every
// one it starts, a system-call filter that lets through the calls the decoders make
// (KitDecodeConfine.cpp lists them), their arguments checked where a call could reach outside the
// helper: files opened for reading only, clone for threads only, fcntl without signal-driven input
// or a signal owner, signals and scheduling for this process only, limits read freely but set only
// for memory, CPU time and core files, prctl without PR_SET_PDEATHSIG. Any other call fails with
// ENOSYS (clone3 among them, so that the C library starts threads with clone), a refused argument
// with EPERM, an ioctl with ENOTTY. A call from another architecture's system-call table ends the
// process. Holds for root as for any user. False, with errno, when the process has more than one
// thread already (EBUSY: the capabilities and the domain are the calling thread's alone), root
// cannot become nobody, a root of its own is made but cannot be finished, the capabilities cannot
// be dropped, a kernel that offers Landlock refuses the domain, or the filter cannot be installed;
// a kernel without Landlock leaves the filter alone, which still refuses every write to the file
// system.
//
// Root first becomes nobody. Where the kernel makes one, the helper enters a user namespace of
// its own, and where the kernel has no Landlock, a root of its own as well (KitDecodeRoot.h); its
// descriptors are bounded by kKitDecodeDescriptorBound and, in a namespace of its own, its
// threads by kitDecodeMostThreads (KitDecodeLimits.h), limits that the filter lets it neither
// raise nor change. Just before the filter, once its credentials are final (a change of user clears it),
// the parent-death signal is set to SIGKILL (the filter then refuses to change it), and a caller
// already gone (no one reads the status pipe) ends the confinement with ESRCH.
bool kitConfineDecodeHelper();

// The descriptors the helper may hold at once (its six, the fonts, the sanitizers' pipes): pipes
// and their buffers stay within a few megabytes of kernel memory.
inline constexpr unsigned kKitDecodeDescriptorBound = 64;

// What the decoder's confinement lacks on this system, in one line for the user (without a
// program's name before it); empty when nothing, or when `helper` cannot tell (it is run to try,
// KitDecodeRoot.h).
std::string kitDecodeUnconfinedWords(const std::string& helper);

// The Landlock ABI version of the running kernel, 0 where it has none (or it is turned off).
int kitLandlockAbi();
