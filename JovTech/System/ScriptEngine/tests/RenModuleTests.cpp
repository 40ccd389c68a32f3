// The "ren" module over a small recording entity table: finding by name and
// CRC, the flags scripts read and write, and the failure value of every
// function for a dead handle.
#include "JovTech/System/ScriptEngine/tests/ScriptHostFixture.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/defs/AttribMap.h"
#include "JovTech/System/ScriptEngine/ScriptValues.h"
#include "JovTech/System/ScriptEngine/modules/RenScriptModule.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Morvek::RenID;

// Runs Lua expressions against the ren functions while map-backed fakes take the engine's place.
// The fixture fills the entity table, installs the callbacks built by FakeSource, starts the host
// and binds handles to the Lua globals door, twin, other, guard and dead. A test then evaluates
// Lua text, which passes through a ren function into a callback, and compares the resulting text
// or looks into the tables directly. Entities, attributes and load requests sit in statics shared
// by callbacks and tests, so TearDown must empty them before the next test.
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

// The first match wins. The map walks handles in ascending order, so 'twin' with folder 0 gives
// 0x10002 and not 0x10003. Folder 0 accepts an entity in whatever folder, and a result of 0 means
// no match.
RenID FakeByCrc(uint32_t crc, uint32_t folder)
{
    for (auto& [h, ren] : FakeRens())
        if (ren.nameCrc == crc && (folder == 0 || ren.state.folder == folder))
            return h;
    return 0;
}

// Unlike FakeByCrc, refuses an ambiguous name, so it must walk the whole table and count. 'twin'
// with folder 0 counts two and gives 0; within level/hall it counts one and gives 0x10002.
RenID FakeResolve(const char* name, uint32_t folder)
{
    int count = 0;
    RenID found = 0;
    for (auto& [h, ren] : FakeRens())
        if (ren.nameCrc == NameCrc(name) && (folder == 0 || ren.state.folder == folder))
            ++count, found = h;
    return count == 1 ? found : 0;
}

// Attributes the fake entities hold, by handle and tag; texts kept aside.
struct FakeAttrib {
    MorvekLua::RenAttribKind kind;
    MorvekLua::RenAttribValue value;
    // Owns the characters of a string attribute. The pointer inside value is the one the writer
    // passed in, so reads are given this copy instead.
    std::string text;
};
std::map<std::pair<RenID, uint32_t>, FakeAttrib>& FakeAttribs()
{
    static std::map<std::pair<RenID, uint32_t>, FakeAttrib> attribs;
    return attribs;
}

// What LoadActor asked for.
struct FakeLoad {
    std::string file, name;
    bool named = false;
    float scale[4] = {};
};
std::vector<FakeLoad>& FakeLoads()
{
    static std::vector<FakeLoad> loads;
    return loads;
}

// Tags the attribute rows name: an instance tag of each kind scripts use.
void RegisterFakeTags()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Static storage keeps the rows and the group alive after the function returns, as
    // registration receives a bare pointer. Each id is the CRC of the tag's name, so a test can
    // look up a stored attribute by NameCrc.
    static Def::AttribTagSpec tags[] = {
        {NameCrc("ren_test_count"), "ren_test_count", Def::DT_INT, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("ren_test_speed"), "ren_test_speed", Def::DT_FLOAT, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("ren_test_label"), "ren_test_label", Def::DT_STRING, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("ren_test_armed"), "ren_test_armed", Def::DT_BOOL, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {NameCrc("ren_test_offset"), "ren_test_offset", Def::DT_VEC3, 0, Def::kDefNoAssetType, 1, nullptr, nullptr, nullptr, nullptr},
        {0, nullptr, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr}};
    static Def::AttribTagGroup group = {NameCrc("ren test tags"), "ren test tags", "Ren", 0, {0, 0, 0, 0}, tags, 0,
                                        nullptr, nullptr, nullptr};
    Def::RegisterAttribTagGroup(&group);
}

// Changes one bit and keeps the others; a dead handle changes nothing. From the starting flags
// 0xA, visible 0x2 plus in world 0x8, hiding gives 0x8, while suspending with 0x40 gives 0x4A.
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
    // Returns the number of live entities even when it exceeds capacity, but writes no further
    // than capacity. With four entities and room for two, it fills out[0] and out[1] and returns
    // 4.
    source.liveRens = [](RenID* out, int capacity) {
        int count = 0;
        for (auto& [h, ren] : FakeRens())
            if (count++ < capacity)
                out[count - 1] = h;
        return count;
    };
    // Takes the handle after the highest one, 0x10005 while guard at 0x10004 is last. The table
    // must not be empty, or rbegin has no element to read; guard ensures that, because destroy
    // spares spawned entities.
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
    source.attribExists = [](RenID h, uint32_t tag) { return FakeAttribs().count({h, tag}) != 0; };
    // A dead handle gives false. A live entity without the attribute gives true and leaves out
    // untouched, so the caller's own default stands; twin's rows in the attribute test rely on
    // this.
    source.attribGet = [](RenID h, uint32_t tag, MorvekLua::RenAttribKind, MorvekLua::RenAttribValue* out) {
        if (!FakeFind(h))
            return false;
        if (const auto it = FakeAttribs().find({h, tag}); it != FakeAttribs().end()) {
            *out = it->second.value;
            // The copied value still carries the writer's pointer, so it is replaced by the text
            // kept in the table, which lasts until the attribute is written again or cleared.
            out->text = it->second.text.c_str();
        }
        return true;
    };
    // The handle is checked first because indexing the map creates an entry, even for a dead one.
    // The tag is not checked, so a write under kNoAttribTag is stored too.
    source.attribSet = [](RenID h, uint32_t tag, MorvekLua::RenAttribKind kind, const MorvekLua::RenAttribValue& value) {
        if (!FakeFind(h))
            return;
        FakeAttrib& attrib = FakeAttribs()[{h, tag}];
        attrib.kind = kind;
        attrib.value = value;
        attrib.text = value.text ? value.text : "";
    };
    // Lists guard before door, against handle order, so a test can tell that the script's list
    // keeps the order given here.
    source.players = [](RenID* out, int capacity) {
        const RenID players[] = {0x10004, 0x10001};
        for (int i = 0; i < 2 && i < capacity; ++i)
            out[i] = players[i];
        return 2;
    };
    source.player = [](int index) -> RenID { return index == 0 ? 0x10004 : index == 1 ? 0x10001 : 0; };
    // Only door has a group, made of 0x10002 and 0x10003. The -1 means no group, as distinct from
    // a group without members.
    source.prefabMembers = [](RenID h, RenID* out, int capacity) {
        if (h != 0x10001)
            return -1;
        for (int i = 0; i < 2 && i < capacity; ++i)
            out[i] = RenID(0x10002 + i);
        return 2;
    };
    // The folders form a chain: level/hall lies in level, and level in the root, 0. A recursive
    // search needs these steps to count the hall's entities under level.
    source.parentFolder = [](uint32_t folder) { return folder == NameCrc("level/hall") ? NameCrc("level") : 0u; };
    source.folderText = [](uint32_t folder, char* out, int size) {
        const char* text = folder == NameCrc("level/hall") ? "level/hall" : folder == NameCrc("level") ? "level" : nullptr;
        if (text)
            std::snprintf(out, size_t(size), "%s", text);
        return text != nullptr;
    };
    source.resolvePath = [](const char* relative, uint32_t base) {
        return relative && std::strcmp(relative, "..") == 0 && base == NameCrc("level/hall") ? NameCrc("level") : base;
    };
    source.sectorVisible = [](RenID h) { return h == 0x10001; };
    // Answers true for a dead handle as well, so a false for dead can come only from the module's
    // own check.
    source.inView = [](RenID h) { return h != 0x10002; };
    source.isOfActorType = [](RenID h, const char* file) { return h == 0x10004 && std::strcmp(file, "guard.actor.xml") == 0; };
    // Records the request before judging the file, so a failed load is counted too. The one known
    // file gives door's handle, not a new entity.
    source.loadActor = [](const char* file, const char* name, const float scale[4]) -> RenID {
        FakeLoad load{file, name ? name : "", name != nullptr, {}};
        // The size must come from the destination: scale is an array parameter, hence a pointer,
        // and its sizeof would not cover the four floats.
        std::memcpy(load.scale, scale, sizeof load.scale);
        FakeLoads().push_back(load);
        return std::strcmp(file, "Plenk/Actors/crate.actor.xml") == 0 ? 0x10001 : 0;
    };
    return source;
}

class RenModule : public ScriptHostTest {
protected:
    void SetUp() override
    {
        ScriptHostTest::SetUp();
        RegisterFakeTags();
        const uint32_t hall = NameCrc("level/hall");
        // Two entities share the name twin in different folders, which makes it ambiguous until a
        // folder is given. guard lies in the root folder 0 and is marked spawned, so destroy
        // leaves it. door alone has a nonzero third state value, the one PathInside reads.
        FakeRens() = {
            {0x10001, {NameCrc("door"), {0xA, hall, NameCrc("level/hall/door")}}},
            {0x10002, {NameCrc("twin"), {0xA, hall, 0}}},
            {0x10003, {NameCrc("twin"), {0xA, NameCrc("level"), 0}}},
            {0x10004, {NameCrc("guard"), {0xA, 0, 0}, true}},
        };
        MorvekLua::SetRenScriptSource(FakeSource());
        MorvekLua::SetRenNameResolver(FakeResolve);
        StartHostWithVectors();
        // Joins the four components into one text, so a vector can be compared like the other
        // results, for example '1 2 3 0'.
        ASSERT_TRUE(Run("function V(v) return string.format('%g %g %g %g', math.VectorGet(v, 'x'), math.VectorGet(v, 'y'),"
                        " math.VectorGet(v, 'z'), math.VectorGet(v, 'w')) end"));
        // The numbers are decimal: 65537 is 0x10001 and 65540 is 0x10004. 131073 is 0x20001, which
        // the table lacks, so dead is a nonzero handle with no entity behind it.
        ASSERT_TRUE(Run("door, twin, other, guard = str2renid('65537'), str2renid('65538'), str2renid('65539'),"
                        " str2renid('65540') dead = str2renid('131073')"));
    }
    void TearDown() override
    {
        // The callbacks are unhooked before the tables they read are emptied. The tables outlive
        // the test object, and leftovers would upset counts elsewhere, such as the three loads or
        // the empty attribute table.
        MorvekLua::SetRenScriptSource({});
        MorvekLua::SetRenNameResolver(nullptr);
        FakeRens().clear();
        FakeAttribs().clear();
        FakeLoads().clear();
        ScriptHostTest::TearDown();
    }
};

TEST_F(RenModule, FindsEntitiesByNameCrcAndFolder)
{
    // GetAllInPath('level') counts 3: door and twin from the hall plus other, while guard in the
    // root is left out. With true only other remains. FindByCRC of door's path gives nil because
    // that key is a folder's CRC, which no entity bears as a name.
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
        {"#ren.GetAllInPath('level')", "3"},               // the hall lies below: recursive
        {"#ren.GetAllInPath('level', true)", "1"},         // the folder alone
        {"ren.GetName(door)", ""},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    ASSERT_TRUE(Run(("first = ren.FindByCRC(str2renid('" + std::to_string(NameCrc("twin")) + "'))").c_str()));
    EXPECT_EQ(Eval("first == twin"), "true");  // the first of the two in slot order
}

// The rows run in order on one world and each read checks the write before it, so moving a row
// changes what later rows see.
TEST_F(RenModule, ScriptsShowHideSuspendAndDestroyEntities)
{
    // Parentheses around a call cut it to exactly one value, so a function that returns nothing
    // reads as nil. When crate is made, door is gone but guard is still the highest, so crate gets
    // 0x10005.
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

// Tells apart a fixed failure value such as false or 0, a nil, and no value at all, which
// select('#') shows as 0. MakeInvisible answers true even for a dead handle.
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
        {"ren.AttribExists(dead, 'ren_test_count')", "false"},
        {"ren.AttribGetBoolean(dead, 'ren_test_armed')", "false"},
        {"ren.AttribGetFloat(dead, 'ren_test_speed')", "0"},
        {"ren.AttribGetInt(dead, 'ren_test_count')", "0"},
        {"ren.AttribGetString(dead, 'ren_test_label')", "nil"},
        {"ren.AttribGetString(nil, {})", ""},             // the handle 0: the name is not read
        {"V(ren.AttribGetVector(dead, 'ren_test_offset'))", "0 0 0 0"},
        {"select('#', ren.AttribSetInt(dead, 'ren_test_count', 3))", "0"},
        {"select('#', ren.AttribSetString(dead, 'ren_test_label', 'x'))", "0"},
        {"select('#', ren.AttribSetBoolean(dead, 'ren_test_armed', true))", "0"},
        {"select('#', ren.AttribSetFloat(dead, 'ren_test_speed', 2))", "0"},
        {"select('#', ren.AttribSetVector(dead, 'ren_test_offset', math.Vector(1, 2, 3)))", "0"},
        {"select('#', ren.GetAllRensInPrefab(dead))", "0"},
        {"ren.GetPathStringDebug(dead)", "(error)"},
        {"ren.IsSectorVisible(dead)", "false"},
        {"ren.IsInView(dead)", "false"},                  // never asks the renderer
        {"ren.IsOfActorType(dead, nil)", "false"},        // the file is read only for a live entity
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    EXPECT_EQ(FakeRens().size(), 4u);
    EXPECT_TRUE(FakeAttribs().empty()) << "a dead handle's writes reach no entity";
}

// Attributes by tag name, each kind written and read back; an unknown name
// is no tag; strict values raise.
TEST_F(RenModule, ScriptsWriteAndReadAttributesOfEachKind)
{
    // Two writes are converted on the way: the number 1 counts as true, and the fourth vector
    // component, 9, is lost, so it reads back as 0.
    ASSERT_TRUE(Run("ren.AttribSetInt(door, 'ren_test_count', 7) ren.AttribSetFloat(door, 'ren_test_speed', 2.5)"
                    " ren.AttribSetString(door, 'ren_test_label', 'north') ren.AttribSetBoolean(door, 'ren_test_armed', 1)"
                    " ren.AttribSetVector(door, 'ren_test_offset', math.Vector(1, 2, 3, 9))"));
    // twin is never written to, so its rows show what a live entity without the attribute gives.
    // The pcall rows expect false because the call raises: for 0/0 as an integer, a word as a
    // float, nil as a tag name.
    const std::pair<const char*, const char*> cases[] = {
        {"ren.AttribGetInt(door, 'ren_test_count')", "7"},
        {"ren.AttribGetFloat(door, 'ren_test_speed')", "2.5"},
        {"ren.AttribGetString(door, 'ren_test_label')", "north"},
        {"ren.AttribGetBoolean(door, 'ren_test_armed')", "true"},
        {"V(ren.AttribGetVector(door, 'ren_test_offset'))", "1 2 3 0"},   // w is 0
        {"ren.AttribExists(door, 'ren_test_count')", "true"},
        {"ren.AttribExists(twin, 'ren_test_count')", "false"},
        {"ren.AttribGetString(twin, 'ren_test_label')", "nil"},                 // no text
        {"V(ren.AttribGetVector(twin, 'ren_test_offset'))", "0 0 0 0"},
        {"pcall(ren.AttribSetInt, door, 'ren_test_count', 0/0)", "false"},
        {"pcall(ren.AttribSetFloat, door, 'ren_test_speed', 'fast')", "false"},
        {"pcall(ren.AttribGetInt, door, nil)", "false"},
        {"select(2, pcall(ren.AttribSetVector, door, 'ren_test_offset', 3)):find('invalid vector') ~= nil", "true"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    ASSERT_TRUE(Run("ren.AttribSetBoolean(door, 'ren_test_armed', nil) ren.AttribSetInt(door, 'no_such_tag', 4)"));
    EXPECT_EQ(Eval("ren.AttribGetBoolean(door, 'ren_test_armed')"), "false");
    EXPECT_EQ(FakeAttribs().count({0x10001, Def::kNoAttribTag}), 1u) << "an unknown name goes on as the tag -1";
    // The 7 survives two later attempts: 0/0 raised before it reached the source, and the 4 was
    // stored under the unknown tag's key.
    EXPECT_EQ(FakeAttribs().at({0x10001, NameCrc("ren_test_count")}).value.integer, 7);
}

// Players, prefab members, path texts and actors loaded by file.
TEST_F(RenModule, ScriptsListPlayersAndPrefabMembersAndLoadActors)
{
    // The LoadActor rows that name a file also fill FakeLoads, so adding or removing one shifts
    // the count and indices checked below.
    const std::pair<const char*, const char*> cases[] = {
        {"ren.GetPlayer(0) == guard", "true"},
        {"ren.GetPlayer('ignored', 1) == door", "true"},   // the index is the last argument
        {"ren.GetPlayer() == guard", "true"},               // none reads as 0
        {"ren.GetPlayer(7)", "nil"},
        {"#ren.GetAllPlayers()", "2"},
        {"ren.GetAllPlayers()[2] == door", "true"},
        {"#ren.GetAllRensInPrefab(door)", "2"},
        {"ren.GetAllRensInPrefab(door)[1] == twin", "true"},
        {"select('#', ren.GetAllRensInPrefab(twin))", "0"},  // no group: nil
        {"ren.GetPathStringDebug(door)", "level/hall"},
        {"ren.PathToStringDebug(ren.GetPath(other))", "level"},
        {"ren.PathToStringDebug('level')", "(error)"},      // a key only as a light userdata
        {"ren.LoadActor('Plenk/Actors/crate.actor.xml') == door", "true"},
        {"ren.LoadActor('Plenk/Actors/none.actor.xml')", "nil"},
        {"pcall(ren.LoadActor, nil)", "false"},
        {"ren.FindRelativePath('..', ren.GetPath(door)) == ren.GetPath(other)", "true"},
        {"ren.FindRelativePath(nil, ren.GetPath(door)) == ren.GetPath(door)", "true"},   // the base itself
        {"ren.IsSectorVisible(door)", "true"},
        {"ren.IsSectorVisible(twin)", "false"},
        {"ren.IsInView(door)", "true"},
        {"ren.IsInView(twin)", "false"},
        {"ren.IsOfActorType(guard, 'guard.actor.xml')", "true"},
        {"ren.IsOfActorType(door, 'guard.actor.xml')", "false"},
        {"pcall(ren.IsOfActorType, guard, nil)", "false"},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(Eval(expression), expected) << expression;
    ASSERT_TRUE(Run("ren.LoadActor('Plenk/Actors/crate.actor.xml', string.rep('n', 70), math.Vector(2, 2, 2, 1))"));
    // Two loads come from the table, crate and none, and one from the line above. LoadActor(nil)
    // raised before it reached the source and left no record.
    ASSERT_EQ(FakeLoads().size(), 3u);
    EXPECT_FALSE(FakeLoads()[0].named) << "without a name the asset's own is made unique";
    EXPECT_EQ(FakeLoads()[0].scale[0], 1.0f);
    // The name of 70 characters arrives cut to 63.
    EXPECT_EQ(FakeLoads()[2].name, std::string(63, 'n'));
    EXPECT_EQ(FakeLoads()[2].scale[1], 2.0f);
}

} // namespace
