// A square grid of Nav Points for the benchmarks, each linked to its right
// and lower neighbours, added to the process-wide navigation manager (made
// here) and built the way a loaded world builds its graph. The markers live
// as long as the grid.
#pragma once

#include "engine/entity/PathTable.h"
#include "game/locomotion/NavManager.h"

#include "JovTech/Core/LibJOV/NameCrc.h"
#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <deque>
#include <string>
#include <vector>

struct NavGridBench {
    std::deque<NavPointDef> markers;
    std::deque<std::vector<std::string>> texts;
    std::deque<std::vector<char*>> pointers;

    NavGridBench(const char* stem, int side, float spacing, float radius)
    {
        auto Name = [stem](int column, int row) {
            return std::string(stem) + "_" + std::to_string(column) + "_" + std::to_string(row);
        };
        Morvek::gpNavManager = new Morvek::NavManager;
        Morvek::gpNavManager->Start();
        Morvek::gpNavManager->SetSkipLinkBuild(false);
        const uint32_t folder = Morvek::GetPathTable().RegisterFolders("level", true);
        for (int row = 0; row < side; ++row) {
            for (int column = 0; column < side; ++column) {
                NavPointDef& m = markers.emplace_back();
                m = NavPointDef{};
                m.mfRadius = radius;
                m.mfHeight = 2.0f;
                std::vector<std::string>& links = texts.emplace_back();
                if (column + 1 < side)
                    links.push_back(Name(column + 1, row));
                if (row + 1 < side)
                    links.push_back(Name(column, row + 1));
                std::vector<char*>& p = pointers.emplace_back();
                for (std::string& link : links)
                    p.push_back(link.data());
                m.mpEdgesCount = uint32_t(p.size());
                m.mpEdges = p.data();
                Morvek::gpNavManager->AddNavComp(Morvek::kNoRen, NameCrc(Name(column, row).c_str()), folder,
                                                 VintraMath::Vec4(column * spacing, 0.0f, row * spacing), &m, 0);
            }
        }
        Morvek::gpNavManager->InitPostWorldLoad();
    }
};
