// The game UI's test presentation: a scene root holding the contract
// elements the game's notices and updaters write (the UI contract, the
// mini-game widget, the swing meter and the timer), resident in an
// in-memory catalog, and a UI manager that loads it.
#pragma once

#include "JovTech/System/UI/KivraManager.h"
#include "JovTech/System/UI/UIElementAccess.h"
#include "JovTech/System/UI/UIHooks.h"
#include "JovTech/System/UI/UIServices.h"
#include "JovTech/System/UI/tests/UITestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace GameUITest {

using UITest::Id;

inline BgfWrite::Document GamePresentation(const std::vector<std::string>& contracts)
{
    using BgfWrite::Attribute;
    namespace Kind = Kivra::Attr::Kind;
    BgfWrite::Document d;
    d.elements.push_back({1, Kind::Scene, {Attribute::Text(Id("name"), "root")}});
    d.root = {1, {}};
    uint64_t fileId = 2;
    for (const std::string& contract : contracts) {
        d.elements.push_back({fileId, Kind::Contract,
                              {Attribute::Text(Id("name"), contract), Attribute::Text(Id("_AKContractClass"), contract)}});
        d.root.children.push_back({fileId++, {}});
    }
    return d;
}

class GameUIFixture : public UITest::CatalogFixture {
protected:
    void SetUp() override
    {
        CatalogFixture::SetUp();
        Morvek::ResetUIServices();
        ui = std::make_unique<Morvek::KivraManager>();
        Morvek::gpKivraManager = ui.get();
    }
    void TearDown() override
    {
        if (ui) {
            ui->UnloadAll();
            ui->SetHooks(nullptr);
        }
        ui.reset();
        Morvek::gpKivraManager = nullptr;
        Morvek::ResetUIServices();
        CatalogFixture::TearDown();
    }
    // Loads the presentation of these contracts under a fresh name and runs its first frame.
    void Load(const std::vector<std::string>& contracts = {"UIContract", "MiniGameContract1", "SwingmeterContract",
                                                             "TimerContract"})
    {
        const std::string path = "ui/game" + std::to_string(loads++);
        File(path + ".xni", BgfWrite::Write(GamePresentation(contracts)));
        ASSERT_TRUE(ui->LoadPresentation(path.c_str()));
        ui->ThinkAll();   // the first frame files the contract elements by class
        ui->DrawOverlays();
    }
    Kivra::CElement* Contract(const char* name) const { return ui->FindContractElement(name); }
    bool Bool(const char* contract, const char* attribute, bool otherwise = false) const
    {
        return Morvek::UIGetElementBool(Contract(contract), Id(attribute), otherwise);
    }
    std::string Text(const char* contract, const char* attribute) const
    {
        return Morvek::UIGetElementString(Contract(contract), Id(attribute));
    }
    float Number(const char* contract, const char* attribute, float otherwise = -1.0f) const
    {
        return Morvek::UIGetElementFloat(Contract(contract), Id(attribute), otherwise);
    }
    bool Has(const char* contract, const char* attribute) const
    {
        return Morvek::UIElementHasAttribute(Contract(contract), Id(attribute));
    }

    std::unique_ptr<Morvek::KivraManager> ui;
    int loads = 0;
};

} // namespace GameUITest
