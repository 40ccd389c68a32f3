#include "engine/entity/PathTable.h"
#include "engine/entity/RenFind.h"
#include "engine/entity/tests/RenTestSupport.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

#include <cstring>
#include <string>
#include <vector>
#include <thread>

using namespace Morvek;

namespace {

class PathTest : public RenTableFixture {
protected:
    void SetUp() override
    {
        RenTableFixture::SetUp();
        GetPathTable().Clear();
    }
    void TearDown() override
    {
        GetPathTable().Clear();
        RenTableFixture::TearDown();
    }
    PathTable& Paths() { return GetPathTable(); }
};

} // namespace

TEST_F(PathTest, AddPathStoresTheLeafWithItsSeparatorUnderTheParentsKey)
{
    const uint32_t key = Paths().AddPath("level\\room/crate");
    EXPECT_EQ(key, NameCrc("level/room/crate"));
    EXPECT_EQ(Paths().GetParent(key), NameCrc("level/room"));
    EXPECT_STREQ(Paths().GetName(NameCrc("/crate")), "/crate");
    const uint32_t solo = Paths().AddPath("solo");
    EXPECT_EQ(Paths().GetParent(solo), 0u);
    EXPECT_STREQ(Paths().GetName(NameCrc("solo")), "solo");
    EXPECT_EQ(Paths().AddPath(nullptr), NameCrc("__NULL__"));
    EXPECT_EQ(Paths().AddPath("/top"), NameCrc("/top"));  // a leading separator is not a split
}

TEST_F(PathTest, RegisterFoldersBuildsTheChainAndStopsBeforeTheLastUnlessAsked)
{
    EXPECT_EQ(Paths().RegisterFolders("level/room/crate", false), NameCrc("level/room"));
    EXPECT_EQ(Paths().FolderCount(), 2u);
    EXPECT_EQ(Paths().RegisterFolders("level/room/props", true), NameCrc("level/room/props"));
    EXPECT_EQ(Paths().GetParent(NameCrc("level/room/props")), NameCrc("level/room"));
    EXPECT_EQ(Paths().GetParent(NameCrc("level/room")), NameCrc("level"));
    EXPECT_STREQ(Paths().GetName(NameCrc("props")), "props");
    // ".." and "." count only as the first component.
    EXPECT_EQ(Paths().RegisterFolders("../a", true), NameCrc("../a"));
    EXPECT_EQ(Paths().GetParent(NameCrc("../a")), 0u);
    const std::string longName(300, 'n');
    const uint32_t longKey = Paths().RegisterFolders(("level/" + longName).c_str(), true);
    EXPECT_EQ(Paths().GetParent(longKey), NameCrc("level"));
}

// A relative text from a base: each row (text, base, the folder reached).
TEST_F(PathTest, ResolvePathWalksARelativeTextFromItsBase)
{
    Paths().RegisterFolders("level/room/props", true);
    const uint32_t room = NameCrc("level/room");
    const struct {
        const char* text;
        uint32_t base;
        uint32_t reached;
    } rows[] = {
        {nullptr, room, room},
        {"", room, room},
        {"props", room, NameCrc("level/room/props")},
        {"./props/", room, NameCrc("level/room/props")},
        {"..", room, NameCrc("level")},
        {"../hall\\east", room, NameCrc("level/hall/east")},   // unknown folders are reached too
        {"../../..", room, 0u},                                 // climbing past the root stays there
        {"level/room", 0u, room},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Paths().ResolvePath(row.text, row.base), row.reached) << (row.text ? row.text : "(null)");
}

TEST_F(PathTest, SplitPathResolvesFoldersAgainstABaseWithParentSteps)
{
    Paths().RegisterFolders("level/room/props", true);
    const char* leaf = nullptr;
    uint32_t folder = 0;
    EXPECT_TRUE(Paths().SplitPath("room/props/crate", NameCrc("level"), &leaf, &folder));
    EXPECT_STREQ(leaf, "crate");
    EXPECT_EQ(folder, NameCrc("level/room/props"));
    EXPECT_TRUE(Paths().SplitPath("../../room/props/crate", NameCrc("level/room/props"), &leaf, &folder));
    EXPECT_EQ(folder, NameCrc("level/room/props"));
    EXPECT_TRUE(Paths().SplitPath("../crate", NameCrc("level/room"), &leaf, &folder));
    EXPECT_EQ(folder, NameCrc("level"));
    EXPECT_FALSE(Paths().SplitPath("nowhere/crate", NameCrc("level"), &leaf, &folder));
    EXPECT_EQ(folder, 0u);
    EXPECT_STREQ(leaf, "crate");
    EXPECT_TRUE(Paths().SplitPath(nullptr, 7, &leaf, &folder));
    EXPECT_EQ(leaf, nullptr);
    EXPECT_EQ(folder, 7u);
    EXPECT_EQ(Paths().MakeFullKey("props/crate", NameCrc("level/room")), NameCrc("level/room/props/crate"));
    EXPECT_EQ(Paths().MakeFullKey(nullptr, 9), 9u);
}

TEST_F(PathTest, PathTextJoinsTheStoredNamesAndStopsOnAFolderLoop)
{
    Paths().RegisterFolders("level", true);
    Paths().AddPath("level/room");
    char buffer[PathTable::kPathTextSize];
    EXPECT_TRUE(Paths().BuildPathText(buffer, NameCrc("level/room")));
    EXPECT_STREQ(buffer, "level/room");
    EXPECT_FALSE(Paths().BuildPathText(buffer, NameCrc("elsewhere")));
    EXPECT_STREQ(buffer, "");

    // "loop/RC\x03@@P" has the CRC of "loop": that folder becomes its own parent.
    const uint32_t loop = Paths().AddPath("loop/RC\x03@@P");
    ASSERT_EQ(loop, NameCrc("loop"));
    ASSERT_EQ(Paths().GetParent(loop), loop);
    EXPECT_FALSE(Paths().BuildPathText(buffer, loop));
    EXPECT_LT(std::strlen(buffer), PathTable::kPathTextSize);

    const Ren* ren = RenCreateInPath("crate", "level/room");
    EXPECT_STREQ(RenGetFullPath(ren, buffer), "level/room");
    EXPECT_STREQ(RenGetFolderText(ren, buffer), "level/room/");
}

// However a folder chain came about (folders registered a component at a
// time, paths added with their leaf's separator, or both), its text reads
// back as the path, so that the text's key is the folder's key again.
TEST_F(PathTest, PathTextSpellsEveryFolderChainWithItsSeparators)
{
    const struct {
        const char* name;
        std::vector<std::string> folders, paths;  // registered (with the last), then added
        const char* spelled;
    } cases[] = {
        {"registered folders", {"level/hall/north"}, {}, "level/hall/north"},
        {"a path under registered folders", {"level/hall"}, {"level/hall/north"}, "level/hall/north"},
        {"paths alone", {}, {"level", "level/hall", "level/hall/north"}, "level/hall/north"},
        {"a registered folder under a path", {"level/hall/north"}, {"level"}, "level/hall/north"},
        {"backslashes kept as added", {"level"}, {"level\\hall"}, "level\\hall"},
        {"a path that starts with a separator", {}, {"/top"}, "/top"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Paths().Clear();
        for (const std::string& f : c.folders)
            Paths().RegisterFolders(f.c_str(), true);
        for (const std::string& p : c.paths)
            Paths().AddPath(p.c_str());
        char buffer[PathTable::kPathTextSize];
        const uint32_t key = NameCrc(c.spelled);
        ASSERT_TRUE(Paths().BuildPathText(buffer, key));
        EXPECT_STREQ(buffer, c.spelled);
        EXPECT_EQ(NameCrc(buffer), key);
    }
    // A chain longer than the buffer stops at its budget, separators counted.
    Paths().Clear();
    std::string deep = "a";
    for (int i = 0; i < 500; ++i)  // 2,501 characters in 501 folders
        deep += "/bbbb";
    const uint32_t key = Paths().RegisterFolders(deep.c_str(), true);
    char buffer[PathTable::kPathTextSize];
    ASSERT_TRUE(Paths().BuildPathText(buffer, key));
    EXPECT_EQ(std::strlen(buffer), PathTable::kPathTextSize - 1);
    EXPECT_EQ(std::string(buffer), deep.substr(0, PathTable::kPathTextSize - 1));
}

TEST_F(PathTest, NameLookUpsFindAnyFolderWithKeyZeroAndUserPrefixedTexts)
{
    Paths().RegisterFolders("level/room", true);
    Ren* inRoom = RenCreateInPath("crate", "level/room");
    Ren* inLevel = RenCreateInPath("crate", "level");
    Ren* other = RenCreateInPath("barrel", "level/room");
    EXPECT_EQ(RenFindByNameAndPath(NameCrc("crate"), 0), inRoom);
    EXPECT_EQ(RenFindByNameAndPath(NameCrc("crate"), NameCrc("level")), inLevel);
    EXPECT_EQ(RenFindIdByNameAndPath(NameCrc("crate"), NameCrc("nowhere")), kNoRen);
    Ren* all[kRenFindAllMax];
    EXPECT_EQ(RenFindAll(all, NameCrc("crate"), 0), 2);

    Ren* found = nullptr;
    EXPECT_TRUE(RenFindInPath(&found, "room/barrel", NameCrc("level"), false));
    EXPECT_EQ(found, other);
    EXPECT_TRUE(RenFindInPath(&found, "/user/barrel", NameCrc("level/room"), false));
    EXPECT_EQ(found, other);
    EXPECT_EQ(RenFind("/user/../crate", NameCrc("level/room"), false), inLevel);
    EXPECT_EQ(RenFindByNameCrcPath("crate", "level/room"), inRoom);
    EXPECT_FALSE(RenFindInPath(&found, "cellar/crate", NameCrc("level"), false));
    EXPECT_TRUE(RenFindInPath(&found, "", 0, false));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(RenGetPath(other->renID), NameCrc("level/room"));
}

TEST_F(PathTest, CachedLookUpSeesTheEntityGoAndCachesPerThread)
{
    const RenID first = RenCreateInPath("crate", "a")->renID;
    EXPECT_EQ(RenFindIdByNameAndPath(NameCrc("crate"), 0), first);
    RenDestroy(first);
    EXPECT_EQ(RenFindIdByNameAndPath(NameCrc("crate"), 0), kNoRen);
    const RenID second = RenCreateInPath("crate", "b")->renID;
    EXPECT_EQ(RenFindIdByNameAndPath(NameCrc("crate"), 0), second);
    RenID fromThread = kNoRen;
    std::thread([&] { fromThread = RenFindIdByNameAndPath(NameCrc("crate"), NameCrc("b")); }).join();
    EXPECT_EQ(fromThread, second);
}

TEST_F(PathTest, UniqueNamesAvoidEveryExistingEntity)
{
    char buffer[kRenNameBufferSize];
    ASSERT_TRUE(RenMakeUniqueName(buffer, "guard"));
    EXPECT_EQ(std::string(buffer).rfind("_guard_", 0), 0u) << buffer;
    RenCreate(buffer, 0);
    char next[kRenNameBufferSize];
    ASSERT_TRUE(RenMakeUniqueName(next, "guard"));
    EXPECT_STRNE(next, buffer);
    ASSERT_TRUE(RenMakeUniqueName(buffer, nullptr));
    EXPECT_EQ(std::string(buffer).rfind("_Entity_", 0), 0u);
    const std::string longBase(80, 'b');
    ASSERT_TRUE(RenMakeUniqueName(buffer, longBase.c_str()));
    EXPECT_LE(std::strlen(buffer), 63u);
}
