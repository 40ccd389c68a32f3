// The kernel's process list as sysctl (CTL_KERN, KERN_PROC, KERN_PROC_ALL)
// gives it, over Linux's /proc: one kinfo_proc record a process, with its id,
// its parent's and its command name. Other names are refused with ENOTSUP.
#pragma once

#include <sys/types.h>

#include <cstddef>

#define CTL_KERN 1
#define KERN_PROC 14
#define KERN_PROC_ALL 0

#define MAXCOMLEN 16

struct extern_proc {
    pid_t p_pid;
    char p_comm[MAXCOMLEN + 1];   // the command name, cut to 16 bytes and terminated
};

struct eproc {
    pid_t e_ppid;
};

struct kinfo_proc {
    struct extern_proc kp_proc;
    struct eproc kp_eproc;
};

// With oldp null: *oldlenp receives the bytes the list needs now. Otherwise
// fills oldp (*oldlenp bytes) and sets *oldlenp to the bytes written; -1 with
// errno ENOMEM when the list no longer fits (it grew since the size was
// asked). Setting values (newp) is refused with EPERM.
int sysctl(int* name, u_int namelen, void* oldp, size_t* oldlenp, void* newp, size_t newlen);

namespace MacStandIn {

// Tests: the next size query reports count processes fewer than there are,
// as when processes start between the two calls.
void SetProcessListShortfall(int count);

} // namespace MacStandIn
