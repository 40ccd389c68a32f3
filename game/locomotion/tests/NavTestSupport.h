// Navigation tests: a manager of their own with Nav Point records made in
// memory, so that a graph can be laid out in a few lines and built the way
// a loaded world builds it.
#pragma once

#include "game/locomotion/NavManager.h"

#include "JovTech/Core/LibJOV/schemas/GeneratedSchemaTypes.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace NavTest {

// One Nav Point: where its floor is, its cylinder and the names it links to.
struct Point {
    std::string name;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::vector<std::string> links;
    float radius = 1.0f;
    float height = 2.0f;
    int32_t flags = 0;
    float cost = 0.0f;
    std::string folder = "level";
    bool tracked = false;  // its support is tracked
};

class NavFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a node as its marker would; null when refused.
    Morvek::NavComp* Add(const Point& p);
    void Build();                                // the post-load step
    void Grid(int columns, int rows, float spacing, float radius = 1.0f, const char* stem = "g");  // linked right and down
    Morvek::NavComp* Node(const std::string& name, const std::string& folder = "level") const;
    static uint32_t Folder(const std::string& folder);

    Morvek::NavManager* nav = nullptr;

private:
    std::deque<NavPointDef> markers;
    std::deque<std::vector<std::string>> linkTexts;
    std::deque<std::vector<char*>> linkPointers;
};

std::string GridName(const char* stem, int column, int row);  // "g_2_1"

} // namespace NavTest
