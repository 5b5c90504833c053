// Hooks for tests of the worker pool.
#pragma once

// Makes the nth worker thread (counted from 1) of the next start of the workers fail to start,
// as the system does when it has no room for another thread; 0 turns it off. The workers start
// at a process's first split, and again at the first split of a forked child.
void failWorkerStartForTesting(unsigned nth) noexcept;

// Worker thread starts tried so far in this process, counted on from the parent's in a forked
// child.
unsigned workerStartsTriedForTesting() noexcept;
