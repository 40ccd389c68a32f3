// bgfwrite: writes the demo's presentations into a folder.
//   bgfwrite <folder> <name>        a scene with a looping clock, a text, a 2 x 2
//                                   image buffer and a behaviour whose Lua chunk greets
//                                   the presentation when it first renders:
//                                   <folder>/<name>.bgf and <folder>/<name>.rgf
//   bgfwrite --hud <folder> <name>  the world's HUD as the game stores a presentation
//                                   asset, compressed: <folder>/<name>.xni, with the UI
//                                   contract, a text, a model and a behaviour whose Lua
//                                   chunk reports the HUD up when it first renders
//   bgfwrite --osd <folder> <name>  the game's default on-screen display, loaded by the
//                                   game's UI hooks after a world load when no presentation
//                                   is current: <folder>/<name>.xni, the UI contract, the
//                                   room's name (a localised string) in "tahoma14" at the
//                                   top left, a badge (a model with a UI material and an
//                                   image) at the bottom left, the player's contract with a
//                                   red health bar at the top right that the chunk sizes by
//                                   the contract's "playerHealth", the UI camera and the HUD's
//                                   start-up chunk, which pauses the game and asks for the
//                                   pause menu on the pad's back or start
//   bgfwrite --pause <folder> <name> the pause menu: <folder>/<name>.xni, a dark panel in the
//                                   middle with "RESUME" and the current objective on it;
//                                   back, start or B resumes the game and returns to the
//                                   on-screen display, and A (accept) picks "RESUME"
//   bgfwrite --strings <file>       the game's global string table (UTF-16LE with its mark)
#include "JovTech/System/UI/KivraAssetStream.h"
#include "tests/support/BgfWriter.h"
#include "ui_runtime/kernel/ElementKinds.h"

#include <cstdio>
#include <string>

namespace {

using BgfWrite::Attribute;
using Kivra::HashAttributeName;
namespace Kind = Kivra::Attr::Kind;

uint32_t Id(const char* name) { return HashAttributeName(name); }

BgfWrite::Document DemoPresentation(const std::string& bufferFile)
{
    BgfWrite::Document d;
    d.elements = {
        {1, Kind::Scene, {Attribute::Text(Id("name"), "frontend"), Attribute::Color(Id("backgroundcolor"), 16, 24, 48, 255),
                          Attribute::Int32(Id("initialplaystate"), 1)}},
        {2, Kind::Component, {Attribute::Text(Id("name"), "clock"), Attribute::Int32(Id("initialplaystate"), 1),
                              Attribute::Int32(Id("playmode"), 1), Attribute::Int32(Id("looptime"), 2000)}},
        {3, Kind::Text, {Attribute::Text(Id("name"), "title"), Attribute::Text(Id("textstring"), "Plenk"),
                         Attribute::Vector(Id("position"), 0, 120, 0), Attribute::Float(Id("opacity"), 100)}},
        {4, Kind::ImageBuffer, {Attribute::Text(Id("name"), "swatch"), Attribute::Text(Id("aksourcefilepath"), bufferFile),
                                Attribute::Int32(Id("bufferindex"), 1), Attribute::Int32(Id("width"), 2),
                                Attribute::Int32(Id("height"), 2)}},
        {5, Kind::Image, {Attribute::Text(Id("name"), "picture"), Attribute::Ref(Id("imagebufref"), 4)}},
        {6, Kind::ScriptBuffer, {Attribute::Text(Id("name"), "frontendscript"), Attribute::Text(Id("scripttype"), "Lua"),
                                 Attribute::Text(Id("scriptname"), "frontend"),
                                 Attribute::Text(Id("scriptdata"), "print('frontend: ' .. tostring(Presentation))")}},
        {7, Kind::Behavior, {Attribute::Text(Id("name"), "greeter"), Attribute::Ref(Id("scriptbufref"), 6)}},
    };
    d.root = {1, {{2, {{3, {}}, {5, {}}}}, {7, {}}}};
    return d;
}

BgfWrite::Document HudPresentation()
{
    BgfWrite::Document d;
    d.elements = {
        {1, Kind::Scene, {Attribute::Text(Id("name"), "hud"), Attribute::Int32(Id("initialplaystate"), 1)}},
        {2, Kind::Contract, {Attribute::Text(Id("name"), "UIContract"), Attribute::Text(Id("_AKContractClass"), "UIContract"),
                             Attribute::Bool(Id("screenFinished"), true)}},
        {3, Kind::Text, {Attribute::Text(Id("name"), "objective"), Attribute::Text(Id("textstring"), "Training room"),
                         Attribute::Vector(Id("position"), 0, -300, 0), Attribute::Float(Id("opacity"), 100)}},
        {4, Kind::Model, {Attribute::Text(Id("name"), "powermeter")}},
        {5, Kind::ScriptBuffer, {Attribute::Text(Id("name"), "hudscript"), Attribute::Text(Id("scripttype"), "Lua"),
                                 Attribute::Text(Id("scriptname"), "hud"),
                                 Attribute::Text(Id("scriptdata"), "print('hud: up in ' .. tostring(Presentation))")}},
        {6, Kind::Behavior, {Attribute::Text(Id("name"), "hudstart"), Attribute::Ref(Id("scriptbufref"), 5)}},
    };
    d.root = {1, {{2, {}}, {3, {}}, {4, {}}, {6, {}}}};
    return d;
}

// An event as the game's UI hooks hear it: its name and its "message".
constexpr const char kSendEvent[] =
    "local function send(name, message) local e = Event.new(name) e.message = message ak.fireEvent(e) end\n";

// The on-screen display's chunk: it reports the HUD up, and the pad's back
// or start pauses the game and asks for the pause menu. The element's Lua
// object is kept in a global: its handlers go when the object is collected.
const std::string kOsdScript = std::string("print('hud: up in ' .. tostring(Presentation))\n") + kSendEvent +
                               "local contract = Presentation.scene.UIContract\n"
                               "local function pause() send('onPauseGame', '1') send('onScreenSelected', 'OSD_pause') end\n"
                               "Presentation.scene:registerForEvent(contract, 'onBack', pause)\n"
                               "Presentation.scene:registerForEvent(contract, 'onStart', pause)\n"
                               // The health bar: 240 units wide at full health, from the player's
                               // contract, which the game may have filled in before this chunk runs.
                               "hudPlayer = Presentation.scene.PlayerContract1\n"
                               "hudHealthBar = Presentation.scene.healthbar\n"
                               "local function setHealthBar(value) hudHealthBar.scale = Vector.new(0.5 * (value or 0) / 100, 0.05, 1) end\n"
                               "Presentation.scene:registerForChange(hudPlayer, 'playerHealth', function(me, el, name, value) setHealthBar(value) end)\n"
                               "setHealthBar(hudPlayer.playerHealth)\n"
                               // The vazid energy bar under it, as wide at a full meter; a meter
                               // below 0 (spent past empty) shows no bar.
                               "hudVurorBar = Presentation.scene.vurorbar\n"
                               "local function setVurorBar(value) local v = value or 0 if v < 0 then v = 0 end hudVurorBar.scale = Vector.new(0.5 * v / 100, 0.03, 1) end\n"
                               "Presentation.scene:registerForChange(hudPlayer, 'playerVuror', function(me, el, name, value) setVurorBar(value) end)\n"
                               "setVurorBar(hudPlayer.playerVuror)\n"
                               // The corners of the screen's own size, which the UI writes on the
                               // scene (its root) at the load: the name 16 pixels in from the top
                               // left, the badge's middle 48 in from the bottom left, the bar's left
                               // end 260 in from the right and its middle 30 down from the top.
                               "hudScene = Presentation.scene\n"
                               "local function layOut()\n"
                               "  local w, h = hudScene.screenWidth or 0, hudScene.screenHeight or 0\n"
                               "  if w <= 0 or h <= 0 then w, h = 800, 600 end\n"
                               "  hudScene.roomname.position = Vector.new(16 - w / 2, h / 2 - 16, 0)\n"
                               "  hudScene.badge.position = Vector.new(48 - w / 2, 48 - h / 2, 0)\n"
                               "  hudHealthBar.position = Vector.new(w / 2 - 260, h / 2 - 30, 0)\n"
                               "  hudVurorBar.position = Vector.new(w / 2 - 260, h / 2 - 48, 0)\n"
                               "end\n"
                               "Presentation.scene:registerForChange(hudScene, 'screenWidth', function() layOut() end)\n"
                               "Presentation.scene:registerForChange(hudScene, 'screenHeight', function() layOut() end)\n"
                               "layOut()\n"
                               // An auto-save the game raises is the storage dialogue's save:
                               // the game writes the chosen slot and the file, and reports.
                               "hudSave = Presentation.scene.SaveGameContract\n"
                               "Presentation.scene:registerForChange(contract, 'triggerAutoSave', function(me, el, name, value)\n"
                               "  if value == true or value == 1 then contract.triggerAutoSave = false hudSave.userReply = 2 print('hud: auto-save') end\n"
                               "end)\n";

// The pause menu's chunk: back, start or B (the keyboard's Escape in menus)
// resumes and returns to the screen before (the contract prefers a return).
// A (the keyboard's Return in menus) is the menu's accept: it activates the
// highlighted item, "RESUME", the first and so far the only one.
const std::string kPauseScript = std::string("print('pause: up')\n") + kSendEvent +
                                 "local contract = Presentation.scene.UIContract\n"
                                 "local function resume() print('pause: resume on ' .. contract.name) send('onPauseGame', '0') send('onScreenSelected', 'OSD_default') end\n"
                                 "Presentation.scene:registerForEvent(contract, 'onBack', resume)\n"
                                 "Presentation.scene:registerForEvent(contract, 'onStart', resume)\n"
                                 "Presentation.scene:registerForEvent(contract, 'onB', resume)\n"
                                 "local items, highlighted = {resume}, 1\n"
                                 "Presentation.scene:registerForEvent(contract, 'onA', function() items[highlighted]() end)\n"
                                 // The objectives page: the game writes the primary objective's
                                 // string id once asked, and the line under the label shows it.
                                 "pauseObjectives = Presentation.scene.ObjectivesContract\n"
                                 "pauseObjective = Presentation.scene.objective\n"
                                 "Presentation.scene:registerForChange(pauseObjectives, 'primaryObjectiveText', "
                                 "function(me, el, name, value) pauseObjective.textstring = value or '' end)\n"
                                 "pauseObjectives.requestRefresh = 1\n";

// The presentation is authored for a window of 800 x 600 (the UI's origin
// is the screen's centre, y upwards); its script moves the corner elements
// to the corners of the screen's own size.
BgfWrite::Document OsdPresentation()
{
    BgfWrite::Document d;
    d.elements = {
        {1, Kind::Scene, {Attribute::Text(Id("name"), "OSD_default"), Attribute::Int32(Id("initialplaystate"), 1)}},
        {2, Kind::Contract, {Attribute::Text(Id("name"), "UIContract"), Attribute::Text(Id("_AKContractClass"), "UIContract"),
                             Attribute::Bool(Id("screenFinished"), true), Attribute::Bool(Id("triggerAutoSave"), false)}},
        {3, Kind::Text, {Attribute::Text(Id("name"), "roomname"), Attribute::Text(Id("textstring"), "HUD_ROOM_NAME"),
                         Attribute::Text(Id("font"), "tahoma"), Attribute::Float(Id("size"), 14),
                         Attribute::Color(Id("textcolor"), 255, 208, 64, 255), Attribute::Float(Id("opacity"), 100),
                         Attribute::Vector(Id("position"), -384, 284, 0)}},
        {4, Kind::ScriptBuffer, {Attribute::Text(Id("name"), "hudscript"), Attribute::Text(Id("scripttype"), "Lua"),
                                 Attribute::Text(Id("scriptname"), "hud"), Attribute::Text(Id("scriptdata"), kOsdScript)}},
        {5, Kind::Behavior, {Attribute::Text(Id("name"), "hudstart"), Attribute::Ref(Id("scriptbufref"), 4)}},
        // The UI camera: orthographic, 100 units in front of the UI's plane.
        {6, Kind::Camera, {Attribute::Text(Id("name"), "uicamera"), Attribute::Bool(Id("orthographic"), true),
                           Attribute::Float(Id("clipnear"), 10), Attribute::Float(Id("clipfar"), 5000),
                           Attribute::Vector(Id("position"), 0, 0, 100)}},
        // The badge in the bottom-left corner: a 64-unit square model, its
        // material showing one colour texture.
        {7, Kind::Model, {Attribute::Text(Id("name"), "badge"), Attribute::Text(Id("modelOverride"), "Shared/Models/hudbadge.gto"),
                          Attribute::Vector(Id("position"), -352, -252, 0)}},
        {8, Kind::Material, {Attribute::Text(Id("name"), "badgematerial"), Attribute::Color(Id("diffuse"), 255, 255, 255, 255),
                             Attribute::Float(Id("opacity"), 100)}},
        {9, Kind::Image, {Attribute::Text(Id("name"), "badgeimage"),
                          Attribute::Text(Id("dynamicTexture"), "Shared/Textures/HudBadge.dds")}},
        // The player's contract, which the game fills in, and the health bar
        // at the top right: the panel model, of no width until the contract
        // gives the player's health. Its pivot is the panel's left edge, so
        // the bar's position is its left end, (140, 270), and a lower health
        // shortens it from the right as the scale shrinks about that end.
        {10, Kind::Contract, {Attribute::Text(Id("name"), "PlayerContract1"),
                              Attribute::Text(Id("_AKContractClass"), "PlayerContract1"), Attribute::Float(Id("playerHealth"), 0),
                              Attribute::Float(Id("playerVuror"), 0)}},
        // The storage dialogue's contract: the auto-save asks it to save.
        {17, Kind::Contract, {Attribute::Text(Id("name"), "SaveGameContract"),
                              Attribute::Text(Id("_AKContractClass"), "SaveGameContract"), Attribute::Int32(Id("userReply"), 0)}},
        {11, Kind::Model, {Attribute::Text(Id("name"), "healthbar"), Attribute::Text(Id("modelOverride"), "Shared/Models/hudpanel.gto"),
                           Attribute::Vector(Id("position"), 140, 270, 0), Attribute::Vector(Id("pivot"), -240, 0, 0),
                           Attribute::Vector(Id("scale"), 0, 0.05f, 1)}},
        {12, Kind::Material, {Attribute::Text(Id("name"), "healthbarmaterial"), Attribute::Color(Id("diffuse"), 200, 32, 32, 255),
                              Attribute::Float(Id("opacity"), 100)}},
        {13, Kind::Image, {Attribute::Text(Id("name"), "healthbarimage"),
                           Attribute::Text(Id("dynamicTexture"), "Shared/Assets/Kivra/White.dds")}},
        // The vazid energy bar under the health bar: thinner, in the powers'
        // blue, of no width until the contract gives the player's energy; its
        // left end, like the health bar's, stays put.
        {14, Kind::Model, {Attribute::Text(Id("name"), "vurorbar"), Attribute::Text(Id("modelOverride"), "Shared/Models/hudpanel.gto"),
                           Attribute::Vector(Id("position"), 140, 252, 0), Attribute::Vector(Id("pivot"), -240, 0, 0),
                           Attribute::Vector(Id("scale"), 0, 0.03f, 1)}},
        {15, Kind::Material, {Attribute::Text(Id("name"), "vurorbarmaterial"), Attribute::Color(Id("diffuse"), 48, 120, 230, 255),
                              Attribute::Float(Id("opacity"), 100)}},
        {16, Kind::Image, {Attribute::Text(Id("name"), "vurorbarimage"),
                           Attribute::Text(Id("dynamicTexture"), "Shared/Assets/Kivra/White.dds")}},
    };
    d.root = {1, {{2, {}}, {10, {}}, {17, {}}, {6, {}}, {3, {}}, {7, {{8, {{9, {}}}}}}, {11, {{12, {{13, {}}}}}},
                  {14, {{15, {{16, {}}}}}}, {5, {}}}};
    return d;
}

// The pause menu over the paused world: a dark slate panel of 480 by 240
// units in the middle, "RESUME" on it and the current objective under it. Their "layer" values order them
// (the higher is drawn first): without them the two would sort as equals
// and the label could land under the panel.
BgfWrite::Document PausePresentation()
{
    BgfWrite::Document d;
    d.elements = {
        {1, Kind::Scene, {Attribute::Text(Id("name"), "OSD_pause"), Attribute::Int32(Id("initialplaystate"), 1)}},
        {2, Kind::Contract, {Attribute::Text(Id("name"), "UIContract"), Attribute::Text(Id("_AKContractClass"), "UIContract"),
                             Attribute::Bool(Id("screenFinished"), true), Attribute::Bool(Id("preferPop"), true)}},
        {3, Kind::Text, {Attribute::Text(Id("name"), "resume"), Attribute::Text(Id("textstring"), "RESUME"),
                         Attribute::Text(Id("font"), "tahoma"), Attribute::Float(Id("size"), 14),
                         Attribute::Color(Id("textcolor"), 255, 255, 255, 255), Attribute::Float(Id("opacity"), 100),
                         Attribute::Vector(Id("position"), -24, 8, 20), Attribute::Int32(Id("layer"), 0)}},
        {4, Kind::ScriptBuffer, {Attribute::Text(Id("name"), "pausescript"), Attribute::Text(Id("scripttype"), "Lua"),
                                 Attribute::Text(Id("scriptname"), "pause"), Attribute::Text(Id("scriptdata"), kPauseScript)}},
        {5, Kind::Behavior, {Attribute::Text(Id("name"), "pausestart"), Attribute::Ref(Id("scriptbufref"), 4)}},
        {6, Kind::Camera, {Attribute::Text(Id("name"), "uicamera"), Attribute::Bool(Id("orthographic"), true),
                           Attribute::Float(Id("clipnear"), 10), Attribute::Float(Id("clipfar"), 5000),
                           Attribute::Vector(Id("position"), 0, 0, 100)}},
        {7, Kind::Model, {Attribute::Text(Id("name"), "panel"), Attribute::Text(Id("modelOverride"), "Shared/Models/hudpanel.gto"),
                          Attribute::Vector(Id("position"), 0, 0, 0), Attribute::Int32(Id("layer"), 1)}},
        {8, Kind::Material, {Attribute::Text(Id("name"), "panelmaterial"), Attribute::Color(Id("diffuse"), 40, 48, 72, 255),
                             Attribute::Float(Id("opacity"), 100)}},
        {9, Kind::Image, {Attribute::Text(Id("name"), "panelimage"),
                          Attribute::Text(Id("dynamicTexture"), "Shared/Assets/Kivra/White.dds")}},
        // The objectives page's contract and the objective's line under the label, in amber.
        {10, Kind::Contract, {Attribute::Text(Id("name"), "ObjectivesContract"),
                              Attribute::Text(Id("_AKContractClass"), "ObjectivesContract")}},
        {11, Kind::Text, {Attribute::Text(Id("name"), "objective"), Attribute::Text(Id("textstring"), ""),
                          Attribute::Text(Id("font"), "tahoma"), Attribute::Float(Id("size"), 14),
                          Attribute::Color(Id("textcolor"), 255, 208, 64, 255), Attribute::Float(Id("opacity"), 100),
                          Attribute::Vector(Id("position"), -100, -40, 20), Attribute::Int32(Id("layer"), 0)}},
    };
    d.root = {1, {{2, {}}, {10, {}}, {6, {}}, {7, {{8, {{9, {}}}}}}, {3, {}}, {11, {}}, {5, {}}}};
    return d;
}

// The global texts: a header of language codes, then one id and its texts a row.
bool WriteStrings(const std::string& path)
{
    const char16_t* const rows[] = {
        u"LOCALE_BEGIN\ten\tfr\tde\tes\tit\r\n",
        u"HUD_ROOM_NAME\tTraining room\tSalle d'entra\u00eenement\tTrainingsraum\tSala de entrenamiento\tSala di addestramento\r\n",
        u"OBJ_TRAINING\tStrike the target dummy\tFrappez le mannequin\tTriff die Puppe\tGolpea el mu\u00f1eco\tColpisci il manichino\r\n",
        u"LOCALE_END\r\n",
    };
    std::vector<uint8_t> bytes = {0xFF, 0xFE};
    for (const char16_t* row : rows)
        for (const char16_t* c = row; *c; ++c) {
            bytes.push_back(uint8_t(*c & 0xFF));
            bytes.push_back(uint8_t(*c >> 8));
        }
    return BgfWrite::SaveFile(path, bytes);
}

// The asset export's form: compressed, padded to a multiple of 16 bytes.
bool WritePresentationAsset(const std::string& path, const BgfWrite::Document& document)
{
    const std::vector<uint8_t> plain = BgfWrite::Write(document);
    std::vector<uint8_t> packed(Morvek::CompressedPresentationBound(plain.size()));
    uint32_t length = 0;
    if (!Morvek::KivraManager::CompressPresentation(plain.data(), packed.data(), uint32_t(plain.size()),
                                                    uint32_t(packed.size()), &length))
        return false;
    packed.resize((length + 15) / 16 * 16, 0);
    return BgfWrite::SaveFile(path, packed);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--strings") {
        if (!WriteStrings(argv[2])) {
            std::fprintf(stderr, "bgfwrite: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc == 4 && (std::string(argv[1]) == "--hud" || std::string(argv[1]) == "--osd" || std::string(argv[1]) == "--pause")) {
        const std::string kind = argv[1];
        const BgfWrite::Document document = kind == "--osd" ? OsdPresentation() : kind == "--pause" ? PausePresentation() : HudPresentation();
        if (!WritePresentationAsset(std::string(argv[2]) + "/" + argv[3] + ".xni", document)) {
            std::fprintf(stderr, "bgfwrite: cannot write into %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: bgfwrite <folder> <name> | bgfwrite --hud|--osd|--pause <folder> <name> | "
                             "bgfwrite --strings <file>\n");
        return 2;
    }
    const std::string folder = argv[1], name = argv[2];
    const std::vector<uint8_t> pixels = {255, 64, 0, 255, 0, 160, 255, 255, 255, 255, 255, 255, 32, 32, 32, 255};
    if (!BgfWrite::SaveFile(folder + "/" + name + ".rgf", BgfWrite::WriteRgf({{1, 0, pixels}})) ||
        !BgfWrite::SaveFile(folder + "/" + name + ".bgf", BgfWrite::Write(DemoPresentation(name + ".rgf")))) {
        std::fprintf(stderr, "bgfwrite: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
