#include "game/locomotion/tests/NavTestSupport.h"

#include "engine/entity/LocationManager.h"
#include "engine/entity/PathTable.h"
#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/NameCrc.h"

namespace NavTest {

std::string GridName(const char* stem, int column, int row)
{
    return std::string(stem) + "_" + std::to_string(column) + "_" + std::to_string(row);
}

void NavFixture::SetUp()
{
    Morvek::RenInitTable(false);
    Morvek::gpLocationManager = new Morvek::LocationManager;
    nav = new Morvek::NavManager;
    nav->Start();
    nav->SetSkipLinkBuild(false);
    Morvek::gpNavManager = nav;
}

void NavFixture::TearDown()
{
    Morvek::gpNavManager = nullptr;
    delete nav;
    nav = nullptr;
    Morvek::RenDestroyAll(false);
    delete Morvek::gpLocationManager;
    Morvek::gpLocationManager = nullptr;
    Morvek::RenDisposeTable();
    Morvek::GetPathTable().Clear();
}

uint32_t NavFixture::Folder(const std::string& folder)
{
    return Morvek::GetPathTable().RegisterFolders(folder.c_str(), true);
}

Morvek::NavComp* NavFixture::Add(const Point& p)
{
    NavPointDef& marker = markers.emplace_back();
    marker = NavPointDef{};
    marker.mfRadius = p.radius;
    marker.mfHeight = p.height;
    marker.mExtraCostInMetars = p.cost;
    marker.mPathForDestruction = p.tracked ? 1 : 0;
    std::vector<std::string>& texts = linkTexts.emplace_back(p.links);
    std::vector<char*>& pointers = linkPointers.emplace_back();
    for (std::string& text : texts)
        pointers.push_back(text.data());
    marker.mpEdgesCount = uint32_t(pointers.size());
    marker.mpEdges = pointers.data();
    return nav->AddNavComp(Morvek::kNoRen, NameCrc(p.name.c_str()), Folder(p.folder), VintraMath::Vec4(p.x, p.y, p.z),
                           &marker, p.flags);
}

void NavFixture::Build()
{
    nav->InitPostWorldLoad();
}

void NavFixture::Grid(int columns, int rows, float spacing, float radius, const char* stem)
{
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            Point p;
            p.name = GridName(stem, column, row);
            p.x = column * spacing;
            p.z = row * spacing;
            p.radius = radius;
            if (column + 1 < columns)
                p.links.push_back(GridName(stem, column + 1, row));
            if (row + 1 < rows)
                p.links.push_back(GridName(stem, column, row + 1));
            Add(p);
        }
    }
}

Morvek::NavComp* NavFixture::Node(const std::string& name, const std::string& folder) const
{
    return nav->FindNavCompByName(name.c_str(), Folder(folder));
}

} // namespace NavTest
