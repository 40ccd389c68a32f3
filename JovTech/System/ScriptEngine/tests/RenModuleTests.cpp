// The "ren" module over a small recording entity table: finding by name and
// CRC, the flags scripts read and write, and the failure value of every
// function for a dead handle.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/modules/RenScriptModule.h"

#include <cstring>
#include <map>

namespace {

using Morvek::RenID;

struct FakeRen {
    uint32_t nameCrc;
    MorvekLua::RenScriptState state;
    bool spawned = false;
};

// Slot order is the order of the handles.
std::map<RenID, FakeRen>& FakeRens()
{
    static std::map<RenID, FakeRen> rens;
    return rens;
}

FakeRen* FakeFind(RenID h)
{
    const auto it = FakeRens().find(h);
    return it == FakeRens().end() ? nullptr : &it->second;
}

RenID FakeByCrc(uint32_t crc, uint32_t folder)
{
    for (auto& [h, ren] : FakeRens())
        if (ren.nameCrc == crc && (folder == 0 || ren.state.folder == folder))
            return h;
    return 0;
}

RenID FakeResolve(const char* name, uint32_t folder)
{
    int count = 0;
    RenID found = 0;
    for (auto& [h, ren] : FakeRens())
        if (ren.nameCrc == NameCrc(name) && (folder == 0 || ren.state.folder == folder))
            ++count, found = h;
    return count == 1 ? found : 0;
}

void FakeSetFlag(RenID h, uint32_t flag, bool on)
{
    if (FakeRen* ren = FakeFind(h))
        ren->state.flags = on ? ren->state.flags | flag : ren->state.flags & ~flag;
}

MorvekLua::RenScriptSource FakeSource()
{
    MorvekLua::RenScriptSource source;
    source.exist = [](const char* name, uint32_t folder) { return FakeByCrc(NameCrc(name), folder); };
    source.findSilent = FakeResolve;
    source.findByCrc = FakeByCrc;
    source.state = [](RenID h, MorvekLua::RenScriptState* out) {
        const FakeRen* ren = FakeFind(h);
        if (ren)
            *out = ren->state;
        return ren != nullptr;
    };
    source.liveRens = [](RenID* out, int capacity) {
        int count = 0;
        for (auto& [h, ren] : FakeRens())
            if (count++ < capacity)
                out[count - 1] = h;
        return count;
    };
    source.create = [](const char* name) {
        const RenID h = FakeRens().rbegin()->first + 1;
        FakeRens()[h] = FakeRen {NameCrc(name), {0xA, 0, 0}};
        return h;
    };
    source.destroy = [](RenID h) {
        if (FakeRen* ren = FakeFind(h); ren && !ren->spawned)
            FakeRens().erase(h);
    };
    source.setVisible = [](RenID h, bool visible) { FakeSetFlag(h, 0x2, visible); };
    source.setInWorld = [](RenID h, bool inWorld) { FakeSetFlag(h, 0x8, inWorld); };
    source.setSuspended = [](RenID h, bool suspended) { FakeSetFlag(h, 0x40, suspended); };
    return source;
}

class RenModule : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        const uint32_t hall = NameCrc("level/hall");
        FakeRens() = {
            {0x10001, {NameCrc("door"), {0xA, hall, NameCrc("level/hall/door")}}},
            {0x10002, {NameCrc("twin"), {0xA, hall, 0}}},
            {0x10003, {NameCrc("twin"), {0xA, NameCrc("level"), 0}}},
            {0x10004, {NameCrc("guard"), {0xA, 0, 0}, true}},
        };
        MorvekLua::SetRenScriptSource(FakeSource());
        MorvekLua::SetRenNameResolver(FakeResolve);
        StartHostWithVectors();
        ASSERT_TRUE(Run("door, twin, other, guard = str2renid('65537'), str2renid('65538'), str2renid('65539'),"
                        " str2renid('65540') dead = str2renid('131073')"));
    }
    void TearDown() override
    {
        MorvekLua::SetRenScriptSource({});
        MorvekLua::SetRenNameResolver(nullptr);
        FakeRens().clear();
        ScriptHostTest::TearDown();
    }
};

TEST_F(RenModule, FindsEntitiesByNameCrcAndFolder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ren.Find('door') == door", "true"},
        {"ren.Find('twin')", "nil"},                       // borne by two
        {"ren.FindByCRC(ren.GetPath(door)) == nil", "true"},
        {"ren.Find('twin', 'level/hall') == twin", "true"},
        {"ren.FindSilent('twin', 'level') == other", "true"},
        {"ren.Exist('twin') == twin", "true"},
        {"ren.Find('nobody')", "nil"},
        {"ren.Find(nil)", "nil"},
        {"ren.GetPath(door) == ren.GetPath(twin)", "true"},
        {"ren.PathInside(door) ~= ren.GetPath(door)", "true"},
        {"#ren.GetAllRens()", "4"},
        {"ren.GetAllRens()[1] == door and ren.GetAllRens()[4] == guard", "true"},
        {"select('#', ren.GetAllInPath())", "0"},         // the root: nil, not a table
        {"#ren.GetAllInPath('level/hall')", "2"},
        {"ren.GetName(door)", ""},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    ASSERT_TRUE(Run(("first = ren.FindByCRC(str2renid('" + std::to_string(NameCrc("twin")) + "'))").c_str()));
    EXPECT_EQ(Eval("first == twin"), "true");  // the first of the two in slot order
}

TEST_F(RenModule, ScriptsShowHideSuspendAndDestroyEntities)
{
    const std::pair<const char*, const char*> steps[] = {
        {"ren.MakeInvisible(door, true)", "true"},
        {"ren.IsVisible(door)", "false"},
        {"ren.MakeInvisible(door, nil)", "true"},      // nil shows it
        {"ren.IsVisible(door)", "true"},
        {"(ren.SetSuspended(door, 1))", "nil"},
        {"ren.IsSuspended(door)", "true"},
        {"(ren.SetSuspended(door, true))", "nil"},      // a boolean reads as 0: resumes
        {"ren.IsSuspended(door)", "false"},
        {"ren.RemoveFromWorld(door)", "true"},
        {"ren.IsInWorld(door)", "false"},
        {"(ren.AddToWorld(door))", "nil"},
        {"ren.IsInWorld(door)", "true"},
        {"(ren.Destroy(guard))", "nil"},               // spawned: left to its spawner
        {"ren.IsValid(guard)", "true"},
        {"(ren.Destroy(door))", "nil"},
        {"ren.IsValid(door)", "false"},
        {"ren.IsValid(ren.Create('crate'))", "true"},
        {"ren.Find('crate') ~= nil", "true"},
    };
    for (const auto& [expression, expected] : steps)
        EXPECT_EQ(Eval(expression), expected) << expression;
}

TEST_F(RenModule, ADeadHandleGivesEachFunctionsFailureValue)
{
    const std::pair<const char*, const char*> cases[] = {
        {"tostring(ren.GetPath(dead))", "userdata: (nil)"},
        {"tostring(ren.PathInside(dead))", "userdata: (nil)"},
        {"ren.IsValid(dead)", "false"},
        {"ren.RemoveFromWorld(dead)", "false"},
        {"ren.IsInWorld(dead)", "false"},
        {"ren.IsVisible(dead)", "false"},
        {"ren.MakeInvisible(dead, true)", "true"},
        {"select('#', ren.IsSuspended(dead))", "0"},
        {"select('#', ren.AddToWorld(dead))", "0"},
        {"select('#', ren.SetSuspended(dead, 1))", "0"},
        {"select('#', ren.Destroy(dead))", "0"},
        {"select('#', ren.SetAlphaFade(dead, 0.5, true))", "0"},
        {"ren.GetName(dead)", ""},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    EXPECT_EQ(FakeRens().size(), 4u);
}

} // namespace
