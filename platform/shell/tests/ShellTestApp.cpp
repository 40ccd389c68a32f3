// The shell with a test entry: main runs the real start-up; WinMain reports
// what it received to the file named by QO_TEST_REPORT and returns
// QO_TEST_RESULT. QO_TEST_SYSTEM ("10.3.8"), QO_TEST_CPU_MHZ and
// QO_TEST_NO_QUICKTIME change the system answers first.
#include "platform/shell/GameInternal.h"
#include "platform/shell/Launch.h"
#include "platform/win32/SystemInfo.h"
#include "sdk/macos/src/SystemAnswers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

} // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int showCommand)
{
    std::ofstream report(Env("QO_TEST_REPORT"));
    const int32_t state = Tessary::Win::Init();
    report << "state=" << state << "\n";
    report << "show=" << showCommand << "\n";
    report << "arguments=[" << (arguments ? arguments : "") << "]\n";
    report << "commandline=[" << GetCommandLineA() << "]\n";
    char value[256];
    Tessary::Win::GetConfigString("TestKey", value, sizeof value, "absent", false);
    report << "TestKey=" << value << "\n";
    if (*Env("QO_TEST_SET_CONFIG"))
        Tessary::Win::SetConfigString("TestKey", Env("QO_TEST_SET_CONFIG"));
    report.close();
    if (std::strcmp(Env("QO_TEST_TERMINATE"), "1") == 0)
        Tessary::Win::TerminateProcess(3);
    return std::atoi(Env("QO_TEST_RESULT"));
}

int main(int argc, char** argv)
{
    MacStandIn::SystemAnswers& answers = MacStandIn::Answers();
    int major = 0, minor = 0, patch = 0;
    if (std::sscanf(Env("QO_TEST_SYSTEM"), "%d.%d.%d", &major, &minor, &patch) == 3) {
        answers.systemMajor = major;
        answers.systemMinor = minor;
        answers.systemPatch = patch;
    }
    if (*Env("QO_TEST_CPU_MHZ"))
        answers.processorMHz = std::atoi(Env("QO_TEST_CPU_MHZ"));
    if (std::strcmp(Env("QO_TEST_NO_QUICKTIME"), "1") == 0)
        answers.quickTimeHasJPEGExporter = false;
    return QVOVT::Main(argc, argv);
}
