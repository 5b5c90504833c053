// While a decode helper runs, its caller is not dumpable: no process of the same user that lacks
// CAP_SYS_PTRACE can read or write its memory (/proc/PID/mem), its environment or its
// descriptors, nor trace it, whether or not the kernel offers Landlock. Held around each run of a
// helper; helpers that run at once are counted, and the last one to end gives the process back
// the dumpable state it had before the first (so that it leaves a core file where it would have).
#pragma once

class KitUnreadableWhileDecoding {
  public:
    KitUnreadableWhileDecoding();
    ~KitUnreadableWhileDecoding();
    KitUnreadableWhileDecoding(const KitUnreadableWhileDecoding&) = delete;
    KitUnreadableWhileDecoding& operator=(const KitUnreadableWhileDecoding&) = delete;
};
