// The kernel's process list: this process and its parent are in it with
// their names, the size asked first fits the list, a list that grew does
// not fit what was asked before, and other names are refused.
#include <sys/sysctl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int gAllProcesses[3] = {CTL_KERN, KERN_PROC, KERN_PROC_ALL};

std::string OwnCommand()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name.substr(0, MAXCOMLEN);
}

} // namespace

TEST(Sysctl, TheProcessListHoldsThisProcessAndItsParentWithTheirNames)
{
    size_t size = 0;
    ASSERT_EQ(sysctl(gAllProcesses, 3, nullptr, &size, nullptr, 0), 0);
    ASSERT_GT(size, 0u);
    ASSERT_EQ(size % sizeof(kinfo_proc), 0u);
    std::vector<kinfo_proc> list(size / sizeof(kinfo_proc) + 1024);   // room for those that start meanwhile
    size = list.size() * sizeof(kinfo_proc);
    ASSERT_EQ(sysctl(gAllProcesses, 3, list.data(), &size, nullptr, 0), 0);
    list.resize(size / sizeof(kinfo_proc));
    bool self = false, parent = false;
    for (const kinfo_proc& p : list) {
        EXPECT_EQ(p.kp_proc.p_comm[MAXCOMLEN], '\0');
        if (p.kp_proc.p_pid == getpid()) {
            self = true;
            EXPECT_EQ(p.kp_proc.p_comm, OwnCommand());
            EXPECT_EQ(p.kp_eproc.e_ppid, getppid());
        }
        parent = parent || p.kp_proc.p_pid == getppid();
    }
    EXPECT_TRUE(self);
    EXPECT_TRUE(parent);
}

TEST(Sysctl, AListThatGrewSinceItsSizeWasAskedDoesNotFitAndOtherNamesAreRefused)
{
    size_t size = 0;
    MacStandIn::SetProcessListShortfall(1024);
    ASSERT_EQ(sysctl(gAllProcesses, 3, nullptr, &size, nullptr, 0), 0);
    std::vector<char> buffer(size + 1);   // never empty: a null buffer asks for the size
    errno = 0;
    EXPECT_EQ(sysctl(gAllProcesses, 3, buffer.data(), &size, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOMEM);

    int other[3] = {CTL_KERN, 1, 0};
    EXPECT_EQ(sysctl(other, 3, nullptr, &size, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOTSUP);
    EXPECT_EQ(sysctl(gAllProcesses, 2, nullptr, &size, nullptr, 0), -1);
    int value = 1;
    EXPECT_EQ(sysctl(gAllProcesses, 3, nullptr, &size, &value, sizeof value), -1);
    EXPECT_EQ(errno, EPERM);
    MacStandIn::SetProcessListShortfall(0);
}
