// Sector load groups along the route from a start sector to an end sector,
// and the files of the level-pack build.

#include "JovTech/System/MorvekRenderer/Visibility/SectorLoadGroups.h"
#include "JovTech/System/MorvekRenderer/tests/SectorWorld.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalog.h"
#include "JovTech/Core/LibJOV/assets/AssetCatalogState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace Morvek::test {
namespace {

// Builds small sector graphs by name and checks which load group each sector gets between a start
// and an end sector. Graph fills the shared sector and portal tables, DumpSectorGraph writes
// groups and route flags into the sectors, and Group reads a group back by name. Graph therefore
// has to run before a dump. The file tests derive from the same fixture and run the dump in build
// mode inside a scratch working directory, so that its output can be read back as text.
class SectorLoadGroups : public SectorWorld {
protected:
    // Sectors by name, then the doors between them (a pair per link), linked.
    void Graph(const std::vector<std::string>& names, const std::vector<std::pair<std::string, std::string>>& links)
    {
        // Init gets c_str() pointers into this member, which lives as long as the fixture, while
        // the argument may be a temporary.
        mNames = names;
        // Appended first, so the reference sector is entry 0 and names[i] becomes sector i + 1.
        Sector* reference = AppendSector();
        reference->Init(nullptr, "UNSECTORED", 0, kSectorNotAnArea);
        System().referenceSector = reference;
        for (size_t i = 0; i < mNames.size(); ++i)
            AppendSector()->Init(nullptr, mNames[i].c_str(), int(i + 1), 0);
        // The doors below refer to their sectors by name, and a name that is not found falls back
        // to the reference sector, so the names go in first.
        RegisterSectorNames();
        // Gives each door a plane of its own, at x = 10, 20, 30 and so on in the order of the
        // links.
        float at = 0;
        for (const auto& [from, to] : links)
            AddDoorX("door", from.c_str(), to.c_str(), at += 10);
        LinkPortalsToSectors();
    }
    static std::vector<std::string> Chain(const char* prefix, int count)
    {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(prefix + std::to_string(i));
        return names;
    }
    // Appends one link per neighbouring pair, so n names give n - 1 links. Writing i + 1 < size()
    // keeps an empty chain from wrapping the unsigned size.
    static void Link(std::vector<std::pair<std::string, std::string>>& links, const std::vector<std::string>& chain)
    {
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            links.emplace_back(chain[i], chain[i + 1]);
    }
    // The name must be that of a registered sector, because S gives null for others and the result
    // is dereferenced.
    static int Group(const std::string& name) { return S(name.c_str())->loadGroup; }

    std::vector<std::string> mNames;
};

TEST_F(SectorLoadGroups, StartEqualToEndGivesOneGroup)
{
    Graph({"A", "B"}, {{"A", "B"}});
    // The route is the single sector A, so B, one door away, can only join group 0.
    ASSERT_TRUE(DumpSectorGraph(System(), "A", "A", false));
    EXPECT_EQ(Group("A"), 0);
    EXPECT_EQ(Group("B"), 0);
    EXPECT_EQ(Group("UNSECTORED"), -1);  // reaches no route sector
    EXPECT_EQ(S("A")->flags & (kSectorStart | kSectorEnd | kSectorOnRoute), kSectorStart | kSectorEnd | kSectorOnRoute);
}

TEST_F(SectorLoadGroups, SideRoomsAndDetoursJoinTheRouteGroups)
{
    // R0 .. R5 is the route; X and its inner room Y hang off R1; M1 .. M4 is a longer way round from R1 to R5.
    std::vector<std::string> names = Chain("R", 6);
    for (const char* extra : {"X", "Y", "M1", "M2", "M3", "M4", "Named"})
        names.push_back(extra);
    std::vector<std::pair<std::string, std::string>> links;
    Link(links, Chain("R", 6));
    // From R1 to R5 this way takes five doors against four along the R chain, so the shortest
    // route stays on R0 .. R5.
    Link(links, {"R1", "M1", "M2", "M3", "M4", "R5"});
    links.emplace_back("R1", "X");
    links.emplace_back("X", "Y");
    Graph(names, links);
    // Named has no door at all, so its group cannot come from the graph and must come from this
    // name.
    S("Named")->loadGroupNameCrc = NameCrc("R3");

    ASSERT_TRUE(DumpSectorGraph(System(), "R0", "R5", false));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Group("R" + std::to_string(i)), i);
    EXPECT_EQ(Group("X"), 1);
    EXPECT_EQ(Group("Y"), 1);
    EXPECT_EQ(Group("M1"), 1);  // next to R1, far from R5
    EXPECT_EQ(Group("M2"), 3);  // between, narrowed to groups 2 .. 4
    EXPECT_EQ(Group("M3"), 3);
    EXPECT_EQ(Group("M4"), 5);
    EXPECT_EQ(Group("Named"), 3);  // its settings name the sector whose group it takes
    // The only door of R0 leads to R1, so no way to R5 can avoid it.
    EXPECT_NE(S("R1")->flags & kSectorRequired, 0u);
    EXPECT_EQ(S("R2")->flags & kSectorRequired, 0u);  // the detour goes around it
}

TEST_F(SectorLoadGroups, FortyRouteSectorsMergeIntoThirtyTwoGroups)
{
    std::vector<std::pair<std::string, std::string>> links;
    Link(links, Chain("R", 40));
    Graph(Chain("R", 40), links);
    ASSERT_TRUE(DumpSectorGraph(System(), "R0", "R39", false));
    // Eight merges of neighbouring pairs, the fewest sectors first.
    EXPECT_EQ(Group("R0"), 0);
    EXPECT_EQ(Group("R1"), 0);
    // Forty sectors need eight merges to fit 32 groups: R0+R1 up to R14+R15 become groups 0 to 7,
    // and R16 to R39 keep a group each, 8 to 31.
    EXPECT_EQ(Group("R15"), 7);
    EXPECT_EQ(Group("R16"), 8);
    EXPECT_EQ(Group("R39"), 31);
    // The reference sector takes part in the loop too, but a group of -1 cannot raise the maximum.
    int highest = 0;
    for (const Sector& sector : System().sectors)
        highest = std::max(highest, int(sector.loadGroup));
    EXPECT_EQ(highest, kMaxLoadGroups - 1);
}

TEST_F(SectorLoadGroups, NoRouteNoGroups)
{
    Graph({"A", "B", "C"}, {{"A", "B"}});
    EXPECT_FALSE(DumpSectorGraph(System(), "A", "C", false));  // C cannot be reached
    EXPECT_FALSE(DumpSectorGraph(System(), "A", "missing", false));
    EXPECT_FALSE(DumpSectorGraph(System(), "", "A", false));
    EXPECT_FALSE(DumpSectorGraph(System(), "A", nullptr, false));
}

class SectorGraphFiles : public SectorLoadGroups {
protected:
    // The working directory belongs to the whole process, so the old one is saved before the
    // change. The process id in the folder name keeps test runs in parallel from sharing files.
    void SetUp() override
    {
        SectorLoadGroups::SetUp();
        mOld = std::filesystem::current_path();
        mFolder = std::filesystem::temp_directory_path() / ("sector_graph_" + std::to_string(getpid()));
        std::filesystem::create_directories(mFolder);
        std::filesystem::current_path(mFolder);
    }
    void TearDown() override
    {
        // Leaves the scratch folder before deleting it, so that later tests do not run in a
        // directory that is gone.
        std::filesystem::current_path(mOld);
        std::filesystem::remove_all(mFolder);
        SectorLoadGroups::TearDown();
    }
    // Reads in binary mode so that the \r\n line ends reach the comparison unchanged. A file that
    // cannot be opened gives an empty string.
    std::string Read(const char* name)
    {
        std::ifstream in(mFolder / "LevelPacks" / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path mOld, mFolder;
};

TEST_F(SectorGraphFiles, BuildModeWritesTheGroupNamesAndTheGraph)
{
    Graph({"Start", "Mid", "End", "Side"}, {{"Start", "Mid"}, {"Mid", "End"}, {"Mid", "Side"}});
    AssetCatalog::Init(nullptr, "Shared/AssetPaths.txt", "AssetCatalog_Generic.txt", false, true);
    ASSERT_NE(AssetCatalog::State(), nullptr);
    // The result and the catalog's values are copied out first and asserted only after Shutdown,
    // since a failing ASSERT returns at once and would leave the catalog running for later tests.
    const bool routed = DumpSectorGraph(System(), "Start", "End", true);
    const int catalogGroups = AssetCatalog::GetLoadGroupCount(AssetCatalog::State());
    const std::string secondName = AssetCatalog::State()->groupNames[1];
    AssetCatalog::Shutdown();
    ASSERT_TRUE(routed);
    EXPECT_EQ(catalogGroups, 3);  // the catalog has the group names
    EXPECT_EQ(secondName, "Mid");
    // One line per group, named after its route sector. Side shares group 1 with Mid and so has no
    // line.
    EXPECT_EQ(Read("LoadGroupNames.txt"), "[Start]\r\n[Mid]\r\n[End]\r\n");
    const std::string graph = Read("SectorGraph.dot");
    // With position 0, rfind can match only at the very start, which makes this a test of the
    // prefix.
    EXPECT_EQ(graph.rfind("digraph Sectors {\n\tnode [\n\t\tfontname = \"Arial\"\n", 0), 0u);
    // Side sits in Mid's cluster but is not on the route, so it lacks the double border and the
    // colour.
    EXPECT_NE(graph.find("\tsubgraph cluster1 {\n\t\tstyle=filled;\n\t\tcolor=lightgrey;\n\t\tlabel=\"Loading Group 1\";\n"
                         "\t\tMid [peripheries=2,color=\"#487FF0\"];\n\t\tSide;\n\t}\n"),
              std::string::npos);
    EXPECT_NE(graph.find("\t\tStart [peripheries=2,color=\"#7FFF7F\"];\n"), std::string::npos);
    EXPECT_NE(graph.find("\t\tEnd [peripheries=2,color=\"#FF7F7F\"];\n"), std::string::npos);
    EXPECT_NE(graph.find("\t Start -> Mid [style=bold];\n"), std::string::npos);
    EXPECT_NE(graph.find("\t Mid -> End [style=bold];\n"), std::string::npos);
    EXPECT_EQ(graph.find("\t End -> Mid"), std::string::npos);  // from a higher group: not drawn
    // Side and Mid share a group, so the link has no direction of loading and is drawn without an
    // arrowhead.
    EXPECT_NE(graph.find("\t Side -> Mid [arrowhead=none];\n"), std::string::npos);
    EXPECT_EQ(graph.substr(graph.size() - 3), "}\n\n");

    // Without a route both files are still written, with no groups and each pair drawn once.
    EXPECT_FALSE(DumpSectorGraph(System(), "Start", "Nowhere", true));
    // The first dump left three names here, so an empty text shows that the old list is gone.
    EXPECT_EQ(Read("LoadGroupNames.txt"), "");
    const std::string plain = Read("SectorGraph.dot");
    EXPECT_EQ(plain.find("subgraph"), std::string::npos);
    EXPECT_NE(plain.find("\t Start -> Mid [arrowhead=none];\n"), std::string::npos);
    EXPECT_EQ(plain.find("\t Mid -> Start"), std::string::npos);
}

} // namespace
} // namespace Morvek::test
