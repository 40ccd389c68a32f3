// The kit's reports on a pooled body and the contacts on its parts, turned
// into override blocks and the small event codes the listeners know.
#include "game/behaviours/BehaviorData.h"
#include "game/behaviours/BehaviorSklMgr.h"

#include "game/behaviours/BehaviorKit.h"
#include "physics/MorvekPhysicsObjects.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Block = BehaviorData::ParameterOverrideData;

// A name's code when its float 0 has one of the values; 0 otherwise.
struct ValueCode {
    float value;
    int code;
};
// One row of the event table. A row either has anyValue set and gives anyCode at once, or matches
// the block's float 0 against its value list.
struct EventRule {
    const char* name;
    bool anyValue;       // the code holds whatever the values
    int anyCode;
    ValueCode values[7];
    // How many slots of values are in use; the rest stay zero. Stagger fills all 7, so an eighth
    // value needs a larger array.
    int valueCount;
    uint32_t crc = 0;
};

// Hands out the shared table and its length. The CRCs can't be written in the initialiser, so they
// start at 0 and are filled in on the first call.
EventRule* Rules(int& count)
{
    static EventRule rules[] = {
        {"Arm Reach Object", false, 0, {{1, 1}, {2, 2}}, 2},
        {"Arm Reach Line", false, 0, {{1, 1}, {2, 2}}, 2},
        {"Break Fall", false, 0, {{2, 4}, {1, 5}}, 2},  // and [3, 4) gives 3
        {"Protect Head", false, 0, {{3, 3}}, 1},
        {"Standing Electrocute", false, 0, {{3, 3}}, 1},
        {"Writhe", false, 0, {{3, 3}}, 1},
        {"Stagger", false, 0, {{4, 6}, {10, 7}, {2, 8}, {7, 9}, {8, 10}, {6, 11}, {9, 12}}, 7},
        {"Tumble", false, 0, {{1, 14}, {2, 3}}, 2},
        {"Constrain Left Hand", true, 15, {}, 0},
        {"Constrain Right Hand", true, 16, {}, 0},
        {"UnConstrain Left Hand", true, 17, {}, 0},
        {"UnConstrain Right Hand", true, 18, {}, 0},
        {"Hang Fall", true, 19, {}, 0},
        {"Motion Transfer In", true, 20, {}, 0},
        {"Motion Transfer Out", true, 21, {}, 0},
        {"BlendFrameDone", true, 22, {}, 0},
    };
    // A static initialiser runs once, so the names are hashed a single time, before the first
    // caller gets the table.
    static const bool hashed = [] {
        for (EventRule& rule : rules)
            rule.crc = NameCrc(rule.name);
        return true;
    }();
    (void)hashed;
    count = int(std::size(rules));
    return rules;
}

} // namespace

// The first row with the CRC decides. 0 means no code: an unknown name, no float 0, or a value the
// row doesn't list. Codes aren't unique to a name: Tumble with 2 and Protect Head with 3 both give
// 3.
int BehaviorData::Feedback::EventCode(uint32_t nameCrc, const Block& block)
{
    static const uint32_t kBreakFall = NameCrc("Break Fall");
    int count = 0;
    const EventRule* rules = Rules(count);
    for (int r = 0; r < count; ++r) {
        const EventRule& rule = rules[r];
        if (rule.crc != nameCrc)
            continue;
        if (rule.anyValue)
            return rule.anyCode;
        float first = 0.0f;
        if (!block.GetParamA(0, first))
            return 0;
        // The one range in the table: Break Fall with 3.7 gives 3, while Stagger with 3.7 matches
        // nothing and gives 0.
        if (nameCrc == kBreakFall && first >= 3.0f && first < 4.0f)
            return 3;
        // The comparison is exact, so Stagger with 4 gives 6 but 4.5 gives 0.
        for (int v = 0; v < rule.valueCount; ++v)
            if (first == rule.values[v].value)
                return rule.values[v].code;
        return 0;
    }
    return 0;
}

void BehaviorData::Feedback::CopyData(Block& block) const
{
    block.Clear();
    // Each type counts its own entries: a report of int, float, int fills ints 0 and 1 and float
    // 0.
    int ints = 0, floats = 0, bools = 0, objects = 0;
    // Clamped to 0..kMaxValues, so a bad count can't take the loop outside the values.
    const int n = m_numValues < 0 ? 0 : (m_numValues > kMaxValues ? kMaxValues : m_numValues);
    for (int i = 0; i < n; ++i) {
        const ART::FeedbackValue& value = m_values[i];
        switch (value.type) {
        case ART::kFeedbackInt:
            block.SetParamC(ints++, value.value.i);
            break;
        case ART::kFeedbackFloat:
            block.SetParamA(floats++, value.value.f);
            break;
        case ART::kFeedbackBool:
            block.SetFlagParam(bools++, value.value.b);
            break;
        case ART::kFeedbackObject:
            // The position counts values of every type, not just objects. Objects at other
            // positions are dropped.
            if (i == 1) {
                const auto* body = static_cast<const hkpRigidBody*>(value.value.object);
                // A null body still uses up an entity entry, with a null entity.
                block.SetPointerC(objects++, body ? MorvekPhysicsEntity_Havok::FromRigidBody(body) : nullptr);
            } else if (i == 2 && value.value.object) {
                const auto* point = static_cast<const ART::FeedbackPoint*>(value.value.object);
                block.SetVector(0, point->position[0], point->position[1], point->position[2]);
                block.SetParamA(0, std::fabs(point->scalar));
            }
            break;
        default:
            break;
        }
    }
}

namespace {

// The shared tail of the five reports. CopyData clears the block, so the name has to be set after
// it.
int Keep(const BehaviorData::Feedback& feedback, bool& status, Block& block)
{
    status = true;
    feedback.CopyData(block);
    block.SetName(0, feedback.m_name);
    return -1;
}

} // namespace

int BehaviorData::Feedback::onBehaviourFailure() { return Keep(*this, failed, failure); }
int BehaviorData::Feedback::onBehaviourSuccess() { return Keep(*this, succeeded, success); }
int BehaviorData::Feedback::onBehaviourFinish() { return Keep(*this, finished, finish); }
int BehaviorData::Feedback::onBehaviourRequest() { return Keep(*this, requested, request); }

int BehaviorData::Feedback::onBehaviourEvent()
{
    // Held from the owner check through delivery, so the listeners run with the lock taken.
    jov::AutoMutex hold(BehaviorKit::GetFeedbackLock());
    // A free body leaves here before Keep, so its flag and event block stay as they were.
    if (owner == nullptr)
        return -1;
    Keep(*this, eventRaised, event);
    // The kit ends its names within the field; one that runs to the end is taken whole.
    char name[kMaxName + 1];
    std::memcpy(name, m_name, kMaxName);
    name[kMaxName] = '\0';
    // Reads float 0 from the block, so Keep must have filled it first.
    const int code = EventCode(NameCrc(name), event);
    owner->DeliverEvent(code, event, nullptr);
    return -1;
}

namespace {

uint32_t RenOf(const MorvekPhysicsEntity_Base* entity, const MorvekPhysicsPhantomObject* character)
{
    if (entity)
        return entity->owner;
    return character ? character->owner : 0u;
}

} // namespace

// Contacts skip EventCode and go out under their own fixed code, which no table row uses. The
// block and the contact live on this stack frame, so pointers to them end with the call.
void BehaviorPartListener::Deliver(const MorvekPhysics::CollisionData& data)
{
    Block block;
    block.SetParamB(0, boneCrc);
    block.SetParamA(0, data.speed);
    block.SetVector(0, data.position[0], data.position[1], data.position[2]);
    // Int 0 is the other side's owner, int 1 our own, and 0 stands for neither an entity nor a
    // character. Owners are unsigned, so a large one reads back negative until cast back.
    block.SetParamC(0, int32_t(RenOf(data.otherEntity, data.otherCharacter)));
    block.SetParamC(1, int32_t(RenOf(data.ownEntity, data.ownCharacter)));
    BehaviorContact contact;
    std::copy(data.position, data.position + 3, contact.position);
    contact.strength = data.speed;
    contact.value = data.otherMass;
    contact.entity = data.otherEntity;
    manager->DeliverEvent(BehaviorData::Feedback::kContactEvent, block, &contact);
}
