/*
 * Backs the move-set tests with a body that records requests instead of animating, and with a
 * fixture that runs real managers on files written for the test. Setup installs the body and
 * managers globally, Open turns move sets into pack files, and Character then builds and
 * initialises a character on them. Requests the state machine makes of the body end up as text in
 * a log, which tests clear and count. Chores should be declared before they play, since the log
 * takes their names from that declaration.
 */
#include "game/locomotion/tests/MoveSetTestSupport.h"

#include "engine/entity/RenAttribs.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/SymbolMap.h"

#include <algorithm>

namespace MoveSetTest {

uint32_t Crc(const std::string& name) { return NameCrc(name.c_str()); }

namespace {
// An unknown map and an unknown name both give -1.
int Signal(const char* map, const std::string& name)
{
    int32_t value = -1;
    const Def::SymbolMap* symbols = Def::FindSymbolMap(map);
    return symbols && Def::SymbolMapValueOfName(symbols, name.c_str(), &value) ? value : -1;
}
} // namespace

int InSignal(const std::string& name) { return Signal("MovesetInSignals", name); }
int OutSignal(const std::string& name) { return Signal("MovesetOutSignals", name); }

// The request is logged before the missing check, so a chore that fails to start is still counted.
// Handles count up from 1, which keeps 0 for the empty handle returned on failure.
Morvek::ChorePlaybackHandle RecordingBody::PlayChoreBlock(RenID, uint32_t chore, uint32_t)
{
    log.push_back("play " + names[chore]);
    if (missing.count(chore))
        return {};
    Morvek::ChorePlaybackHandle handle;
    handle.words[0] = nextHandle++;
    playing.insert(handle.words[0]);
    choreOfHandle[handle.words[0]] = chore;
    return handle;
}

// Continues under the old handle, which stays mapped to the chore it was started with; a later
// stop logs that first name.
Morvek::ChorePlaybackHandle RecordingBody::PlayChoreBlockFrom(RenID, uint32_t chore, uint32_t,
                                                              const Morvek::ChorePlaybackHandle& from)
{
    log.push_back("continue " + names[chore]);
    return from;
}

void RecordingBody::StopPlayback(RenID, const Morvek::ChorePlaybackHandle& handle)
{
    log.push_back("stop " + names[choreOfHandle[handle.words[0]]]);
    playing.erase(handle.words[0]);
}

void RecordingBody::PlayLocomotion(RenID owner) { log.push_back("locomotion " + std::to_string(owner)); }

bool RecordingBody::ExecuteAbility(RenID, const AbilityAssetKey&, bool)
{
    log.push_back("ability");
    return abilityStarts;
}

void RecordingBody::RunMoveSetAbility(RenID) { log.push_back("ai ability"); }

void RecordingBody::StartReaction(RenID, const Morvek::ReactionDefData&) { log.push_back("reaction start"); }
void RecordingBody::EndReaction(RenID, const Morvek::ReactionDefData&) { log.push_back("reaction end"); }

// Ends playbacks as if they ran out, so nothing is logged. Taking the iterator from erase keeps
// the loop valid while it removes entries.
void RecordingBody::End(const std::string& chore)
{
    for (auto it = playing.begin(); it != playing.end();)
        it = choreOfHandle[*it] == Crc(chore) ? playing.erase(it) : std::next(it);
}

// Matches whole entries, so "locomotion 1" does not count "locomotion 12".
int RecordingBody::Count(const std::string& entry) const { return int(std::count(log.begin(), log.end(), entry)); }

void Fixture::SetUp()
{
    WorldFixture::SetUp();
    WorldTest::RegisterMoveSetSchema();
    previousBody = Morvek::SetMoveSetBody(&body);
    Morvek::gpMoveSetManager = &manager;
    Morvek::gpEventManager = &events;
}

// Characters are destroyed while the globals and the recording body are still installed; only then
// is the earlier body put back.
void Fixture::TearDown()
{
    manager.DestroyAll();
    events.DestroyAll();
    Morvek::MoveSetStateMachine::MoveSetManager::Instance().Clear();
    Morvek::gpMoveSetManager = nullptr;
    Morvek::gpEventManager = nullptr;
    Morvek::SetMoveSetBody(previousBody);
    WorldFixture::TearDown();
}

void Fixture::Open(const std::vector<std::pair<std::string, MoveSetWrite::MoveSet>>& sets)
{
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& [name, file] : sets)
        files.emplace_back(MoveSetWrite::Path(name), MoveSetWrite::Write(file));
    OpenRoom(files);
}

Morvek::MoveSetComp* Fixture::Character(RenID ren, const std::string& main, const std::string& cover,
                                        const std::string& overlay)
{
    // An empty name gives key 0, meaning no move set on that layer.
    auto key = [](const std::string& name) { return name.empty() ? 0u : Key(MoveSetWrite::Path(name)); };
    const uint32_t resources[3] = {key(main), key(cover), key(overlay)};
    // A character's game component starts at its "Health"; one the test
    // gives none starts at 100.
    static const uint32_t health = NameCrc("Health");
    // Written as a negated comparison, so a health of zero or below is replaced with 100 as well.
    if (!(Morvek::RenAttribGetFloat(ren, health) > 0.0f))
        Morvek::RenAttribSetFloat(ren, health, 100.0f);
    // Both components are created before either is initialised.
    events.CreateEventComp(ren);
    manager.CreateStateMachine(ren, resources);
    events.InitEventComp(ren);
    manager.InitPostCrossComp(ren);
    return manager.GetMoveSetStateMachine(ren);
}

void Fixture::Declare(const std::vector<std::string>& chores, const std::vector<std::string>& overlayChores)
{
    for (const std::string& c : chores)
        body.names[Crc(c)] = c;
    // Overlay chores need both entries: the name for the log and the set that IsOverlayChore
    // consults.
    for (const std::string& c : overlayChores) {
        body.names[Crc(c)] = c;
        body.overlays.insert(Crc(c));
    }
}

} // namespace MoveSetTest
