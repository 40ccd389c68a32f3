/*
 * Keeps one program-wide list of macro behaviour records, filled through a service callback on
 * reload, and starts or stops the records sharing an index on an entity once that entity resolves
 * to a component with a physical character.
 */
#include "animation/gamelayer/TestBehaviors.h"

#include "animation/gamelayer/AnimationComp.h"
#include "animation/gamelayer/AnimationManager.h"

#include <list>
#include <memory>
#include <vector>

namespace Morvek {
namespace {

using Record = BehaviorMacroRecord;

// Released with the program.
std::list<std::unique_ptr<Record>>& TestBehaviors()
{
    static std::list<std::unique_ptr<Record>> list;
    return list;
}

AnimationComp* PhysicalComp(RenID ren)
{
    AnimationComp* comp = gpAnimationManager ? gpAnimationManager->GetAnimationComp(ren) : nullptr;
    return comp && comp->HasPhysicalCharacter() ? comp : nullptr;
}

// Each record of the index, in list order.
template <typename Act>
void ForEachOfIndex(uint32_t index, Act act)
{
    for (const std::unique_ptr<Record>& record : TestBehaviors())
        if (uint32_t(record->index) == index)
            act(*record);
}

} // namespace

bool ReloadTestBehaviors(const char* fileName)
{
    // Emptied before the checks below, so a missing reader or a null file name also leaves no old
    // records behind.
    TestBehaviors().clear();
    const auto read = GetAnimationCompServices().readMacroBehaviorFile;
    if (!read || !fileName)
        return false;
    std::vector<Record*> parsed;
    const bool ok = read(fileName, parsed, true);
    // The list takes ownership of whatever was parsed even when the read reports failure, so a
    // partial result is kept rather than leaked.
    for (Record* record : parsed)
        TestBehaviors().emplace_back(record);
    return ok;
}

void StartTestBehavior(RenID ren, uint32_t index)
{
    if (AnimationComp* comp = PhysicalComp(ren))
        ForEachOfIndex(index, [comp](const Record& record) { comp->StartTestBehavior(record, nullptr, true, true); });
}

void StopTestBehavior(RenID ren, uint32_t index)
{
    if (AnimationComp* comp = PhysicalComp(ren))
        ForEachOfIndex(index, [comp](const Record& record) { comp->StopBehaviorRecord(record); });
}

int GetTestBehaviorCount() { return int(TestBehaviors().size()); }

} // namespace Morvek
