// The game's entry as the shell calls it: the game's plug-in object is the
// one the engine makes, and the engine's entry does the rest.
#include "engine/root/EngineMain.h"
#include "engine/root/GameSpecificHooks.h"
#include "game/hooks/QuorvaneGame.h"
#include "platform/shell/Launch.h"

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    Morvek::SetGameHooksFactory(GameHooks::QuorvaneGame::Create);
    return GameEntry(nullptr, 0);
}
