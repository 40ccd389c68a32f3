// The shell with a test entry: main runs the real start-up; WinMain reports
// what it received to the file named by QO_TEST_REPORT and returns
// QO_TEST_RESULT. QO_TEST_SYSTEM ("10.3.8"), QO_TEST_CPU_MHZ and
// QO_TEST_NO_QUICKTIME change the system answers first, and
// QO_TEST_HOLD_COMMAND=1 holds the Command key down from the start. With
// QO_TEST_CLOSE_BOX=1 the entry opens a main window whose procedure is the
// game's hook, clicks its close box and reports what its loop received.
#include "platform/shell/GameInternal.h"
#include "platform/shell/Launch.h"
#include "platform/win32/Synchronization.h"
#include "platform/win32/SystemInfo.h"
#include "platform/win32/WinUserApi.h"
#include "sdk/macos/src/SystemAnswers.h"

#include <Carbon/Events.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>

namespace {

const char* Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Opens the main window with the game's hook as its procedure, asks the
// shell to close it as a click on its close box would, and pumps its queue
// until the quit message (two seconds at most).
void CloseTheMainWindow(std::ostream& report)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Tessary::Win::WindowProc;
    windowClass.lpszClassName = "ShellTestMain";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, "ShellTestMain", "Test", WS_OVERLAPPEDWINDOW, 10, 20, 320, 240, nullptr, nullptr, nullptr,
                                  nullptr);
    report << "window=" << (window ? 1 : 0) << "\n";
    report << "unhandled=" << Tessary::Win::WindowProc(window, WM_USER, 0, 0) << "\n";
    QEL::RequestQuit();
    MSG msg{};
    int quits = 0;
    for (int idle = 0; idle < 2000 && quits == 0; ++idle) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                ++quits;
                break;
            }
            DispatchMessageA(&msg);
        }
        if (quits == 0)
            Sleep(1);
    }
    report << "quit=" << quits << "\n";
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
    if (std::strcmp(Env("QO_TEST_CLOSE_BOX"), "1") == 0)
        CloseTheMainWindow(report);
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
    if (std::strcmp(Env("QO_TEST_HOLD_COMMAND"), "1") == 0)
        MacStandIn::SetKeyDown(MacStandIn::kVKCommand, true);
    return QVOVT::Main(argc, argv);
}
