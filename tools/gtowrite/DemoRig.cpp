#include "DemoRig.h"

#include "DemoModel.h"

#include "ARTContext.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace demo {

namespace {

// A part of the rig: the box of the model that it follows, its parent part
// (−1 for the root), the joint's pivot in model space and its limits. A
// cone-twist joint swings within `cone` of its twist axis and twists up to
// `twistLimit` either way; a hinge turns about its twist axis only, from
// `-cone` to `twistLimit` (the plane axis is its perpendicular).
struct RigPartDesc {
    int box;  // into the model's boxes
    int parent;
    float pivot[3];
    float twist[3], plane[3];
    float cone, twistLimit;
    float mass, strength;
    const char* role;  // null for none
    bool hinge = false;
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

std::string Behaviours()
{
    return "  <behaviour name=\"relax\" primitive=\"relax\">\n"
           "    <param name=\"damping\" type=\"float\" value=\"0.6\"/>\n"
           "  </behaviour>\n"
           "  <behaviour name=\"hold pose\" primitive=\"holdpose\">\n"
           "    <param name=\"strength\" type=\"float\" value=\"1\"/>\n"
           "    <param name=\"dynamicStrength\" type=\"int\" value=\"-1\"/>\n"
           "    <param name=\"duration\" type=\"float\" value=\"0\"/>\n"
           "  </behaviour>\n"
           "  <behaviour name=\"force\" primitive=\"force\" background=\"true\"/>\n"
           "  <behaviour name=\"impulse\" primitive=\"impulse\"/>\n"
           "  <behaviour name=\"electrocute\" primitive=\"electrocute\"/>\n"
           "  <behaviour name=\"writhe\" primitive=\"writhe\"/>\n"
           "  <behaviour name=\"balance\" primitive=\"balance\"/>\n"
           "  <behaviour name=\"seek\" primitive=\"seek\"/>\n"
           "  <behaviour name=\"look at\" primitive=\"lookat\"/>\n"
           "  <behaviour name=\"reach\" primitive=\"armreach\"/>\n"
           "  <behaviour name=\"break fall\" primitive=\"breakfall\"/>\n"
           "  <behaviour name=\"tumble\" primitive=\"tumble\"/>\n";
}

std::string Rig(int id, const std::vector<SkinnedBox>& boxes, const std::vector<BonePlace>& bones,
                const std::vector<RigPartDesc>& parts, const char* extra)
{
    std::string text = Format("<?xml version=\"1.0\"?>\n<rig id=\"%d\">\n", id);
    for (const RigPartDesc& p : parts) {
        const Box& box = boxes[size_t(p.box)].box;
        const int bone = boxes[size_t(p.box)].bone;
        const char* name = bones[size_t(bone)].name;
        // The part's frame is its bone's: the host hands the kit the bones'
        // matrices as the parts' and poses the bones from the parts. The box
        // sits in that frame where it sits on the bone.
        float at[3] = {0, 0, 0};
        for (int b = bone; b >= 0; b = bones[size_t(b)].parent)
            at[0] += bones[size_t(b)].x, at[1] += bones[size_t(b)].y, at[2] += bones[size_t(b)].z;
        const float centre[3] = {0.5f * (box.lo[0] + box.hi[0]) - at[0], 0.5f * (box.lo[1] + box.hi[1]) - at[1],
                                 0.5f * (box.lo[2] + box.hi[2]) - at[2]};
        text += Format("  <part name=\"%s\"", name);
        if (p.parent >= 0)
            text += Format(" parent=\"%s\"", bones[size_t(boxes[size_t(parts[size_t(p.parent)].box)].bone)].name);
        if (p.role)
            text += Format(" role=\"%s\"", p.role);
        text += Format(" mass=\"%g\" strength=\"%g\" position=\"%g %g %g\">\n", double(p.mass), double(p.strength),
                       double(at[0]), double(at[1]), double(at[2]));
        text += Format("    <shape kind=\"box\" half=\"%g %g %g\" position=\"%g %g %g\"/>\n", double(0.5f * (box.hi[0] - box.lo[0])),
                       double(0.5f * (box.hi[1] - box.lo[1])), double(0.5f * (box.hi[2] - box.lo[2])), double(centre[0]),
                       double(centre[1]), double(centre[2]));
        if (p.parent >= 0 && p.hinge)
            text += Format("    <joint kind=\"hinge\" pivot=\"%g %g %g\" axis=\"%g %g %g\" perp=\"%g %g %g\" min=\"%g\" max=\"%g\"/>\n",
                           double(p.pivot[0]), double(p.pivot[1]), double(p.pivot[2]), double(p.twist[0]), double(p.twist[1]),
                           double(p.twist[2]), double(p.plane[0]), double(p.plane[1]), double(p.plane[2]), double(-p.cone),
                           double(p.twistLimit));
        else if (p.parent >= 0)
            text += Format("    <joint kind=\"conetwist\" pivot=\"%g %g %g\" twist=\"%g %g %g\" plane=\"%g %g %g\" cone=\"%g\" "
                           "twistmin=\"%g\" twistmax=\"%g\"/>\n",
                           double(p.pivot[0]), double(p.pivot[1]), double(p.pivot[2]), double(p.twist[0]), double(p.twist[1]),
                           double(p.twist[2]), double(p.plane[0]), double(p.plane[1]), double(p.plane[2]), double(p.cone),
                           double(-p.twistLimit), double(p.twistLimit));
        text += "  </part>\n";
    }
    return text + extra + Behaviours() + "</rig>\n";
}

}  // namespace

std::string ColumnRig()
{
    // Each block hangs from the top of the one below, where its bone stands.
    std::vector<RigPartDesc> parts;
    for (int b = 0; b < 3; ++b)
        parts.push_back({b, b - 1, {0, b * kColumnBoneLength, 0}, {0, 1, 0}, {1, 0, 0}, 0.8f, 0.3f, 20.0f, 600.0f, nullptr});
    return Rig(kColumnRigId, ColumnBlocks(), ColumnSkeleton(), parts, "");
}

std::string CharacterRig()
{
    // Boxes: 0 left shin, 1 right shin, 2 left thigh, 3 right thigh, 4 the
    // trunk's lower half, 5 chest, 6 head, 7 left arm, 8 right arm; the arms
    // are the hands the behaviours reach with, the shins the feet they stand
    // on. A leg swings from the trunk at the hip and bends at the knee, a
    // hinge that folds the shin back (a turn about +x takes it toward -z)
    // and not forward; the head and arms hang from the chest, which bends a
    // little on the trunk's lower half.
    // The parts come in the order of the body's volumes
    // (Plenk/Assets/Vurizize/MaleAverage.xml), which the host hands the
    // kit's poses in: the first six as the figure had them before it had a
    // chest, thighs and knees, then those.
    const std::vector<RigPartDesc> parts = {
        {4, -1, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, 0, 0, 16.0f, 0.0f, "pelvis"},
        {6, 6, {0, 1.5f, 0}, {0, 1, 0}, {1, 0, 0}, 0.6f, 0.5f, 5.0f, 150.0f, "head"},
        {7, 6, {0.27f, 1.46f, 0}, {0, -1, 0}, {0, 0, 1}, 1.2f, 0.4f, 4.0f, 150.0f, "leftHand"},
        {8, 6, {-0.27f, 1.46f, 0}, {0, -1, 0}, {0, 0, 1}, 1.2f, 0.4f, 4.0f, 150.0f, "rightHand"},
        {0, 7, {0.115f, 0.48f, 0}, {1, 0, 0}, {0, 0, 1}, 0.05f, 2.3f, 4.0f, 300.0f, "leftFoot", true},
        {1, 8, {-0.115f, 0.48f, 0}, {1, 0, 0}, {0, 0, 1}, 0.05f, 2.3f, 4.0f, 300.0f, "rightFoot", true},
        {5, 0, {0, 1.2f, 0}, {0, 1, 0}, {1, 0, 0}, 0.5f, 0.3f, 14.0f, 400.0f, "spine"},
        {2, 0, {0.115f, 0.91f, 0}, {0, -1, 0}, {1, 0, 0}, 1.0f, 0.4f, 6.0f, 400.0f, nullptr},
        {3, 0, {-0.115f, 0.91f, 0}, {0, -1, 0}, {1, 0, 0}, 1.0f, 0.4f, 6.0f, 400.0f, nullptr},
    };
    return Rig(kCharacterRigId, CharacterBoxes(), CharacterSkeleton(), parts,
               "  <nocollide a=\"lFoot[0]\" b=\"rFoot[0]\"/>\n"
               "  <nocollide a=\"lUpperLeg[0]\" b=\"rUpperLeg[0]\"/>\n"
               "  <nocollide a=\"lHand[0]\" b=\"Spine[0]\"/>\n"
               "  <nocollide a=\"rHand[0]\" b=\"Spine[0]\"/>\n");
}

namespace {

struct Messages : NMutils::BasicLogger {
    void log(int, const wchar_t*) override {}
    void log(int, const char* text) override { last = text; }
    std::string last;
};

}  // namespace

bool CheckRig(const std::string& text, int id, std::string& error)
{
    ART::MemoryCallbacks memory;
    memory.allocate = [](size_t size, const char*, const char*, int, void*) { return std::malloc(size); };
    memory.allocateZeroed = [](size_t size, const char*, const char*, int, void*) { return std::calloc(1, size); };
    memory.free = [](void* block, void*) { std::free(block); };
    memory.reallocate = [](void* block, size_t size, const char*, const char*, int, void*) { return std::realloc(block, size); };
    memory.reallocateAligned = memory.reallocate;
    memory.freeBuffer = memory.free;
    Messages messages;
    ART::Context kit(memory, 50, 255, 6);
    kit.init(&messages);
    const bool good = kit.loadAsset(text.data(), text.size()) && kit.finishLoading() && kit.createAgent(id) != nullptr;
    error = good ? std::string() : messages.last;
    return good;
}

}  // namespace demo
