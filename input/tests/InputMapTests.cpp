/*
 * Pushes input maps written inline as XML and checks what becomes of them: binding kinds, codes,
 * pressure ranges and conditionals, the folder a name is found in, and the answer to damaged text.
 * A test opens the pack with OpenMaps(), creates the input object with Start() and pushes maps by
 * name; it then inspects the loaded maps or feeds controller states and queries actions. The
 * application stays inactive meanwhile, so no poll overwrites the fed states. With QO_DEMO_DIR
 * defined, maps read from that folder are checked as well.
 */
#include "input/tests/InputTestSupport.h"
#include "tests/support/Mutator.h"

#include <cmath>
#include <fstream>
#include <iterator>

namespace {

using namespace InputTesting;
using Binding = MorvekInputBase::ButtonAxisConditionalsInfo;

class InputMaps : public InputTest {
protected:
    // The bindings of one action in a loaded map.
    const std::vector<Binding>* Bindings(const char* map, const char* action)
    {
        // Map names are compared as given, actions by their hash. The pointer belongs to the
        // loaded map; null stands for an unknown map, a map without items or an action that has no
        // entry.
        for (const auto& loaded : mInput->GetLoadedMaps()) {
            if (loaded->name != map || !loaded->items)
                continue;
            for (const auto& item : *loaded->items)
                if (item.action == NameCrc(action))
                    return item.bindings.get();
        }
        return nullptr;
    }
};

TEST_F(InputMaps, ButtonAttributesBecomeBindingFields)
{
    OpenMaps({{MapPath(kPlenkFolder, "default"),
               "<map>"
               "<button_mapping ACTION=\"Shoot\">"
               "  <BUTTON id=\"x360_btn_RTrig\" state=\"down\" minvalue=\"0.5\" maxvalue=\"1\" colour=\"red\"/>"
               "  <BUTTON id=\"x360_btn_LTrig\" minvalue=\"1\" state=\"sideways\"/>"
               "  <BUTTON id=\"x360_btn_A\" shift=\"true\" alt=\"TRUE\" state=\"Released\"/>"
               "  <BUTTON id=\"no_such_button\"/>"
               "  <BUTTON/>"
               "</button_mapping>"
               "<AXIS_MAPPING action=\"Move\">"
               "  <AXIS id=\"JoyZ\" stick=\"2\"/>"
               "  <AXIS id=\"x360_RThumb_x\" stick=\"2\" flip=\"true\"/>"
               "  <AXIS id=\"mystery\" down=\"x360_btn_LB\"/>"
               "  <BUTTON id=\"x360_btn_B\"/>"
               "</AXIS_MAPPING>"
               "<AXIS_MAPPING action=\"Inert\"><AXIS id=\"mystery\" down=\"x360_btn_LB\"/><AXIS id=\"JoyZ\" stick=\"2\"/>"
               "</AXIS_MAPPING>"
               "<BUTTON id=\"x360_btn_Y\"/>"
               "</map>"}});
    MorvekInput& input = Start(false);
    ASSERT_EQ(input.PushInputMap("default", 0), kInputOk);

    const auto* shoot = Bindings("default", "Shoot");
    ASSERT_NE(shoot, nullptr);
    ASSERT_EQ(shoot->size(), 3u) << "unknown and missing ids add nothing";
    EXPECT_EQ((*shoot)[0].kind, MorvekInputBase::kBindPadButton);
    EXPECT_EQ((*shoot)[0].code, 15u);
    EXPECT_EQ((*shoot)[0].wantedState, kInputDown);
    EXPECT_EQ((*shoot)[0].minPressure, 127) << "0.5 x 255 truncated";
    EXPECT_EQ((*shoot)[0].maxPressure, 255);
    EXPECT_EQ((*shoot)[1].minPressure, 255) << "only full pressure counts";
    EXPECT_EQ((*shoot)[1].wantedState, kInputPressed) << "an unknown state keeps Pressed";
    // Modifier attributes are bits added to the button number in the same code, so button 10 with
    // shift and alt is one combined value.
    EXPECT_EQ((*shoot)[2].code, 10u | MorvekInputBase::kModShift | MorvekInputBase::kModAlt);
    EXPECT_EQ((*shoot)[2].wantedState, kInputReleased);

    const auto* move = Bindings("default", "Move");
    ASSERT_NE(move, nullptr);
    ASSERT_EQ(move->size(), 4u);
    // The stick number sits from bit 16 up. JoyZ follows its stick attribute, but x360_RThumb_x
    // names stick 1 itself and ignores the 2.
    EXPECT_EQ((*move)[0].code, kAxisZ | (2u << 16)) << "joystick names take the stick attribute";
    EXPECT_EQ((*move)[1].code, kAxisX | MorvekInputBase::kAxisFlip | (1u << 16)) << "fixed names keep their stick";
    EXPECT_EQ((*move)[2].kind, MorvekInputBase::kBindNone) << "an unknown axis stays as an inert binding";
    ASSERT_NE((*move)[2].conditionals, nullptr);
    EXPECT_EQ((*move)[3].kind, MorvekInputBase::kBindPadButton) << "mappings may mix kinds";
    EXPECT_EQ(input.GetLoadedMaps().front()->items->size(), 3u) << "a binding outside a mapping adds nothing";

    // The inert axis binding's conditional still takes part in the axis query.
    input.SetControllerState(0, 0, 0, 0, 0, 0, 0, 0, 0, 0.75f, 0, 0, 0, nullptr, 0);
    // The twelve values are x, y and z for sticks 0 to 3, so 0.75 is Z of stick 2, which JoyZ is
    // bound to. LB is up, so the inert binding's condition fails and the query goes on to JoyZ.
    EXPECT_FLOAT_EQ(Axis("Inert"), 0.75f);
    EXPECT_FLOAT_EQ(Axis("Move"), 0.75f);
    // Byte 8 is LB. The condition now holds, so the query settles on the inert binding, whose
    // value is 0, and does not reach JoyZ behind it.
    const uint8_t lb[16] = {0, 0, 0, 0, 0, 0, 0, 0, 255};
    input.SetControllerState(0, 0, 0, 0, 0, 0, 0, 0, 0, 0.75f, 0, 0, 0, lb, 16);
    EXPECT_FLOAT_EQ(Axis("Inert"), 0.0f);
}

// Start() without arguments accepts pad names only. Key and mouse bindings are left out, while a
// conditional with an ignored name is removed from a binding that itself stays.
TEST_F(InputMaps, IgnoredFamiliesDropBindingsAndConditionals)
{
    OpenMaps({{MapPath(kPlenkFolder, "default"),
               MapText({{"Jump", "<BUTTON id=\"key_space\"/><BUTTON id=\"mouse_btn_left\"/>"
                                 "<BUTTON id=\"x360_btn_A\" down=\"key_lctrl\" downAgain=\"x360_btn_LB\" up=\"Crouch\"/>"},
                        {"Ps3", "<BUTTON id=\"ps3_btn_x\"/><AXIS id=\"MouseX\"/>"}})}});
    MorvekInput& input = Start();
    ASSERT_EQ(input.PushInputMap("default", 0), kInputOk);
    const auto* jump = Bindings("default", "Jump");
    ASSERT_NE(jump, nullptr);
    ASSERT_EQ(jump->size(), 1u);
    const auto& conditionals = *(*jump)[0].conditionals;
    ASSERT_EQ(conditionals.size(), 2u) << "the key conditional is dropped, the binding kept";
    EXPECT_EQ(conditionals[0].kind, MorvekInputBase::kCondPadButton);
    EXPECT_EQ(conditionals[0].mode, MorvekInputBase::kCondDown);
    EXPECT_EQ(conditionals[0].code, 8u);
    EXPECT_EQ(conditionals[1].kind, MorvekInputBase::kCondAction) << "an unknown name is an action";
    EXPECT_EQ(conditionals[1].code, NameCrc("Crouch"));
    EXPECT_EQ(Bindings("default", "Ps3"), nullptr);

    uint32_t kind = 0, code = 0;
    // 1 is the answer for a name of an ignored family, 2 the one for an empty name.
    EXPECT_EQ(input.ParseButtonName("key_space", false, false, false, &kind, &code), 1);
    EXPECT_EQ(input.ParseButtonName("", false, false, false, &kind, &code), 2);
    EXPECT_EQ(input.ParseAxisName("MouseY", 0, false, &kind, &code), 1);
}

TEST_F(InputMaps, FoldersAreSearchedNewestFirstAndABrokenMapIsNotReplaced)
{
    OpenMaps({{MapPath(kPlenkFolder, "default"), MapText({{"Jump", "<BUTTON id=\"x360_btn_A\"/>"}})},
              {MapPath(kSharedFolder, "default"), MapText({{"Jump", "<BUTTON id=\"x360_btn_B\"/>"}})},
              {MapPath(kSharedFolder, "fx"), MapText({{"Flash", "<BUTTON id=\"x360_btn_Y\"/>"}})},
              {MapPath(kPlenkFolder, "broken"), "<MAP><BUTTON_MAPPING action=\"Jump\"></MAP>"},
              {MapPath(kSharedFolder, "broken"), MapText({{"Jump", "<BUTTON id=\"x360_btn_A\"/>"}})}});
    MorvekInput& input = Start();
    // This path differs from kPlenkFolder in case alone, so it counts as a duplicate.
    EXPECT_EQ(input.AddInputMapFolder("plenk/RUNTIME/inputmaps/"), kInputFailed) << "already listed";
    EXPECT_EQ(input.GetInputMapFolders().front(), kPlenkFolder);

    ASSERT_EQ(input.PushInputMap("default", 0), kInputOk);
    EXPECT_EQ((*Bindings("default", "Jump"))[0].code, 10u) << "the newest folder wins";
    EXPECT_EQ(input.PushInputMap("fx", 0), kInputOk) << "the older folder is searched next";
    EXPECT_EQ(input.PushInputMap("fx.inputmap.xml", 0), kInputOk) << "no second suffix";
    // A well-formed "broken" map lies in the shared folder, yet the search stops at the malformed
    // one in the newer folder.
    EXPECT_EQ(input.PushInputMap("broken", 0), kInputFailed) << "a malformed file ends the search";
    EXPECT_EQ(input.GetLoadedMaps().size(), 3u);
    EXPECT_EQ(input.PushInputMap("DEFAULT", 0), kInputOk);
    EXPECT_EQ(input.GetLoadedMaps().size(), 3u) << "loaded once, found by name in any case";

    // Names and paths of more than 255 characters are refused, never cut.
    const std::string longName(250, 'd');
    // 256 characters are too many for the name itself. The 250 of longName would pass as a name,
    // but folder and suffix make the path 24 + 250 + 13 = 287 characters.
    EXPECT_EQ(input.LoadInputMap(std::string(256, 'd').c_str()), kInputFailed);
    EXPECT_EQ(input.LoadInputMap(longName.c_str()), kInputFailed);
}

TEST_F(InputMaps, DamagedFilesFailCleanly)
{
    const std::string good = MapText({{"Jump", "<BUTTON id=\"x360_btn_A\" down=\"x360_btn_LB\"/>"}});
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> names;
    for (size_t cut = 1; cut < good.size(); cut += 7) {
        names.push_back("cut" + std::to_string(cut));
        files.push_back({MapPath(kPlenkFolder, names.back().c_str()), good.substr(0, cut)});
    }
    // The explicit length 29 keeps the text after the embedded zero; without it the string would
    // end there. Entry 1 is used again below: its minimum of 1e30 lies above its maximum of -4.
    const std::vector<std::string> odd = {
        std::string("<MAP>\0<BUTTON_MAPPING/></MAP>", 29),
        "<MAP><BUTTON_MAPPING action=\"a\"><BUTTON id=\"x360_btn_A\" minvalue=\"1e30\" maxvalue=\"-4\" "
        "stick=\"99999999999\"/><AXIS id=\"JoyX\" stick=\"-7\"/></BUTTON_MAPPING></MAP>",
        "<MAP></AXIS_MAPPING></MAP>",
        "",
        "\xEF\xBB\xBF<MAP/>",
    };
    for (size_t i = 0; i < odd.size(); ++i) {
        names.push_back("odd" + std::to_string(i));
        files.push_back({MapPath(kPlenkFolder, names.back().c_str()), odd[i]});
    }
    OpenMaps(files);
    MorvekInput& input = Start();
    for (const std::string& name : names) {
        const uint32_t code = input.PushInputMap(name.c_str(), 0);
        EXPECT_TRUE(code == kInputOk || code == kInputFailed) << name;
    }
    // Controller 1 has had no map so far, so this one is alone there. Starting with down at true
    // shows that the query itself writes the false.
    EXPECT_EQ(input.PushInputMap("odd1", 1), kInputOk);
    bool down = true;
    Buttons({{10, 255}}, 1);
    EXPECT_EQ(input.IsActionDown(&down, NameCrc("a"), 1), kInputOk);
    EXPECT_FALSE(down) << "a minimum above the maximum never holds";
    float axis = 1;
    EXPECT_EQ(input.GetActionAxis(&axis, NameCrc("a"), 1), kInputOk);
}

// Mutated maps, each a pack item of exactly its length: pushed or refused,
// and a pushed map answers for its actions on every stick and button.
TEST_F(InputMaps, MutatedMapsArePushedAndAnswerOrAreRefused)
{
    const std::string good = MapText({{"Jump", "<BUTTON id=\"x360_btn_A\" down=\"x360_btn_LB\" minvalue=\"0.25\" maxvalue=\"1\"/>"},
                                      {"Look", "<AXIS id=\"JoyX\" stick=\"1\" deadzone=\"0.2\" scale=\"-2\"/><BUTTON id=\"key_space\"/>"}});
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> names;
    // Each copy goes into a string of its own and all of them into one pack, so the catalog is
    // opened once and not per mutation.
    Mutate::Mutator(std::string_view(good)).ForEach(1500, [&](const Mutate::Copy& copy) {
        names.push_back("m" + std::to_string(copy.index()));
        files.push_back({MapPath(kPlenkFolder, names.back().c_str()), std::string(copy.text())});
    });
    OpenMaps(files);
    MorvekInput& input = Start();
    int pushed = 0, refused = 0;
    for (const std::string& name : names) {
        const uint32_t code = input.PushInputMap(name.c_str(), 0);
        if (code != kInputOk) {
            ++refused;
            EXPECT_EQ(code, kInputFailed) << name;
            continue;
        }
        ++pushed;
        Pad(0.9f, -0.5f, -1.0f, 1.0f, {255, 0, 0, 0, 128, 255});
        for (const char* action : {"Jump", "Look"}) {
            bool down = false;
            float axis = 0;
            // The return codes are left alone, as a mutation may have renamed or removed the
            // action. Both outputs start at defined values, so the check on axis holds then too.
            input.IsActionDown(&down, NameCrc(action), 0);
            input.GetActionAxis(&axis, NameCrc(action), 0);
            EXPECT_TRUE(std::isfinite(axis)) << name << " " << action;
        }
        // Keeps one map at a time on the controller, so an answer comes from the map just pushed.
        input.PopInputMap(0);
    }
    // Both counts must be above zero, or the mutations would have tried just one of the two
    // outcomes.
    EXPECT_GT(pushed, 0);
    EXPECT_GT(refused, 0);
}

} // namespace

#ifdef QO_DEMO_DIR
namespace {

using namespace InputTesting;

std::string ReadDemoFile(const std::string& path)
{
    // A file that cannot be opened yields an empty string, which the caller's assertion on empty
    // text reports together with the path.
    std::ifstream in(std::string(QO_DEMO_DIR) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DemoInputMaps : public InputTest {};

TEST_F(DemoInputMaps, EveryMappingOfTheDemoMapsBindsThePad)
{
    std::vector<std::pair<std::string, std::string>> maps;
    for (const char* name : {"default", "fx"}) {
        const std::string path = MapPath(kPlenkFolder, name);
        maps.push_back({path, ReadDemoFile(path)});
        ASSERT_FALSE(maps.back().second.empty()) << path;
    }
    OpenMaps(maps);
    MorvekInput& input = Start();
    ASSERT_EQ(input.PushInputMap("default", 0), kInputOk);
    ASSERT_EQ(input.PushInputMap("fx", 0), kInputOk);
    for (const auto& map : input.GetLoadedMaps()) {
        ASSERT_NE(map->items, nullptr) << map->name;
        for (const auto& item : *map->items) {
            ASSERT_NE(item.bindings, nullptr) << map->name << " " << item.action;
            // An axis with an unknown name stays in the map as kBindNone, so this check finds
            // names in the demo maps that the parser does not know.
            for (const auto& binding : *item.bindings)
                EXPECT_NE(binding.kind, MorvekInputBase::kBindNone) << map->name << " " << item.action;
        }
    }
    // The first state fed to this object, so button 10 goes from up to full pressure and counts as
    // pressed right away, without an Update().
    Buttons({{10, 255}});
    bool pressed = false;
    EXPECT_EQ(input.WasActionPressed(&pressed, NameCrc("JUMP"), 0), kInputOk);
    EXPECT_TRUE(pressed);
}

} // namespace
#endif
