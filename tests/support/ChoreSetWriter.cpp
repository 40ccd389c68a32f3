/*
 * Builds chore-set XML for tests as a tree of elements and turns that tree into text. The helpers
 * go through Make, each fixing a tag name and leaving attributes and children to the caller, so
 * incomplete or odd elements can be built as easily as complete ones. Write puts the XML
 * declaration in front and walks the tree once; TagOffsets works on the finished text.
 * FullChoreSet joins the helpers into one document whose parts refer to each other by name.
 */
#include "tests/support/ChoreSetWriter.h"
#include "tests/support/XmlEscape.h"

namespace ChoreSetWrite {

namespace {

// Writes an element and, by recursion, its children, indented two spaces a level. Attributes keep
// their stored order and repeated ones are all written. Values go through the escape, but tag and
// attribute names are written as they are and must already be valid XML names.
void WriteElement(Element const& e, int depth, std::string& out)
{
    out.append(size_t(depth) * 2, ' ');
    out += "<" + e.name;
    for (auto const& [name, value] : e.attributes)
        out += " " + name + "=\"" + TestXml::Escape(value) + "\"";
    // An element without children closes itself, so it must return before the closing tag below is
    // written.
    if (e.children.empty()) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    for (Element const& child : e.children)
        WriteElement(child, depth + 1, out);
    out.append(size_t(depth) * 2, ' ');
    out += "</" + e.name + ">\n";
}

// Puts the name ahead of the other attributes. An empty name adds no attribute at all, which is
// how a block without a name is made.
Attributes Named(std::string const& name, Attributes attributes)
{
    if (!name.empty())
        attributes.insert(attributes.begin(), {"Name", name});
    return attributes;
}

} // namespace

Element Make(std::string name, Attributes attributes, std::vector<Element> children)
{
    return Element{std::move(name), std::move(attributes), std::move(children)};
}

std::string Write(Element const& root)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    WriteElement(root, 0, out);
    return out;
}

std::vector<size_t> TagOffsets(std::string const& text)
{
    std::vector<size_t> offsets;
    // The search starts at the end of the XML declaration, so its own '<' is not counted; text
    // without one is searched from the start.
    const size_t body = text.find("?>");
    // Closing tags count too: "<a><b/></a>" gives 0, 3 and 7. Searching on from at + 1 keeps the
    // same '<' from being found again.
    for (size_t at = text.find('<', body == std::string::npos ? 0 : body); at != std::string::npos; at = text.find('<', at + 1))
        offsets.push_back(at);
    return offsets;
}

Element ChoreSet(std::vector<Element> children) { return Make("CHORESET", {}, std::move(children)); }
Element Chore(std::string name, std::vector<Element> children)
{
    // NumBlocks and Priority are fixed texts, not worked out from the children.
    return Make("CHOREDATA", {{"Name", std::move(name)}, {"NumBlocks", "3"}, {"Priority", "1"}}, std::move(children));
}
Element Block(std::string name, Attributes attributes, std::vector<Element> children)
{
    return Make("CHOREDATABLOCK", Named(name, std::move(attributes)), std::move(children));
}
Element AnimData(std::string anim, Attributes attributes)
{
    // Unlike a block's name, the clip is written even when empty, and always as the first
    // attribute.
    attributes.insert(attributes.begin(), {"AnimID", std::move(anim)});
    return Make("CHOREANIMDATA", std::move(attributes));
}
Element Event(Attributes attributes, std::vector<Element> children)
{
    return Make("EVENT", std::move(attributes), std::move(children));
}
Element EventAnim(std::string anim, std::string frame)
{
    // The frame is text, not a number, so a test can also pass one that does not parse.
    return Make("EVENTANIM", {{"AnimID", std::move(anim)}, {"Frame", std::move(frame)}});
}
Element Constraint(Attributes attributes, std::vector<Element> children)
{
    return Make("CONSTRAINT", std::move(attributes), std::move(children));
}
// Holds its members by name only, in the order given. Nothing checks that blocks of those names
// exist, so the caller must add them to the chore as well.
Element Group(std::string name, std::vector<std::string> elements)
{
    Element group = Make("CHOREBLOCKGROUP", {{"Name", std::move(name)}});
    for (std::string& element : elements)
        group.Add(Make("BLOCK", {{"Name", std::move(element)}}));
    return group;
}
Element Selecter(Attributes attributes, std::vector<Element> children)
{
    return Make("BLOCKSELECTER", std::move(attributes), std::move(children));
}
Element GridDimension(Attributes attributes) { return Make("BS_GRIDDIMENSION", std::move(attributes)); }
Element GridCell(Attributes attributes) { return Make("BS_GRIDCELL", std::move(attributes)); }
Element RandomBlock(Attributes attributes) { return Make("RANDOMBLOCK", std::move(attributes)); }
Element Connection(Attributes attributes, std::vector<Element> children)
{
    return Make("BLOCKCONNECTION", std::move(attributes), std::move(children));
}
Element Initializer(Attributes attributes) { return Make("BLOCKINITIALIZER", std::move(attributes)); }
Element ParamMap(Attributes attributes) { return Make("PARAMMAP", std::move(attributes)); }
Element ParamComputer(Attributes attributes) { return Make("PARAMCOMPUTER", std::move(attributes)); }
Element ParamSetter(Attributes attributes) { return Make("PARAMSETTER", std::move(attributes)); }
Element Modifier(Attributes attributes) { return Make("MODIFIER", std::move(attributes)); }
Element AutoLayer(Attributes attributes) { return Make("AUTOLAYER", std::move(attributes)); }
Element AutoTransition(Attributes attributes) { return Make("AUTOTRANSITION", std::move(attributes)); }

// Each entry becomes a CHORESET with attributes and no children, under the same tag that ChoreSet
// gives to a set with its contents inside.
Element ChoreSetGroup(std::vector<Attributes> entries)
{
    Element group = Make("CHORESETGROUP");
    for (Attributes& entry : entries)
        group.Add(Make("CHORESET", std::move(entry)));
    return group;
}

// Makes a document with two chores and a connection between them, using both clips. The names tie
// the parts together: the clip names recur in the animation data and the events, and the block and
// chore names in the group, selecters, transition and connection. A name changed in one place must
// be changed in the others.
Element FullChoreSet(std::string const& clip1s, std::string const& clip2s)
{
    // The block with the widest mix of children. Its two fades name their clip in their own
    // attributes, while the variable footstep gives one frame for each clip in child elements: 15
    // in the first, 30 in the second. The plant constraint's two events share a WindowID, which
    // pairs the begin at frame 3 with the end at frame 12.
    Element walk = Block("walk", {{"LoopCount", "-1"}, {"Param", "SpeedAngle"}, {"Descriptors", "calm, slow"}, {"TransitionType", "Splice"},
                                  {"TimeAlignBoundaries", "True"}, {"OverlayClass", "upper"}},
                         {AnimData(clip1s, {{"FixedParams", "0"}, {"TranslationScale", "0.5"}}),
                          AnimData(clip2s, {{"FixedParams", "1"}, {"Length", "2"}}),
                          Event({{"Type", "FadeIn"}, {"Timing", "Fixed"}, {"AnimID", clip1s}, {"Frame", "6"}}),
                          Event({{"Type", "FadeOut"}, {"Timing", "Fixed"}, {"AnimID", clip2s}, {"Frame", "15"}}),
                          Event({{"Type", "Footstep"}, {"OnBegin", "true"}}),
                          Event({{"Type", "Footstep"}, {"Timing", "Variable"}},
                                {EventAnim(clip1s, "15"), EventAnim(clip2s, "30")}),
                          Constraint({{"Type", "Plant"}, {"Bone", "lFoot[0]"}, {"BoneOffset", "0 0.1 0"},
                                      {"PositionVotes", "0 0 0 1 0 0"}, {"Target", "ground"}},
                                     {Event({{"Timing", "AlwaysAtFrame"}, {"Frame", "3"}, {"WindowBegin", "true"},
                                             {"WindowID", "plant"}}),
                                      Event({{"Timing", "AlwaysAtFrame"}, {"Frame", "12"}, {"WindowEnd", "true"},
                                             {"WindowID", "plant"}})}),
                          ParamComputer({{"Type", "Fixed"}, {"Indices", "0"}}),
                          ParamMap({{"Type", "1DGrid"}, {"Indices", "0"}, {"Extrapolation", "0.25"}}),
                          Modifier({{"Type", "IK"}, {"WhenActive", "Always"}, {"NodePlacement", "AtRoot"},
                                    {"PreventDuplicates", "true"}}),
                          AutoLayer({{"BlockName", "breathe"}}),
                          Selecter({{"OutBlockName", "next"}, {"Type", "Random"}},
                                   {RandomBlock({{"Weight", "1"}, {"Value", "walk"}}),
                                    RandomBlock({{"Weight", "3"}, {"Value", "run"}})})});
    // The transition names chore "Idle" and block "stand", which are built only further down;
    // names are plain text here, so the order of building does not matter.
    Element run = Block("run", {}, {AnimData(clip2s), AutoTransition({{"OutChoreName", "Idle"}, {"OutBlockName", "stand"}})});
    // The braces copy walk and run into the chore, so later changes to those variables would not
    // reach it. The grid selecter's two cells meet at 0.5 and together cover 0 to 1.
    Element locomotion = Chore("Locomotion", {walk, run, Group("move", {"walk", "run"}),
                                              Selecter({{"OutBlockName", "go"}, {"DefaultBlock", "walk"}}),
                                              Selecter({{"OutBlockName", "pick"}, {"Type", "Grid"}},
                                                       {GridDimension({{"Type", "U"}}),
                                                        GridCell({{"Bounds", "0 0.5"}, {"Value", "walk"}}),
                                                        GridCell({{"Bounds", "0.5 1"}, {"Value", "run"}})})});
    Element idle = Chore("Idle", {Block("stand", {}, {AnimData(clip1s)})});
    // The start, "move", is the group of walk and run rather than a single block; the end is the
    // block "stand" of the other chore.
    Element connection = Connection({{"StartChore", "Locomotion"}, {"StartBlock", "move"}, {"EndChore", "Idle"},
                                     {"EndBlock", "stand"}, {"Correspondences", "0 0 1 0.5"}, {"Duration", "0.4"},
                                     {"TransitionType", "Splice"}, {"ConstraintMergeType", "Disallow"}},
                                    {Initializer({{"DefaultValues", "0 1.5"}, {"CopiedValues", "1 2"}})});
    // The base path comes first in the set, ahead of the chores whose clips are named.
    return Make("ROOT", {}, {ChoreSet({Make("BASEPATH", {{"Path", "anim"}}), locomotion, idle, connection})});
}

// The number is formatted once and repeated with single spaces between, none at the ends.
// std::to_string gives six decimals, so 3 times 0.5 is "0.500000 0.500000 0.500000", 26 characters
// of the 27 reserved. A count of 0 gives an empty string.
std::string NumberList(size_t count, float value)
{
    std::string out;
    const std::string number = std::to_string(value);
    out.reserve(count * (number.size() + 1));
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out += ' ';
        out += number;
    }
    return out;
}

} // namespace ChoreSetWrite
