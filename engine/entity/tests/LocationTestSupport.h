#pragma once
// A fresh entity table with a location manager and default location hooks.

#include "engine/entity/LocationManager.h"
#include "engine/entity/tests/RenTestSupport.h"

class LocationFixture : public RenTableFixture {
protected:
    void SetUp() override
    {
        RenTableFixture::SetUp();
        Morvek::ResetLocationHooks();
        Morvek::gpLocationManager = new Morvek::LocationManager();
    }
    void TearDown() override
    {
        Morvek::gpLocationManager->DestroyAllComps();
        RenTableFixture::TearDown();
        delete Morvek::gpLocationManager;
        Morvek::gpLocationManager = nullptr;
        Morvek::ResetLocationHooks();
    }
    // A new entity with a location at (x, y, z).
    Morvek::Ren* Place(const char* name, float x, float y, float z)
    {
        Morvek::Ren* ren = Morvek::RenCreate(name, 0);
        Morvek::LocationComp* loc = Morvek::gpLocationManager->GetOrCreateLocationComp(ren->renID);
        loc->matrix.m[3][0] = x;
        loc->matrix.m[3][1] = y;
        loc->matrix.m[3][2] = z;
        loc->UpdatePrevPosition();
        return ren;
    }
};
