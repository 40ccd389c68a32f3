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

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

// The mouse's pointer as the UI gives it to a screen's UI contract that has
// these attributes: its place in the UI's units and the left button's presses.
std::vector<Attribute> CursorAttributes()
{
    return {Attribute::Float(Id("cursorX"), 0), Attribute::Float(Id("cursorY"), 0), Attribute::Int32(Id("cursorClicks"), 0)};
}

// A screen's pointer follows the mouse (a small white square just below and
// right of the spot), and `lineAt(x, y)` (the line of `lines` whose band,
// 34 units high about its y - 8 and 300 either side of the middle, holds the
// spot) is hovered: `hover(i)` on a move over line i, `click(i)` on a press.
std::string CursorScript(const std::string& lines, const std::string& hover, const std::string& click)
{
    return "local function lineAt(x, y)\n"
           "  for i, ly in ipairs(" + lines + ") do\n"
           "    if math.abs(y - (ly - 8)) <= 17 and math.abs(x) <= 300 then return i end\n"
           "  end\n"
           "  return nil\n"
           "end\n"
           "local function pointed()\n"
           "  local x, y = contract.cursorX or 0, contract.cursorY or 0\n"
           "  Presentation.scene.pointer.position = Vector.new(x + 6, y - 6, 0)\n"
           "  local i = lineAt(x, y)\n"
           "  if i then " + hover + "(i) end\n"
           "end\n"
           "Presentation.scene:registerForChange(contract, 'cursorX', function() pointed() end)\n"
           "Presentation.scene:registerForChange(contract, 'cursorY', function() pointed() end)\n"
           "Presentation.scene:registerForChange(contract, 'cursorClicks', function()\n"
           "  local i = lineAt(contract.cursorX or 0, contract.cursorY or 0)\n"
           "  if i then " + click + "(i) end\n"
           "end)\n";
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
                               // The duel meter over the bottom edge while a mini game's bar
                               // runs (the world's script gives its fill, below 0 none): its
                               // fill in twenty strokes, the rest dots.
                               // While the stick rock's widget is up the meter is its bar.
                               "hudDuelMeter = Presentation.scene.duelmeter\n"
                               "hudRockShown, hudMeterValue = false, -1\n"
                               "local function setDuelMeter(value)\n"
                               "  local v = value or -1\n"
                               "  hudMeterValue = v\n"
                               "  if v < 0 then hudDuelMeter.textstring = '' return end\n"
                               "  local n = math.floor(math.min(v, 1) * 20 + 0.5)\n"
                               "  hudDuelMeter.textstring = (hudRockShown and 'ROCK ' or 'LOCK ') .. string.rep('I', n) .. string.rep('.', 20 - n)\n"
                               "end\n"
                               "Presentation.scene:registerForChange(hudPlayer, 'duelMeter', function(me, el, name, value) setDuelMeter(value) end)\n"
                               "setDuelMeter(hudPlayer.duelMeter)\n"
                               // The stick rock's widget over the meter: the keys that rock the
                               // left stick while the game runs, then its result ("win" or
                               // "lose") until the widget goes.
                               "hudMiniGame = Presentation.scene.MiniGameContract1\n"
                               "hudStickRock = Presentation.scene.stickrock\n"
                               "local function showStickRock(on)\n"
                               "  hudRockShown = on\n"
                               "  hudStickRock.textstring = on and 'ROCK  A  D' or ''\n"
                               "  if not on then hudMiniGame.sStickRockResult = '' end\n"
                               "  setDuelMeter(hudMeterValue)\n"
                               "end\n"
                               "Presentation.scene:registerForChange(hudMiniGame, 'bStickRock', function(me, el, name, value) showStickRock(value == true or value == 1) end)\n"
                               "Presentation.scene:registerForChange(hudMiniGame, 'sStickRockResult', function(me, el, name, value)\n"
                               "  if value == 'win' then hudStickRock.textstring = 'ROCK  WON' elseif value == 'lose' then hudStickRock.textstring = 'ROCK  LOST' end\n"
                               "end)\n"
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
                               "  hudDuelMeter.position = Vector.new(-150, 80 - h / 2, 0)\n"
                               "  hudStickRock.position = Vector.new(-150, 110 - h / 2, 0)\n"
                               // The push's rank right of the badge, in Roman numerals.
                               "  hudScene.pushlabel.position = Vector.new(96 - w / 2, 38 - h / 2, 0)\n"
                               "  hudScene.pushlabel.textstring = 'PUSH ' .. string.rep('I', hudPushRank)\n"
                               "end\n"
                               // The push's rank from the powers contract's table: the row
                               // of its package group (title, rank, ...).
                               "hudPushRank = 0\n"
                               "hudPowers = Presentation.scene.PowersUnlockable\n"
                               "local function readPushRank(text)\n"
                               "  local at, rank = 1, 0\n"
                               "  text = text or ''\n"
                               "  while true do\n"
                               "    local stop = string.find(text, '\\n', at, true)\n"
                               "    if not stop then break end\n"
                               "    local line = string.sub(text, at, stop - 1)\n"
                               "    local tab = string.find(line, '\\t', 1, true)\n"
                               "    if tab and string.sub(line, 1, tab - 1) == 'UPGRADE_PUSH' then\n"
                               "      local second = string.find(line, '\\t', tab + 1, true)\n"
                               "      rank = tonumber(string.sub(line, tab + 1, (second or 0) - 1)) or 0\n"
                               "    end\n"
                               "    at = stop + 1\n"
                               "  end\n"
                               "  return rank\n"
                               "end\n"
                               "local function setPushRank(text)\n"
                               "  hudPushRank = math.min(readPushRank(text), 3)\n"
                               "  print('hud: push rank ' .. hudPushRank)\n"
                               "  layOut()\n"
                               "end\n"
                               "Presentation.scene:registerForChange(hudScene, 'screenWidth', function() layOut() end)\n"
                               "Presentation.scene:registerForChange(hudScene, 'screenHeight', function() layOut() end)\n"
                               "Presentation.scene:registerForChange(hudPowers, 'unlockTable', function(me, el, name, value) setPushRank(value) end)\n"
                               "setPushRank(hudPowers.unlockTable)\n"
                               // An auto-save the game raises is the storage dialogue's save:
                               // the game writes the chosen slot and the file, and reports.
                               "hudSave = Presentation.scene.SaveGameContract\n"
                               "Presentation.scene:registerForChange(contract, 'triggerAutoSave', function(me, el, name, value)\n"
                               "  if value == true or value == 1 then contract.triggerAutoSave = false hudSave.userReply = 2 print('hud: auto-save') end\n"
                               "end)\n";

// The pause menu is laid out as the main menu is: its lines 36 apart from
// the top, each left-aligned at x -60 with the bar (300 wide) 8 below its
// y, and at its head, where the main menu has its title, the objective.
const float kPauseLines[] = {62, 26, -10, -46, -82};
constexpr float kPauseObjectiveY = 118, kPauseLineX = -60, kPauseHeadX = -140;

std::string PauseLineYs()
{
    std::string ys;
    for (const float y : kPauseLines)
        ys += std::to_string(int(y)) + ", ";
    return ys;
}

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
                                 // "MAIN MENU" under it: the level starts over under the main menu.
                                 "local function mainMenu() print('pause: main menu') send('onRestartLevel', 'menu') end\n"
                                 // Under them, on the panel's lower half: the upgrades the
                                 // level-ups pay for, the save menu and the objectives.
                                 "local function upgrades() print('pause: upgrades') send('onScreenSelected', 'UpgradeMenu') end\n"
                                 "local function saveGame() print('pause: save game') send('onScreenSelected', 'SaveMenu') end\n"
                                 "local function objectives() print('pause: objectives') send('onScreenSelected', 'ObjectivesMenu') end\n"
                                 "pauseMenu = {items = {resume, mainMenu, upgrades, saveGame, objectives}, ys = {" + PauseLineYs() + "}, at = 1, "
                                 "scene = Presentation.scene}\n"
                                 "local function highlight(by)\n"
                                 "  pauseMenu.at = math.min(math.max(pauseMenu.at + by, 1), #pauseMenu.items)\n"
                                 "  pauseMenu.scene.highlight.position = Vector.new(0, pauseMenu.ys[pauseMenu.at] - 8, 0)\n"
                                 "end\n"
                                 "Presentation.scene:registerForEvent(contract, 'onUp', function() highlight(-1) end)\n"
                                 "Presentation.scene:registerForEvent(contract, 'onDown', function() highlight(1) end)\n"
                                 "Presentation.scene:registerForEvent(contract, 'onA', function() pauseMenu.items[pauseMenu.at]() end)\n" +
                                 CursorScript("pauseMenu.ys", "(function(i) highlight(i - pauseMenu.at) end)",
                                              "(function(i) highlight(i - pauseMenu.at) pauseMenu.items[i]() end)") +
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
                              Attribute::Float(Id("playerVuror"), 0), Attribute::Float(Id("duelMeter"), -1)}},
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
    // The duel meter at the bottom's middle: a line of text, empty until a
    // mini game's bar runs (a model there would take its draws from the
    // world's generator, as every model does when it is made).
    d.elements.push_back({20, Kind::Text, {Attribute::Text(Id("name"), "duelmeter"), Attribute::Text(Id("textstring"), ""),
                                           Attribute::Text(Id("font"), "tahoma"), Attribute::Float(Id("size"), 18),
                                           Attribute::Color(Id("textcolor"), 240, 190, 40, 255), Attribute::Float(Id("opacity"), 100),
                                           Attribute::Vector(Id("position"), -150, -220, 0)}});
    // The mini-game widget's contract, which the game fills in, and the
    // stick rock's line over the duel meter, empty until a rock runs.
    d.elements.push_back({21, Kind::Contract, {Attribute::Text(Id("name"), "MiniGameContract1"),
                                               Attribute::Text(Id("_AKContractClass"), "MiniGameContract1"),
                                               Attribute::Bool(Id("bStickRock"), false), Attribute::Text(Id("sStickRockResult"), "")}});
    d.elements.push_back({22, Kind::Text, {Attribute::Text(Id("name"), "stickrock"), Attribute::Text(Id("textstring"), ""),
                                           Attribute::Text(Id("font"), "tahoma"), Attribute::Float(Id("size"), 18),
                                           Attribute::Color(Id("textcolor"), 70, 170, 255, 255), Attribute::Float(Id("opacity"), 100),
                                           Attribute::Vector(Id("position"), -150, -190, 0)}});
    // The powers contract, which gives the push's rank, and the rank's
    // line, which the chunk places and writes.
    d.elements.push_back({18, Kind::Contract, {Attribute::Text(Id("name"), "PowersUnlockable"),
                                               Attribute::Text(Id("_AKContractClass"), "PowersUnlockable"),
                                               Attribute::Text(Id("unlockTable"), ""), Attribute::Int32(Id("requestRefresh"), 0)}});
    d.elements.push_back({19, Kind::Text, {Attribute::Text(Id("name"), "pushlabel"), Attribute::Text(Id("textstring"), "PUSH"),
                                           Attribute::Text(Id("font"), "tahoma"), Attribute::Float(Id("size"), 14),
                                           Attribute::Color(Id("textcolor"), 230, 230, 240, 255), Attribute::Float(Id("opacity"), 100),
                                           Attribute::Vector(Id("position"), 140, 238, 0)}});
    d.root = {1, {{2, {}}, {10, {}}, {17, {}}, {18, {}}, {6, {}}, {3, {}}, {19, {}}, {7, {{8, {{9, {}}}}}}, {11, {{12, {{13, {}}}}}},
                  {14, {{15, {{16, {}}}}}}}};
    d.root.children.push_back({20, {}});
    d.root.children.push_back({21, {}});
    d.root.children.push_back({22, {}});
    d.root.children.push_back({5, {}});
    return d;
}

// The pause menu over the paused world: a dark slate panel of 480 by 270
// units, from 150 above the middle to 120 below it, the current objective at
// its head, above the menu, then its lines "RESUME", "MAIN MENU",
// "UPGRADES", "SAVE GAME" and "OBJECTIVES", with nothing between them.
// Their "layer" values order them (the higher is drawn first): without them
// the two would sort as equals and the label could land under the panel.
BgfWrite::Document PausePresentation()
{
    BgfWrite::Document d;
    d.elements = {
        {1, Kind::Scene, {Attribute::Text(Id("name"), "OSD_pause"), Attribute::Int32(Id("initialplaystate"), 1)}},
        {2, Kind::Contract, {Attribute::Text(Id("name"), "UIContract"), Attribute::Text(Id("_AKContractClass"), "UIContract"),
                             Attribute::Bool(Id("screenFinished"), true), Attribute::Bool(Id("preferPop"), true),
                             CursorAttributes()[0], CursorAttributes()[1], CursorAttributes()[2]}},
        {3, Kind::Text, {Attribute::Text(Id("name"), "resume"), Attribute::Text(Id("textstring"), "RESUME"),
                         Attribute::Text(Id("font"), "tahoma"), Attribute::Float(Id("size"), 14),
                         Attribute::Color(Id("textcolor"), 255, 255, 255, 255), Attribute::Float(Id("opacity"), 100),
                         Attribute::Vector(Id("position"), kPauseLineX, kPauseLines[0], 20), Attribute::Int32(Id("layer"), 0)}},
        {4, Kind::ScriptBuffer, {Attribute::Text(Id("name"), "pausescript"), Attribute::Text(Id("scripttype"), "Lua"),
                                 Attribute::Text(Id("scriptname"), "pause"), Attribute::Text(Id("scriptdata"), kPauseScript)}},
        {5, Kind::Behavior, {Attribute::Text(Id("name"), "pausestart"), Attribute::Ref(Id("scriptbufref"), 4)}},
        {6, Kind::Camera, {Attribute::Text(Id("name"), "uicamera"), Attribute::Bool(Id("orthographic"), true),
                           Attribute::Float(Id("clipnear"), 10), Attribute::Float(Id("clipfar"), 5000),
                           Attribute::Vector(Id("position"), 0, 0, 100)}},
        {7, Kind::Model, {Attribute::Text(Id("name"), "panel"), Attribute::Text(Id("modelOverride"), "Shared/Models/hudpanel.gto"),
                          Attribute::Vector(Id("position"), 0, 15, 0), Attribute::Vector(Id("scale"), 1, 270.0f / 240.0f, 1),
                          Attribute::Int32(Id("layer"), 2)}},
        {8, Kind::Material, {Attribute::Text(Id("name"), "panelmaterial"), Attribute::Color(Id("diffuse"), 40, 48, 72, 255),
                             Attribute::Float(Id("opacity"), 100)}},
        {9, Kind::Image, {Attribute::Text(Id("name"), "panelimage"),
                          Attribute::Text(Id("dynamicTexture"), "Shared/Assets/Kivra/White.dds")}},
        // The objectives page's contract and the objective's line at the panel's head, in amber.
        {10, Kind::Contract, {Attribute::Text(Id("name"), "ObjectivesContract"),
                              Attribute::Text(Id("_AKContractClass"), "ObjectivesContract")}},
        {11, Kind::Text, {Attribute::Text(Id("name"), "objective"), Attribute::Text(Id("textstring"), ""),
                          Attribute::Text(Id("font"), "tahoma"), Attribute::Float(Id("size"), 14),
                          Attribute::Color(Id("textcolor"), 255, 208, 64, 255), Attribute::Float(Id("opacity"), 100),
                          Attribute::Vector(Id("position"), kPauseHeadX, kPauseObjectiveY, 20), Attribute::Int32(Id("layer"), 0)}},
        // The highlight behind the picked line, over the panel and under the
        // texts, and the lines under "RESUME".
        {12, Kind::Model, {Attribute::Text(Id("name"), "highlight"), Attribute::Text(Id("modelOverride"), "Shared/Models/hudpanel.gto"),
                           Attribute::Vector(Id("position"), 0, kPauseLines[0] - 8, 0), Attribute::Vector(Id("scale"), 300.0f / 480.0f, 34.0f / 240.0f, 1),
                           Attribute::Int32(Id("layer"), 1)}},
        {13, Kind::Material, {Attribute::Text(Id("name"), "highlightmaterial"), Attribute::Color(Id("diffuse"), 48, 84, 150, 255),
                              Attribute::Float(Id("opacity"), 100)}},
        {14, Kind::Image, {Attribute::Text(Id("name"), "highlightimage"),
                           Attribute::Text(Id("dynamicTexture"), "Shared/Assets/Kivra/White.dds")}},
        {15, Kind::Text, {Attribute::Text(Id("name"), "mainmenu"), Attribute::Text(Id("textstring"), "MAIN MENU"),
                          Attribute::Text(Id("font"), "tahoma"), Attribute::Float(Id("size"), 14),
                          Attribute::Color(Id("textcolor"), 255, 255, 255, 255), Attribute::Float(Id("opacity"), 100),
                          Attribute::Vector(Id("position"), kPauseLineX, kPauseLines[1], 20), Attribute::Int32(Id("layer"), 0)}},
        {16, Kind::Text, {Attribute::Text(Id("name"), "upgrades"), Attribute::Text(Id("textstring"), "UPGRADES"),
                          Attribute::Text(Id("font"), "tahoma"), Attribute::Float(Id("size"), 14),
                          Attribute::Color(Id("textcolor"), 255, 255, 255, 255), Attribute::Float(Id("opacity"), 100),
                          Attribute::Vector(Id("position"), kPauseLineX, kPauseLines[2], 20), Attribute::Int32(Id("layer"), 0)}},
        {17, Kind::Text, {Attribute::Text(Id("name"), "savegame"), Attribute::Text(Id("textstring"), "SAVE GAME"),
                          Attribute::Text(Id("font"), "tahoma"), Attribute::Float(Id("size"), 14),
                          Attribute::Color(Id("textcolor"), 255, 255, 255, 255), Attribute::Float(Id("opacity"), 100),
                          Attribute::Vector(Id("position"), kPauseLineX, kPauseLines[3], 20), Attribute::Int32(Id("layer"), 0)}},
        {21, Kind::Text, {Attribute::Text(Id("name"), "objectives"), Attribute::Text(Id("textstring"), "OBJECTIVES"),
                          Attribute::Text(Id("font"), "tahoma"), Attribute::Float(Id("size"), 14),
                          Attribute::Color(Id("textcolor"), 255, 255, 255, 255), Attribute::Float(Id("opacity"), 100),
                          Attribute::Vector(Id("position"), kPauseLineX, kPauseLines[4], 20), Attribute::Int32(Id("layer"), 0)}},
        // The mouse's pointer, off the screen until the mouse moves.
        {18, Kind::Model, {Attribute::Text(Id("name"), "pointer"), Attribute::Text(Id("modelOverride"), "Shared/Models/hudpanel.gto"),
                           Attribute::Vector(Id("position"), 5000, 0, 0), Attribute::Vector(Id("scale"), 10.0f / 480.0f, 10.0f / 240.0f, 1),
                           Attribute::Int32(Id("layer"), 0)}},
        {19, Kind::Material, {Attribute::Text(Id("name"), "pointermaterial"), Attribute::Color(Id("diffuse"), 255, 255, 255, 255),
                              Attribute::Float(Id("opacity"), 100)}},
        {20, Kind::Image, {Attribute::Text(Id("name"), "pointerimage"),
                           Attribute::Text(Id("dynamicTexture"), "Shared/Assets/Kivra/White.dds")}},
    };
    d.root = {1, {{2, {}}, {10, {}}, {6, {}}, {7, {{8, {{9, {}}}}}}, {12, {{13, {{14, {}}}}}}, {3, {}}, {11, {}}, {15, {}}, {16, {}},
                  {17, {}}, {21, {}}, {18, {{19, {{20, {}}}}}}, {5, {}}}};
    return d;
}

// --- the front end's menus ---------------------------------------------
//
// Each menu is a screen of its own over the held world: a backdrop that
// covers the screen, a gold title, a column of lines with a bar behind the
// highlighted one and an amber status line at the foot. The keyboard reaches
// it as the pad (arrows or W/S the d-pad's up and down, Return A, Escape B).

// A menu's elements in the order the root lists them: the contracts, the
// camera, the panels, the texts, and the start-up behaviour last.
class MenuBuilder {
public:
    MenuBuilder(const char* scene, bool returnsToCaller)
    {
        Add(Kind::Scene, {Attribute::Text(Id("name"), scene), Attribute::Int32(Id("initialplaystate"), 1)}, false);
        std::vector<Attribute> ui = {Attribute::Bool(Id("screenFinished"), true), Attribute::Bool(Id("preferPop"), returnsToCaller)};
        for (const Attribute& a : CursorAttributes())
            ui.push_back(a);
        Contract("UIContract", ui);
        Add(Kind::Camera, {Attribute::Text(Id("name"), "uicamera"), Attribute::Bool(Id("orthographic"), true),
                           Attribute::Float(Id("clipnear"), 10), Attribute::Float(Id("clipfar"), 5000),
                           Attribute::Vector(Id("position"), 0, 0, 100)});
    }
    void Contract(const char* name, std::vector<Attribute> more = {})
    {
        std::vector<Attribute> a = {Attribute::Text(Id("name"), name), Attribute::Text(Id("_AKContractClass"), name)};
        a.insert(a.end(), more.begin(), more.end());
        Add(Kind::Contract, a);
    }
    // A flat panel of w x h units centred on (x, y): the 480 x 240 panel model
    // scaled, its material one colour. The higher layer is drawn first.
    void Panel(const std::string& name, float x, float y, float w, float h, uint8_t r, uint8_t g, uint8_t b, int layer)
    {
        const uint64_t image = Add(Kind::Image, {Attribute::Text(Id("name"), name + "image"),
                                                 Attribute::Text(Id("dynamicTexture"), "Shared/Assets/Kivra/White.dds")},
                                   false);
        const uint64_t material = Add(Kind::Material, {Attribute::Text(Id("name"), name + "material"),
                                                       Attribute::Color(Id("diffuse"), r, g, b, 255), Attribute::Float(Id("opacity"), 100)},
                                      false);
        const uint64_t model =
            Add(Kind::Model, {Attribute::Text(Id("name"), name), Attribute::Text(Id("modelOverride"), "Shared/Models/hudpanel.gto"),
                              Attribute::Vector(Id("position"), x, y, 0), Attribute::Vector(Id("scale"), w / 480.0f, h / 240.0f, 1),
                              Attribute::Int32(Id("layer"), layer)},
                false);
        mRoot.push_back({model, {{material, {{image, {}}}}}});
    }
    // A line of text whose top left is about (x, y + 12); a string id of the
    // global table shows its localised text.
    void Text(const std::string& name, const std::string& text, float x, float y, uint8_t r = 255, uint8_t g = 255,
              uint8_t b = 255)
    {
        Add(Kind::Text, {Attribute::Text(Id("name"), name), Attribute::Text(Id("textstring"), text),
                         Attribute::Text(Id("font"), "tahoma"), Attribute::Float(Id("size"), 14),
                         Attribute::Color(Id("textcolor"), r, g, b, 255), Attribute::Float(Id("opacity"), 100),
                         Attribute::Vector(Id("position"), x, y, 20), Attribute::Int32(Id("layer"), 0)});
    }
    // The screen's backdrop, title and highlight bar (w wide, centred on x 0).
    void Frame(const char* title, float barWidth)
    {
        Panel("backdrop", 0, 0, 2400, 1400, 14, 18, 30, 3);
        Panel("highlight", 0, 0, barWidth, 34, 48, 84, 150, 2);
        Text("title", title, -140, 210, 255, 208, 64);
        Text("status", "", -260, -190, 255, 208, 64);
        Panel("pointer", 5000, 0, 10, 10, 255, 255, 255, 0);
    }
    BgfWrite::Document Done(const std::string& scriptName, const std::string& script)
    {
        const uint64_t buffer = Add(Kind::ScriptBuffer, {Attribute::Text(Id("name"), scriptName + "script"),
                                                         Attribute::Text(Id("scripttype"), "Lua"),
                                                         Attribute::Text(Id("scriptname"), scriptName),
                                                         Attribute::Text(Id("scriptdata"), script)},
                                    false);
        Add(Kind::Behavior, {Attribute::Text(Id("name"), scriptName + "start"), Attribute::Ref(Id("scriptbufref"), buffer)});
        mDocument.root = {1, mRoot};
        return mDocument;
    }

private:
    uint64_t Add(uint32_t kind, std::vector<Attribute> attributes, bool listed = true)
    {
        const uint64_t id = mDocument.elements.size() + 1;
        mDocument.elements.push_back({id, kind, std::move(attributes)});
        if (listed && id != 1)
            mRoot.push_back({id, {}});
        return id;
    }
    BgfWrite::Document mDocument;
    std::vector<BgfWrite::Node> mRoot;
};

// The menus' shared chunk: the highlight moves over the menu's lines (y of
// each in `menuLines`) on the pad's up and down, stopping at either end (so
// W held over from play moves nothing past the first), and A picks the
// highlighted line, B or back goes back; `menu.pick` and `menu.back` are the
// menu's own. A move is said on standard error only with the demo's trace
// on (QO_DEMO_TRACE). Each menu keeps its state in the global `menus` under
// its name: the element objects' handlers go when the objects are collected.
std::string MenuScript(const std::string& name, const std::vector<float>& lines, const std::string& own)
{
    std::string ys;
    for (const float y : lines)
        ys += std::to_string(int(y)) + ", ";
    return std::string("print('" + name + ": up')\n") + kSendEvent +
           "local scene = Presentation.scene\n"
           "local contract = scene.UIContract\n"
           "menus = menus or {}\n"
           "local menu = {scene = scene, contract = contract, at = 1, ys = {" + ys + "}}\n"
           "menus['" + name + "'] = menu\n"
           "local trace = os and os.getenv and os.getenv('QO_DEMO_TRACE')\n"
           "local traced = trace ~= nil and trace ~= '' and trace ~= '0'\n"
           "local function say(text) scene.status.textstring = text end\n"
           "local function show() scene.highlight.position = Vector.new(0, menu.ys[menu.at] - 8, 0) end\n"
           "local function move(by)\n"
           "  menu.at = math.min(math.max(menu.at + by, 1), #menu.ys)\n"
           "  say('') show()\n"
           "  if traced then print('" + name + ": at ' .. menu.at) end\n"
           "end\n"
           "scene:registerForEvent(contract, 'onUp', function() move(-1) end)\n"
           "scene:registerForEvent(contract, 'onDown', function() move(1) end)\n"
           "scene:registerForEvent(contract, 'onA', function() menu.pick(menu.at) end)\n"
           "scene:registerForEvent(contract, 'onB', function() menu.back() end)\n"
           "scene:registerForEvent(contract, 'onBack', function() menu.back() end)\n" +
           CursorScript("menu.ys", "(function(i) if i ~= menu.at then move(i - menu.at) end end)",
                        "(function(i) menu.at = i show() menu.pick(i) end)") +
           // A table the game writes: its rows (each ended by a line feed),
           // each the list of its fields (separated by tabs).
           "local function readRows(text)\n"
           "  local rows, at = {}, 1\n"
           "  while true do\n"
           "    local stop = string.find(text, '\\n', at, true)\n"
           "    if not stop then break end\n"
           "    local line, fields, from = string.sub(text, at, stop - 1), {}, 1\n"
           "    while true do\n"
           "      local tab = string.find(line, '\\t', from, true)\n"
           "      table.insert(fields, string.sub(line, from, (tab or 0) - 1))\n"
           "      if not tab then break end\n"
           "      from = tab + 1\n"
           "    end\n"
           "    table.insert(rows, fields)\n"
           "    at = stop + 1\n"
           "  end\n"
           "  return rows\n"
           "end\n"
           // The table of save slots the load and save contracts give, by
           // slot: its fields (title, description, played time, ..., flag A:
           // not empty).
           "local function readSlots(text)\n"
           "  local slots = {}\n"
           "  for _, fields in ipairs(readRows(text)) do\n"
           "    local slot = tonumber(fields[1])\n"
           "    if slot then slots[slot] = {title = fields[2] or '', campaign = fields[3] or '', time = fields[4] or '', used = fields[7] == '1'} end\n"
           "  end\n"
           "  return slots\n"
           "end\n"
           // The eight slot rows of a load or save screen filled from its table.
           "local function showSlots(value)\n"
           "  local slots = readSlots(value or '')\n"
           "  for s = 0, 7 do\n"
           "    local row = slots[s]\n"
           "    if scene['title' .. (s + 1)] then\n"
           "      scene['title' .. (s + 1)].textstring = row and row.title or 'MENU_INGAME_LEGEND_EMPTY'\n"
           "      scene['time' .. (s + 1)].textstring = (row and row.used) and row.time or ''\n"
           "      scene['campaign' .. (s + 1)].textstring = (row and row.used and row.campaign ~= 'blank') and row.campaign or ''\n"
           "    end\n"
           "  end\n"
           "  return slots\n"
           "end\n"
           // A slot's game: the load starts the level again from the slot's
           // checkpoint, the world's time running; a slot that cannot play
           // says so and the menu holds on.
           "local function loadSlot(load, slot)\n"
           "  load.loadSuccess = true\n"
           "  print('" + name + ": load ' .. (slot < 0 and 'the last saved slot' or ('slot ' .. (slot + 1))))\n"
           "  send('onMorvekLua', 'frontEndGame = true')\n"
           "  send('onLoadGame', '0, ' .. slot)\n"
           "  if load.loadSuccess == false then say('THAT SAVE CANNOT BE PLAYED') return end\n"
           "  send('onPauseGame', '0')\n"
           "end\n" + own + "show()\n";
}

const std::vector<float> kMainMenuLines = {114, 78, 42, 6, -30, -66, -102};

// The main menu over the held world: continue (the last slot saved), new
// game (in the first empty slot), load, options, extras, the level select,
// quit.
BgfWrite::Document MainMenuPresentation()
{
    MenuBuilder m("MainMenu", false);
    m.Contract("LoadContract", {Attribute::Text(Id("loadTable"), ""), Attribute::Int32(Id("requestRefresh"), 0)});
    m.Frame("QUORVANE OVERTIDE", 300);
    const char* const lines[] = {"CONTINUE", "NEW GAME", "LOAD GAME", "OPTIONS", "EXTRAS", "SELECT LEVEL", "QUIT"};
    for (size_t i = 0; i < std::size(lines); ++i)
        m.Text("line" + std::to_string(i + 1), lines[i], -60, kMainMenuLines[i]);
    const std::string own =
        "send('onPauseGame', '1')\n"
        "local load = scene.LoadContract\n"
        "menu.load, menu.slots = load, {}\n"
        "local function anySave() for s = 0, 7 do if menu.slots[s] and menu.slots[s].used then return true end end return false end\n"
        "local function firstEmpty() for s = 0, 7 do if not (menu.slots[s] and menu.slots[s].used) then return s end end return nil end\n"
        // Continue is dimmed while no slot holds a game.
        "local function readTable(value)\n"
        "  menu.slots = readSlots(value or '')\n"
        "  scene.line1.opacity = anySave() and 100 or 40\n"
        "  print('mainmenu: ' .. (anySave() and 'a saved game to continue' or 'no saved game'))\n"
        "end\n"
        "scene:registerForChange(load, 'loadTable', function(me, el, name, value) readTable(value) end)\n"
        "local actions = {\n"
        "  function() if not anySave() then say('NO SAVED GAME TO CONTINUE') return end loadSlot(load, -1) end,\n"
        "  function()\n"
        "    local slot = firstEmpty()\n"
        "    if not slot then say('EVERY SLOT HOLDS A GAME: LOAD ONE') return end\n"
        "    print('mainmenu: new game in slot ' .. (slot + 1))\n"
        "    send('onSaveGame', '0, ' .. slot)\n"
        "    send('onMorvekLua', 'frontEndGame = true')\n"
        "    send('onRestartLevel', '')\n"
        "  end,\n"
        "  function() send('onScreenSelected', 'LoadMenu') end,\n"
        "  function() send('onScreenSelected', 'OptionsMenu') end,\n"
        "  function() send('onScreenSelected', 'ExtrasMenu') end,\n"
        "  function() send('onScreenSelected', 'LevelSelectMenu') end,\n"
        "  function() print('mainmenu: quit') send('onQuitGame', '') end,\n"
        "}\n"
        "menu.pick = function(at) load.requestRefresh = 1 actions[at]() end\n"
        // There is no screen before the main menu: back goes to its last line.
        "menu.back = function() menu.at = #menu.ys show() end\n"
        // The slots, once the save file has been read (a frame or two after the load).
        "scene:registerForEvent(scene, 'reset', function() load.requestRefresh = 1 end)\n"
        "load.requestRefresh = 1\n";
    return m.Done("mainmenu", MenuScript("mainmenu", kMainMenuLines, own));
}

// The eight save slots' rows of a load or save screen, from y 150 down, 38
// apart: each its number, its level's title (or empty), its campaign and its
// played time, which the shared chunk's showSlots fills.
std::vector<float> SlotRows(MenuBuilder& m)
{
    std::vector<float> rows;
    for (int i = 0; i < 8; ++i) {
        const float y = 150 - 38 * float(i);
        rows.push_back(y);
        m.Text("slot" + std::to_string(i + 1), "SLOT " + std::to_string(i + 1), -260, y);
        m.Text("title" + std::to_string(i + 1), "", -150, y);
        m.Text("campaign" + std::to_string(i + 1), "", 40, y, 170, 190, 220);
        m.Text("time" + std::to_string(i + 1), "", 150, y, 170, 190, 220);
    }
    return rows;
}

// The load menu: the eight save slots, each its number, its level's title
// (or empty), its campaign and its played time; A loads a slot that holds a game, B goes
// back to the screen before.
BgfWrite::Document LoadMenuPresentation()
{
    MenuBuilder m("LoadMenu", true);
    m.Contract("LoadContract", {Attribute::Text(Id("loadTable"), ""), Attribute::Int32(Id("requestRefresh"), 0)});
    m.Frame("LOAD GAME", 560);
    const std::vector<float> rows = SlotRows(m);
    const std::string own =
        "local load = scene.LoadContract\n"
        "menu.load, menu.slots = load, {}\n"
        "scene:registerForChange(load, 'loadTable', function(me, el, name, value) menu.slots = showSlots(value) end)\n"
        "menu.pick = function(at)\n"
        "  local row = menu.slots[at - 1]\n"
        "  if not (row and row.used) then say('THAT SLOT IS EMPTY') return end\n"
        "  loadSlot(load, at - 1)\n"
        "end\n"
        "menu.back = function() print('loadmenu: back') send('onScreenSelected', 'MainMenu') end\n"
        "scene:registerForEvent(scene, 'reset', function() load.requestRefresh = 1 end)\n"
        "load.requestRefresh = 1\n";
    return m.Done("loadmenu", MenuScript("loadmenu", rows, own));
}

// The save menu from the pause menu: the eight slots as the load menu shows
// them; A saves the game as it stands into the highlighted slot, the save
// contract writing the slot and the file, and the rows show it at once; B
// goes back to the pause menu.
BgfWrite::Document SaveMenuPresentation()
{
    MenuBuilder m("SaveMenu", true);
    m.Contract("SaveContract", {Attribute::Text(Id("loadTable"), ""), Attribute::Int32(Id("requestRefresh"), 0),
                                Attribute::Int32(Id("saveSlot"), -1), Attribute::Int32(Id("saveResult"), 0)});
    m.Frame("SAVE GAME", 560);
    const std::vector<float> rows = SlotRows(m);
    const std::string own =
        "local save = scene.SaveContract\n"
        "menu.save, menu.slots = save, {}\n"
        "scene:registerForChange(save, 'loadTable', function(me, el, name, value) menu.slots = showSlots(value) end)\n"
        // The contract answers 1 once the slot and the file are written, 2 when they cannot be.
        "scene:registerForChange(save, 'saveResult', function(me, el, name, value)\n"
        "  if value == 1 then say('SAVED IN SLOT ' .. (save.saveSlot + 1)) print('savemenu: saved in slot ' .. (save.saveSlot + 1))\n"
        "  elseif value == 2 then say('THE GAME CANNOT BE SAVED') print('savemenu: not saved') end\n"
        "end)\n"
        "menu.pick = function(at)\n"
        "  save.saveResult = 0\n"
        "  save.saveSlot = at - 1\n"
        "  save.requestRefresh = 2\n"
        "end\n"
        "menu.back = function() print('savemenu: back') send('onScreenSelected', 'OSD_pause') end\n"
        "scene:registerForEvent(scene, 'reset', function() save.requestRefresh = 1 end)\n"
        "save.requestRefresh = 1\n";
    return m.Done("savemenu", MenuScript("savemenu", rows, own));
}

// The upgrade menu from the pause menu: the powers' packages of the game's
// powers contract, each its name, its rank of the highest and the spheres
// its next rank costs, and the vazid spheres the level-ups have given at
// the top; A buys the next rank of the highlighted power when the spheres
// pay for it (the contract raises the power and takes the spheres), B or
// "BACK" goes back to the pause menu.
constexpr int kUpgradeRows = 4;

BgfWrite::Document UpgradeMenuPresentation()
{
    MenuBuilder m("UpgradeMenu", true);
    m.Contract("PowersUnlockable", {Attribute::Text(Id("unlockTable"), ""), Attribute::Text(Id("costTable"), ""),
                                    Attribute::Int32(Id("rankSpheres"), 0), Attribute::Text(Id("groupHandle"), ""),
                                    Attribute::Int32(Id("requestRefresh"), 0)});
    m.Frame("UPGRADES", 560);
    m.Text("spheres", "", -260, 160, 255, 208, 64);
    std::vector<float> lines;
    for (int i = 0; i < kUpgradeRows; ++i) {
        const float y = 110 - 40 * float(i);
        lines.push_back(y);
        m.Text("name" + std::to_string(i + 1), "", -260, y);
        m.Text("rank" + std::to_string(i + 1), "", -40, y, 170, 190, 220);
        m.Text("cost" + std::to_string(i + 1), "", 150, y, 170, 190, 220);
    }
    m.Text("back", "BACK", -30, 110 - 40 * kUpgradeRows);
    const std::string own =
        "local powers = scene.PowersUnlockable\n"
        "menu.powers, menu.rows = powers, {}\n"
        "local rowYs = menu.ys\n"
        // The rows of the table, then BACK under the last.
        "local function showAll()\n"
        "  local costs = readRows(powers.costTable or '')\n"
        "  menu.rows = {}\n"
        "  for i, f in ipairs(readRows(powers.unlockTable or '')) do\n"
        "    if i <= #rowYs then\n"
        "      local rank, row = tonumber(f[2]) or 0, {title = f[1] or '', buyable = f[4] == '1', group = f[5] or '', costs = costs[i] or {}}\n"
        "      row.rank, row.top = rank, #row.costs\n"
        "      menu.rows[i] = row\n"
        "    end\n"
        "  end\n"
        "  menu.ys = {}\n"
        "  for i = 1, #rowYs do\n"
        "    local row = menu.rows[i]\n"
        "    scene['name' .. i].textstring = row and row.title or ''\n"
        "    scene['rank' .. i].textstring = row and ('RANK ' .. row.rank .. ' / ' .. row.top) or ''\n"
        "    scene['cost' .. i].textstring = row and (row.buyable and ((row.costs[row.rank + 1] or '?') .. ' SPHERE') or 'HIGHEST') or ''\n"
        "    if row then table.insert(menu.ys, rowYs[i]) end\n"
        "  end\n"
        "  table.insert(menu.ys, rowYs[#menu.ys + 1] or (rowYs[#rowYs] - 40))\n"
        "  scene.back.position = Vector.new(-30, menu.ys[#menu.ys], 20)\n"
        "  menu.at = math.min(menu.at, #menu.ys)\n"
        "  scene.spheres.textstring = 'VAZID SPHERES: ' .. (powers.rankSpheres or 0)\n"
        "  show()\n"
        "end\n"
        "scene:registerForChange(powers, 'unlockTable', function() showAll() end)\n"
        "scene:registerForChange(powers, 'rankSpheres', function() showAll() end)\n"
        "menu.pick = function(at)\n"
        "  local row = menu.rows[at]\n"
        "  if not row then menu.back() return end\n"
        "  if not row.buyable then say('THAT POWER IS AT ITS HIGHEST RANK') return end\n"
        "  local cost = tonumber(row.costs[row.rank + 1]) or 0\n"
        "  if (powers.rankSpheres or 0) < cost then say('NOT ENOUGH VAZID SPHERES') return end\n"
        "  print('upgrademenu: rank ' .. (row.rank + 1) .. ' of ' .. row.title .. ' for ' .. cost)\n"
        "  powers.groupHandle = row.group\n"
        "  powers.requestRefresh = 2\n"
        "end\n"
        "menu.back = function() print('upgrademenu: back') send('onScreenSelected', 'OSD_pause') end\n"
        "scene:registerForEvent(scene, 'reset', function() powers.requestRefresh = 1 end)\n"
        "powers.requestRefresh = 1\n"
        "showAll()\n";
    return m.Done("upgrademenu", MenuScript("upgrademenu", lines, own));
}

// The options: each line an option of the game's options contract, its
// value at the right; left and right (the arrows, A and D) step it and the
// page is applied at once, so the change holds in play and the next save
// keeps it. B, or "BACK", goes back.
struct OptionLine {
    const char* label;
    const char* choice;   // the contract's attribute
    int kind;             // 0: on (1) or off (2); 1: a level of 1 to 19; 2: a volume, 1 mute
};
const OptionLine kOptionLines[] = {
    {"BRIGHTNESS", "video1", 1},     {"SOUND VOLUME", "audio1", 2},   {"MUSIC VOLUME", "audio2", 2},
    {"SUBTITLES", "difficulty8", 0}, {"INVERT LOOK", "controller2", 0}, {"VIBRATION", "controller1", 0},
    {"MINIMAP", "difficulty3", 0},   {"BONUS POINTS", "difficulty4", 0}, {"ENEMY HEALTH BARS", "difficulty5", 0},
    {"POWER ICONS", "difficulty6", 0},
};

BgfWrite::Document OptionsMenuPresentation()
{
    MenuBuilder m("OptionsMenu", true);
    m.Contract("optionsContract", {Attribute::Int32(Id("requestRefresh"), 0)});
    m.Frame("OPTIONS", 480);
    std::vector<float> lines;
    std::string table;
    for (size_t i = 0; i <= std::size(kOptionLines) + 1; ++i) {
        const float y = 165 - 30 * float(i);
        lines.push_back(y);
        const std::string n = std::to_string(i + 1);
        if (i >= std::size(kOptionLines)) {
            m.Text("label" + n, i == std::size(kOptionLines) ? "CONTROLS" : "BACK", -200, y);
            continue;
        }
        m.Text("label" + n, kOptionLines[i].label, -200, y);
        m.Text("value" + n, "", 120, y, 255, 208, 64);
        table += std::string("{choice = '") + kOptionLines[i].choice + "', kind = " + std::to_string(kOptionLines[i].kind) + "}, ";
    }
    const std::string own =
        "local options = scene.optionsContract\n"
        "menu.options = options\n"
        "local rows = {" + table + "}\n"
        "local function shown(row, value)\n"
        "  value = value or 0\n"
        "  if row.kind == 0 then return value == 1 and 'ON' or 'OFF' end\n"
        "  if row.kind == 2 and value <= 1 then return 'MUTE' end\n"
        "  return tostring(value)\n"
        "end\n"
        "local function showAll() for i, row in ipairs(rows) do scene['value' .. i].textstring = shown(row, options[row.choice]) end end\n"
        "for i, row in ipairs(rows) do\n"
        "  scene:registerForChange(options, row.choice, function(me, el, name, value) scene['value' .. i].textstring = shown(row, value) end)\n"
        "end\n"
        "local function step(by)\n"
        "  local row = rows[menu.at]\n"
        "  if not row then return end\n"
        "  local value = options[row.choice] or 1\n"
        "  if row.kind == 0 then value = value == 1 and 2 or 1 else value = math.min(math.max(value + by, 1), 19) end\n"
        "  options[row.choice] = value\n"
        "  options.requestRefresh = 2\n"
        "  print('optionsmenu: ' .. row.choice .. ' ' .. value)\n"
        "end\n"
        "scene:registerForEvent(contract, 'onLeft', function() step(-1) end)\n"
        "scene:registerForEvent(contract, 'onRight', function() step(1) end)\n"
        "menu.back = function() print('optionsmenu: back') send('onScreenSelected', 'MainMenu') end\n"
        "menu.pick = function(at)\n"
        "  if rows[at] then step(1)\n"
        "  elseif at == #rows + 1 then print('optionsmenu: controls') send('onScreenSelected', 'ControlsMenu')\n"
        "  else menu.back() end\n"
        "end\n"
        "scene:registerForEvent(scene, 'reset', function() options.requestRefresh = 1 end)\n"
        "options.requestRefresh = 1\n"
        "showAll()\n";
    return m.Done("optionsmenu", MenuScript("optionsmenu", lines, own));
}

// The controls: in the left column each key of play under what it does, as
// the game's controls contract reads the bindings (so a rebind in the
// Preferences shows); in the right column the powers two keys start
// together; "BACK" (or B) returns to the options.
constexpr int kControlRows = 18, kChordRows = 14;

BgfWrite::Document ControlsMenuPresentation()
{
    MenuBuilder m("ControlsMenu", true);
    m.Contract("ControlsContract", {Attribute::Text(Id("bindingTable"), ""), Attribute::Int32(Id("requestRefresh"), 0)});
    m.Frame("CONTROLS", 300);
    for (int i = 0; i < kControlRows; ++i) {
        const float y = 175 - 18 * float(i);
        m.Text("action" + std::to_string(i + 1), "", -390, y, 170, 190, 220);
        m.Text("key" + std::to_string(i + 1), "", -200, y, 255, 208, 64);
    }
    for (int i = 0; i < kChordRows; ++i) {
        const float y = 175 - 18 * float(i);
        m.Text("chord" + std::to_string(i + 1), "", 0, y, 170, 190, 220);
        m.Text("chordkey" + std::to_string(i + 1), "", 205, y, 255, 208, 64);
    }
    m.Text("line1", "BACK", -30, -160);
    const std::string own =
        "local controls = scene.ControlsContract\n"
        "menu.controls = controls\n"
        "local function showAll(value)\n"
        "  local keys, chords = {}, {}\n"
        "  for _, row in ipairs(readRows(value or '')) do table.insert(row[3] == 'chord' and chords or keys, row) end\n"
        "  for i = 1, " + std::to_string(kControlRows) + " do\n"
        "    scene['action' .. i].textstring = keys[i] and keys[i][1] or ''\n"
        "    scene['key' .. i].textstring = keys[i] and keys[i][2] or ''\n"
        "  end\n"
        "  for i = 1, " + std::to_string(kChordRows) + " do\n"
        "    scene['chord' .. i].textstring = chords[i] and chords[i][1] or ''\n"
        "    scene['chordkey' .. i].textstring = chords[i] and chords[i][2] or ''\n"
        "  end\n"
        "  print('controlsmenu: ' .. #keys .. ' keys, ' .. #chords .. ' chords')\n"
        "end\n"
        "scene:registerForChange(controls, 'bindingTable', function(me, el, name, value) showAll(value) end)\n"
        "menu.pick = function() menu.back() end\n"
        "menu.back = function() print('controlsmenu: back') send('onScreenSelected', 'OptionsMenu') end\n"
        "controls.requestRefresh = 1\n"
        "showAll(controls.bindingTable)\n";
    return m.Done("controlsmenu", MenuScript("controlsmenu", {-160}, own));
}

// The objectives from the pause menu, as the game's objectives contract
// gives them: the level's name, its primary objective, the objectives the
// record holds and, when the level counts them, the vazid points found of
// its goal; "BACK" (or B) returns to the pause menu.
BgfWrite::Document ObjectivesMenuPresentation()
{
    MenuBuilder m("ObjectivesMenu", true);
    m.Contract("ObjectivesContract", {Attribute::Text(Id("levelName"), ""), Attribute::Text(Id("primaryObjectiveText"), ""),
                                      Attribute::Text(Id("objList"), ""), Attribute::Int32(Id("nPointsGoal"), 0),
                                      Attribute::Int32(Id("nPointsCollected"), 0), Attribute::Int32(Id("requestRefresh"), 0)});
    m.Frame("OBJECTIVES", 300);
    m.Text("level", "", -260, 150, 170, 190, 220);
    m.Text("primarylabel", "PRIMARY:", -260, 110);
    m.Text("primary", "", -140, 110, 255, 208, 64);
    for (int i = 0; i < 3; ++i)
        m.Text("objective" + std::to_string(i + 1), "", -260, 70 - 30 * float(i), 200, 210, 230);
    m.Text("points", "", -260, -40, 170, 190, 220);
    m.Text("line1", "BACK", -30, -100);
    const std::string own =
        "local objectives = scene.ObjectivesContract\n"
        "menu.objectives = objectives\n"
        "local function showAll()\n"
        "  scene.level.textstring = objectives.levelName or ''\n"
        "  scene.primary.textstring = objectives.primaryObjectiveText or ''\n"
        "  local rows = readRows(objectives.objList or '')\n"
        "  for i = 1, 3 do scene['objective' .. i].textstring = rows[i] and rows[i][1] or '' end\n"
        "  local goal = objectives.nPointsGoal or 0\n"
        "  scene.points.textstring = goal > 0 and ('VAZID POINTS: ' .. (objectives.nPointsCollected or 0) .. ' OF ' .. goal) or ''\n"
        "end\n"
        "for _, name in ipairs({'levelName', 'primaryObjectiveText', 'objList', 'nPointsGoal', 'nPointsCollected'}) do\n"
        "  scene:registerForChange(objectives, name, function() showAll() end)\n"
        "end\n"
        "menu.pick = function() menu.back() end\n"
        "menu.back = function() print('objectivesmenu: back') send('onScreenSelected', 'OSD_pause') end\n"
        "objectives.requestRefresh = 1\n"
        "showAll()\n";
    return m.Done("objectivesmenu", MenuScript("objectivesmenu", {-100}, own));
}

// The level select from the main menu: the campaigns of the game's campaign
// contract (the one that runs first), then the training rooms and the
// missions of the campaign, each its title, "PLAYING" for the level being
// played and "LOCKED" for one the record has not opened, then "BACK". A
// picks: a campaign is selected and its lists read again; an open training
// room or mission starts from its beginning.
constexpr int kSelectRows = 2;

BgfWrite::Document LevelSelectMenuPresentation()
{
    MenuBuilder m("LevelSelectMenu", true);
    const std::vector<Attribute> list = {Attribute::Text(Id("loadTable"), ""), Attribute::Int32(Id("requestRefresh"), 0)};
    std::vector<Attribute> campaign = list, training = list, missions = list;
    campaign.push_back(Attribute::Text(Id("campaignToLoad"), ""));
    training.push_back(Attribute::Text(Id("missionToLoad"), ""));
    training.push_back(Attribute::Bool(Id("levelSelected"), true));
    missions.push_back(Attribute::Text(Id("missionToLoad"), ""));
    m.Contract("CampaignContract", campaign);
    m.Contract("TrainingContract", training);
    m.Contract("MissionContract", missions);
    m.Frame("SELECT LEVEL", 560);
    const char* const heads[] = {"CAMPAIGN", "TRAINING", "MISSIONS"};
    std::vector<float> lines;
    for (int group = 0; group < 3; ++group) {
        const float top = 160 - 100 * float(group);
        m.Text("head" + std::to_string(group + 1), heads[group], -260, top, 170, 190, 220);
        for (int i = 0; i < kSelectRows; ++i) {
            const float y = top - 30 - 30 * float(i);
            lines.push_back(y);
            const std::string n = std::to_string(group * kSelectRows + i + 1);
            m.Text("name" + n, "", -220, y);
            m.Text("state" + n, "", 120, y, 255, 208, 64);
        }
    }
    m.Text("back", "BACK", -30, -150);
    const std::string own =
        "local lists = {scene.CampaignContract, scene.TrainingContract, scene.MissionContract}\n"
        "menu.lists, menu.rows = lists, {}\n"
        "local rowYs = menu.ys\n"
        // Each list's rows: a campaign's title and the name that selects it;
        // a level's title, its key, whether it is played and locked.
        "local function showAll()\n"
        "  menu.rows, menu.ys = {}, {}\n"
        "  for group = 1, 3 do\n"
        "    local rows = readRows(lists[group].loadTable or '')\n"
        "    for i = 1, " + std::to_string(kSelectRows) + " do\n"
        "      local n, f = (group - 1) * " + std::to_string(kSelectRows) + " + i, rows[i]\n"
        "      local row = nil\n"
        "      if f and group == 1 then row = {group = 1, title = f[1] or '', key = f[3] or ''}\n"
        "      elseif f then row = {group = group, title = f[1] or '', key = f[3] or '', playing = f[5] == '1', locked = f[6] == '1'} end\n"
        "      scene['name' .. n].textstring = row and row.title or (i == 1 and 'NONE' or '')\n"
        "      scene['state' .. n].textstring = row and (row.locked and 'LOCKED' or (row.playing and 'PLAYING' or '')) or ''\n"
        "      if row then table.insert(menu.rows, row) table.insert(menu.ys, rowYs[n]) end\n"
        "    end\n"
        "  end\n"
        "  table.insert(menu.ys, -150)\n"
        "  menu.at = math.min(menu.at, #menu.ys)\n"
        "  show()\n"
        "end\n"
        "for _, contract in ipairs(lists) do scene:registerForChange(contract, 'loadTable', function() showAll() end) end\n"
        "local function refresh() for _, contract in ipairs(lists) do contract.requestRefresh = 1 end end\n"
        "menu.pick = function(at)\n"
        "  local row = menu.rows[at]\n"
        "  if not row then menu.back() return end\n"
        "  if row.group == 1 then\n"
        "    print('levelselect: campaign ' .. row.key)\n"
        "    lists[1].campaignToLoad = row.key\n"
        "    lists[1].requestRefresh = 2\n"
        "    refresh()\n"
        "    return\n"
        "  end\n"
        "  if row.locked then say('THAT LEVEL IS LOCKED') return end\n"
        "  print('levelselect: start ' .. row.key)\n"
        "  send('onMorvekLua', 'frontEndGame = true')\n"
        "  lists[row.group].missionToLoad = row.key\n"
        "  lists[row.group].requestRefresh = 2\n"
        "  send('onPauseGame', '0')\n"
        "end\n"
        "menu.back = function() print('levelselect: back') send('onScreenSelected', 'MainMenu') end\n"
        "scene:registerForEvent(scene, 'reset', function() refresh() end)\n"
        "refresh()\n"
        "showAll()\n";
    return m.Done("levelselect", MenuScript("levelselect", lines, own));
}

// The end of the level, once the room's objective is done: over the held
// room the objective that was met (the wrap-up contract's, taken from the
// progression record), then
// "CONTINUE" (back to play) and "MAIN MENU" (the room again under the main
// menu).
BgfWrite::Document LevelCompletePresentation()
{
    MenuBuilder m("LevelComplete", false);
    m.Contract("WrapupContract");
    m.Frame("TRAINING COMPLETE", 300);
    m.Text("done", "OBJECTIVE DONE:", -200, 120, 200, 210, 230);
    m.Text("objective", "", -200, 90, 255, 208, 64);
    m.Text("line1", "CONTINUE", -50, 0);
    m.Text("line2", "MAIN MENU", -55, -40);
    const std::string own =
        "send('onPauseGame', '1')\n"
        // The wrap-up's contract took the objective from the record as it
        // came (and cleared the record's objectives): it is the line shown.
        "local wrapup = scene.WrapupContract\n"
        "menu.wrapup = wrapup\n"
        "scene.objective.textstring = wrapup.WUprimaryObjective or ''\n"
        "scene:registerForChange(wrapup, 'WUprimaryObjective', function(me, el, name, value) scene.objective.textstring = value or '' end)\n"
        "local actions = {\n"
        "  function() print('levelcomplete: continue') send('onPauseGame', '0') send('onScreenSelected', 'OSD_default') end,\n"
        "  function() print('levelcomplete: main menu') send('onRestartLevel', 'menu') end,\n"
        "}\n"
        "menu.pick = function(at) actions[at]() end\n"
        "menu.back = function() actions[1]() end\n";
    return m.Done("levelcomplete", MenuScript("levelcomplete", {0, -40}, own));
}

// The extras: what the demo holds, and the way back.
BgfWrite::Document ExtrasMenuPresentation()
{
    MenuBuilder m("ExtrasMenu", true);
    m.Frame("EXTRAS", 300);
    m.Text("line1", "BACK", -30, -100);
    m.Text("credits1", "A training room of two rooms, its data written by our own tools", -260, 120, 200, 210, 230);
    m.Text("credits2", "Built from scratch in C++20 for Linux", -260, 80, 200, 210, 230);
    const std::string own = "menu.pick = function() menu.back() end\n"
                            "menu.back = function() print('extrasmenu: back') send('onScreenSelected', 'MainMenu') end\n";
    return m.Done("extrasmenu", MenuScript("extrasmenu", {-100}, own));
}

// The global texts: a header of language codes, then one id and its texts a row.
bool WriteStrings(const std::string& path)
{
    const char16_t* const rows[] = {
        u"LOCALE_BEGIN\ten\tfr\tde\tes\tit\r\n",
        u"HUD_ROOM_NAME\tTraining room\tSalle d'entra\u00eenement\tTrainingsraum\tSala de entrenamiento\tSala di addestramento\r\n",
        u"OBJ_TRAINING\tWin the fight in the annex\tRemportez le combat de l'annexe\tGewinne den Kampf im Anbau\tGana el combate del anexo\tVinci lo scontro nell'annesso\r\n",
        u"OBJ_TRAINING_MET\tWin the fight in the annex (met)\tRemportez le combat de l'annexe (atteint)\tGewinne den Kampf im Anbau (erreicht)\tGana el combate del anexo (cumplido)\tVinci lo scontro nell'annesso (raggiunto)\r\n",
        u"MENU_INGAME_LEGEND_EMPTY\tEmpty\tVide\tLeer\tVac\u00edo\tVuoto\r\n",
        u"MENU_INGAME_LEGEND_LOCKED\tLocked\tVerrouill\u00e9\tGesperrt\tBloqueado\tBloccato\r\n",
        u"MENU_INGAME_INVALID_SAVE_CONTENT\tDamaged save\tSauvegarde endommag\u00e9e\tBesch\u00e4digter Spielstand\tPartida da\u00f1ada\tSalvataggio danneggiato\r\n",
        u"trainingroom_kestrines\tTraining room\tSalle d'entra\u00eenement\tTrainingsraum\tSala de entrenamiento\tSala di addestramento\r\n",
        u"demo_campaign_title\tTraining\tEntra\u00eenement\tTraining\tEntrenamiento\tAddestramento\r\n",
        u"UPGRADE_PUSH\tVazid push\tPouss\u00e9e vazid\tVazid-Sto\u00df\tEmpuje vazid\tSpinta vazid\r\n",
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
    const std::pair<const char*, BgfWrite::Document (*)()> kinds[] = {
        {"--hud", HudPresentation},           {"--osd", OsdPresentation},
        {"--pause", PausePresentation},       {"--mainmenu", MainMenuPresentation},
        {"--loadmenu", LoadMenuPresentation}, {"--extrasmenu", ExtrasMenuPresentation},
        {"--optionsmenu", OptionsMenuPresentation},   {"--levelcomplete", LevelCompletePresentation},
        {"--savemenu", SaveMenuPresentation},         {"--upgrademenu", UpgradeMenuPresentation},
        {"--controlsmenu", ControlsMenuPresentation}, {"--objectivesmenu", ObjectivesMenuPresentation},
        {"--levelselectmenu", LevelSelectMenuPresentation},
    };
    const auto kind = std::find_if(std::begin(kinds), std::end(kinds),
                                   [&](const auto& k) { return argc == 4 && std::string(argv[1]) == k.first; });
    if (kind != std::end(kinds)) {
        const BgfWrite::Document document = kind->second();
        if (!WritePresentationAsset(std::string(argv[2]) + "/" + argv[3] + ".xni", document)) {
            std::fprintf(stderr, "bgfwrite: cannot write into %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: bgfwrite <folder> <name> | bgfwrite --hud|--osd|--pause|--mainmenu|--loadmenu|--extrasmenu|--optionsmenu|--levelcomplete|--savemenu|--upgrademenu|--controlsmenu|--objectivesmenu|--levelselectmenu "
                             "<folder> <name> | "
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
