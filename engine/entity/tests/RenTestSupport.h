#pragma once
// A fresh entity table and default hooks for each test.

#include "engine/entity/Ren.h"
#include "engine/entity/RenHooks.h"

#include <gtest/gtest.h>

class RenTableFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Morvek::ResetRenHooks();
        Morvek::SetRenCreatedHook(nullptr);
        Morvek::RenInitTable(false);
    }
    void TearDown() override
    {
        Morvek::RenDisposeTable();
        Morvek::ResetRenHooks();
        Morvek::SetRenCreatedHook(nullptr);
    }
};
