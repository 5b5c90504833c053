// Memory kept for reuse after a document closes goes back to the system once nothing has
// needed it for a few seconds, whatever stays open, so that a demo left open does not keep the
// memory of the large pictures it showed. Work that runs on (a batch, the raw-scan commands)
// uses the kept memory within that time and keeps it. A reserve the size of the largest open
// picture stays, so that its next command writes its result into memory already in instead of
// having the kernel fault in fresh pages (for a 4000-dpi scan, most of a second).
#pragma once

class CDemoApp;
class QObject;

// Looks every second, from the event loop of `owner`'s thread, whether the kept memory has
// gone unused for kIdleMemorySeconds, and gives it back then but for a reserve for the largest
// picture an open document of `app` holds (platform/files/IdleMemory.h).
void startIdleMemoryRelease(QObject* owner, const CDemoApp& app);

inline constexpr int kIdleMemorySeconds = 4;
