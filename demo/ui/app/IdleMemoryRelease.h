// Memory kept for reuse after a large document closes goes back to the system once nothing
// has needed it for a few seconds, so that a demo left open with small pictures does not keep
// the memory of the large ones it showed. Work that runs on (a batch, the raw-scan commands)
// uses the kept memory within that time and keeps it, and so does an open large picture, whose
// next command writes its result into kept memory instead of having the kernel fault it in.
#pragma once

class CDemoApp;
class QObject;

// Looks every second, from the event loop of `owner`'s thread, whether the kept memory has
// gone unused for kIdleMemorySeconds while no open document of `app` holds a large picture,
// and gives it back then (platform/files/IdleMemory.h).
void startIdleMemoryRelease(QObject* owner, const CDemoApp& app);

inline constexpr int kIdleMemorySeconds = 4;
