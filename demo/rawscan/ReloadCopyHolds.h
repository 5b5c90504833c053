// The reload copies ("vs.tmp", "ir.tmp") of the raw scans that are open or being opened, each
// with the number of its holders: the same scan may be open twice, and its copy serves until
// the last holder lets it go. Holders come and go on the user-interface thread; a decode on a
// worker may ask whether a copy is held.
#pragma once

#include <string>

// One more holder of the copy at `path`.
void holdRawScanReloadCopy(const std::string& path);
// One holder fewer; the last one removes the copy from the scan folder.
void releaseRawScanReloadCopy(const std::string& path);
// Whether an open document or a running open holds the copy at `path`.
bool rawScanReloadCopyHeld(const std::string& path);
