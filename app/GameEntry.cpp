// The game's entry as this build has it: the engine is not part of it yet,
// so the entry does what the engine's does first (initialise the
// game-internal object and stop unless it reports state 13), says what it
// received, and returns 0.
#include "platform/shell/GameInternal.h"
#include "platform/shell/Launch.h"

#include <cstdio>

int WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int)
{
    if (Tessary::Win::Init() != Tessary::Win::GameInternal::kInitialised) {
        Tessary::Win::Shutdown();
        return 0;
    }
    char title[256];
    Tessary::Win::GetTitle(title, sizeof title);
    std::printf("%s: start-up complete; the game's entry received \"%s\".\n", title, arguments ? arguments : "");
    std::printf("%s: the engine is not part of this build yet; nothing more to run.\n", title);
    std::fflush(stdout);
    return 0;
}
