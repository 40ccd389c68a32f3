// One frame of 500 characters' move sets: each runs the Think of its main
// layer over a shared ring of twelve macro states (three conditioned exits
// each, full-body and overlay chores, signal sets), then the end-of-frame
// masks. Every fourth character receives a one-frame signal that moves it
// on, so part of the crowd changes state each frame. Chores play on a body
// that only hands out handles.

#include "game/locomotion/MicroState.h"
#include "game/locomotion/MoveSetBody.h"
#include "game/locomotion/MoveSetComp.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A ring of states is built once and shared by all characters, whose components call into a stub
// body installed for the length of the benchmark. Each frame writes the advance signal for a
// quarter of the crowd, then runs Think and the signal masks for each character in turn. The order
// matters: the signal has to be in place before Think and is meant to be gone after the masks.
constexpr int kCharacters = 500;
constexpr int kStates = 12;
constexpr int kAdvance = 21;   // the signal that moves a character on

class HandleBody : public Morvek::MoveSetBody {
public:
    Morvek::ChorePlaybackHandle PlayChoreBlock(Morvek::RenID, uint32_t chore, uint32_t) override
    {
        Morvek::ChorePlaybackHandle h;
        h.words[0] = ++next;
        h.words[1] = chore;
        return h;
    }
    Morvek::ChorePlaybackHandle PlayChoreBlockFrom(Morvek::RenID, uint32_t, uint32_t,
                                                   const Morvek::ChorePlaybackHandle& from) override
    {
        return from;
    }
    // Odd chore numbers are overlays, which matches MakeRing: it gives full-body chores even
    // numbers and overlays odd ones.
    bool IsOverlayChore(Morvek::RenID, uint32_t chore, uint32_t) override { return (chore & 1u) != 0; }
    uint32_t ChoreId(Morvek::RenID, uint32_t chore, uint32_t) override { return chore; }
    // No time passes in this body: every eighth handle (8, 16, ...) reports finished from the
    // start, and the others it numbers keep playing until the counter wraps.
    bool IsPlaying(Morvek::RenID, const Morvek::ChorePlaybackHandle& h) override { return (h.words[0] & 7u) != 0; }
    bool HasActiveBlock(Morvek::RenID) override { return true; }
    void RefreshPlayback(Morvek::RenID, const Morvek::ChorePlaybackHandle&) override {}
    void StopPlayback(Morvek::RenID, const Morvek::ChorePlaybackHandle&) override {}
    bool IsIncomingOfTransition(Morvek::RenID, const Morvek::ChorePlaybackHandle&) override { return false; }
    void PlayLocomotion(Morvek::RenID) override {}
    bool ExecuteAbility(Morvek::RenID, const AbilityAssetKey&, bool) override { return true; }
    void RunMoveSetAbility(Morvek::RenID) override {}
    void StartReaction(Morvek::RenID, const Morvek::ReactionDefData&) override {}
    void UpdateReaction(Morvek::RenID, const Morvek::ReactionDefData&) override {}
    void EndReaction(Morvek::RenID, const Morvek::ReactionDefData&) override {}

    uint32_t next = 0;
};

Morvek::MoveSetStateMachine::MoveSet MakeRing()
{
    using Node = Morvek::MoveSetStateMachine::MacroStateNode;
    Morvek::MoveSetStateMachine::MoveSet ring;
    ring.startStateId = 1000;
    for (int i = 0; i < kStates; ++i) {
        Node n(uint32_t(1000 + i));
        const uint32_t next = uint32_t(1000 + (i + 1) % kStates);
        // Signals 300 to 303 are not written by this benchmark. Only the third exit names
        // kAdvance, so these two add conditions to evaluate on the way.
        n.exits.push_back({uint32_t(1000 + (i + 5) % kStates), false, {{true, 300}, {true, 301}}});
        n.exits.push_back({uint32_t(1000 + (i + 7) % kStates), true, {{true, 302}}});
        n.exits.push_back({next, false, {{true, kAdvance}, {false, 303}}});
        n.chores.push_back({uint32_t(2 * i + 2), 7u, false});
        if (i % 3 == 0)
            n.chores.push_back({uint32_t(2 * i + 3), 7u, true});
        // With twelve states the sets use signals 0 to 11. More than 21 states would make them
        // reach kAdvance and disturb the advance pattern.
        n.onEnterSignalSets.push_back({i % 40, true});
        n.onExitSignalSets.push_back({i % 40, false});
        ring.nodes.push_back(std::move(n));
    }
    return ring;
}

void BM_MoveSetThink500(benchmark::State& state)
{
    HandleBody body;
    Morvek::MoveSetBody* const previous = Morvek::SetMoveSetBody(&body);
    // Every layer is bound to the address of this one ring, so it is declared before the crowd and
    // outlives it.
    Morvek::MoveSetStateMachine::MoveSet ring = MakeRing();
    std::vector<std::unique_ptr<Morvek::MoveSetComp>> crowd;
    for (int c = 0; c < kCharacters; ++c) {
        auto comp = std::make_unique<Morvek::MoveSetComp>(Morvek::RenID(c + 1));
        comp->Layer(0).Bind(&ring, comp->owner, 0);
        comp->Layer(0).Init(nullptr);
        crowd.push_back(std::move(comp));
    }
    int frame = 0;
    for (auto _ : state) {
        for (int c = 0; c < kCharacters; ++c) {
            Morvek::MoveSetStateMachine& main = crowd[size_t(c)]->Layer(0);
            // Frame 0 picks characters 0, 4, 8 and so on, frame 1 picks 3, 7, 11: 125 per frame,
            // and each character once in four frames.
            if ((c + frame) % 4 == 0) {
                Morvek::WriteSignal(main.inSignals, kAdvance, true);
                main.SetKeepAtFrameEnd(kAdvance, false);
            }
            crowd[size_t(c)]->Think(1.0f / 30.0f);
            crowd[size_t(c)]->ApplySignalMasks(true);
        }
        ++frame;
    }
    state.counters["characters"] = kCharacters;
    // The components go first, while the stub body is still installed. The earlier body must then
    // be restored, since this one dies with the function.
    crowd.clear();
    Morvek::SetMoveSetBody(previous);
}
BENCHMARK(BM_MoveSetThink500)->Unit(benchmark::kMicrosecond);

} // namespace
