// One player's frame of its own passes: the think pass, the move pass's
// control (controls, movement update, grip steering, watchdog), the
// character movement and the react pass, for a player character with a game
// and character component, an event component and a one-state move set.
// The stick is held at full and a control is pressed, held and released in
// turn, so the controls' actions run. The move set, animation and physics
// are absent (their own benchmarks time them); the target is 30
// microseconds a frame.
#include "engine/entity/LocationManager.h"
#include "engine/entity/Ren.h"
#include "engine/base/EngineTime.h"
#include "engine/base/GameManager.h"
#include "engine/base/GameMessageMgr.h"
#include "game/components/CharacterManager.h"
#include "game/components/EventComp.h"
#include "game/components/EventManager.h"
#include "game/components/GameQuorvaneComp.h"
#include "game/locomotion/MoveSetComp.h"
#include "game/player/PlayerDravn.h"
#include "game/player/PlayerManager.h"
#include "game/schemas/GameSchemas.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

int gFrame = 0;

// Every control goes down for four frames out of eight, one control a cycle.
bool Down(uint32_t action, int)
{
    static const uint32_t jump = NameCrc("PlayerInputJumpDown"), blade = NameCrc("PlayerInputEmberbrandAtkDown");
    return (gFrame & 4) != 0 && action == ((gFrame & 8) ? jump : blade);
}
bool Pressed(uint32_t action, int)
{
    static const uint32_t jump = NameCrc("PlayerInputJumpPressed"), blade = NameCrc("PlayerInputEmberbrandAtkPressed");
    return (gFrame & 7) == 4 && action == ((gFrame & 8) ? jump : blade);
}
float Axis(uint32_t action, int)
{
    static const uint32_t y = NameCrc("MOVE_Y_AXIS");
    return action == y ? -1.0f : 0.0f;
}

void BM_PlayerFramePasses(benchmark::State& state)
{
    using namespace Morvek;
    RegisterCharacterAttribSchema();
    RenInitTable(false);
    MorvekResetEngineTime();
    InstallGameQuorvaneComp();
    gpLocationManager = new LocationManager;
    gpGameMessageMgr = new GameMessageMgr;
    gpGameManager = new GameManager;
    gpEventManager = new EventManager;
    gpCharacterManager = new CharacterManager;
    gpPlayerManager = new PlayerManager;
    ResetPlayerInputHooks();
    GetPlayerInputHooks().actionDown = Down;
    GetPlayerInputHooks().actionState = Down;
    GetPlayerInputHooks().actionPressed = Pressed;
    GetPlayerInputHooks().actionAxis = Axis;

    Ren* ren = RenCreate("player", 0);
    const RenID id = ren->renID;
    gpLocationManager->GetOrCreateLocationComp(id);
    gpGameManager->GetOrCreateGameComp(id);
    gpEventManager->CreateEventComp(id);
    MoveSetStateMachine::MoveSet moveSet;
    moveSet.startStateId = NameCrc("Move");
    moveSet.nodes.emplace_back(moveSet.startStateId);
    auto moves = std::make_unique<MoveSetComp>(id);
    moves->Layer(0).Bind(&moveSet, id, 0);
    EventComp* events = gpEventManager->GetEventComp(id);
    events->Bind(moves.get());
    moves->Layer(0).Init(events);
    WriteSignal(moves->Layer(0).outSignals, kOut_MoveWindowOpen, true);
    WriteSignal(moves->Layer(0).outSignals, kOut_TurnWindowOpen, true);
    WriteSignal(moves->Layer(0).outSignals, kOut_Gravity, true);
    gpCharacterManager->CreateCharacterComp(id);
    gpGameManager->InitCrossComp(id);
    gpCharacterManager->InitCharacterComp(id);
    PlayerDravn* player = GetPlayerDravn(gpPlayerManager->CreatePlayerComp(id));
    player->Init();
    player->SetPlayerIndex(0);

    const float dt = 1.0f / 30.0f;
    gEngineFrameTime = gEngineRealFrameTime = gEngineBoundedFrameTime = dt;
    for (auto _ : state) {
        gEngineGameTime += dt;
        gEngineRealTime += dt;
        player->Think();
        player->UpdateControl();
        player->MoveCharacter();
        player->React();
        ++gFrame;
    }
    benchmark::DoNotOptimize(player->mDesiredSpeed);

    gpPlayerManager->DestroyAll();
    delete gpPlayerManager;
    gpPlayerManager = nullptr;
    ResetPlayerInputHooks();
    delete gpCharacterManager;
    gpCharacterManager = nullptr;
    moves.reset();
    delete gpEventManager;
    gpEventManager = nullptr;
    delete gpGameManager;
    gpGameManager = nullptr;
    delete gpGameMessageMgr;
    gpGameMessageMgr = nullptr;
    RenDisposeTable();
    delete gpLocationManager;
    gpLocationManager = nullptr;
}
BENCHMARK(BM_PlayerFramePasses)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
