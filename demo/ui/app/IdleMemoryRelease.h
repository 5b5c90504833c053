// Memory kept for reuse after a large document closes goes back to the system once nothing
// has needed it for a few seconds, so that a demo left open with small pictures does not keep
// the memory of the large ones it showed. Work that runs on (a batch, the raw-scan commands)
// uses the kept memory within that time and keeps it.
#pragma once

class QObject;

// Looks every second, from the event loop of `owner`'s thread, whether the kept memory has
// gone unused for kIdleMemorySeconds, and gives it back then (platform/files/IdleMemory.h).
void startIdleMemoryRelease(QObject* owner);

inline constexpr int kIdleMemorySeconds = 4;
