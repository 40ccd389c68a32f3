// The game entry of the test program: records its calls for RunGame's test.
#include "platform/shell/Launch.h"
#include "platform/shell/tests/TestEntry.h"

#include <Carbon/CarbonEvents.h>

namespace ShellTest {

EntryRecord gEntry;

} // namespace ShellTest

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR arguments, int showCommand)
{
    ShellTest::EntryRecord& record = ShellTest::gEntry;
    ++record.calls;
    record.instance = instance;
    record.previous = previous;
    record.arguments = arguments ? arguments : "";
    record.showCommand = showCommand;
    // The game runs inside the event handler: commands reach the shell's
    // handlers, and 'Togg' is blocked before it could toggle.
    HICommand toggle{};
    toggle.commandID = 'Togg';
    record.toggleResult = ProcessHICommand(&toggle);
    if (record.whileRunning)
        record.whileRunning();
    return record.result;
}
