/*
 * Works out values that depend on an element's ancestors, vertices or text size, and keeps the
 * tree-dependent ones as attributes so that later reads are cheap. Activity, opacity and global
 * transforms climb to the parent by recursion and leave a cached value at the levels that can hold
 * one. Attribute changes go to OnTransformAttributeChanged, which removes a cached value or sets
 * dirty flags; nothing is recomputed until the next read. Boxes start from a model buffer or a
 * text, and GetHierarchyBBox merges them upward, applying one local transform per level.
 */
#include "ui_runtime/kernel/ModelUtils.h"

#include "ui_runtime/kernel/RotationMath.h"

#include <cstdlib>

namespace Kivra {
namespace {

// Only the diagonal is written, so this relies on a new SMatrixValue starting out as zeros.
const SMatrixValue kIdentity = [] {
    SMatrixValue m;
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}();

bool OwnBool(const CElement& element, AttributeId slot, bool fallback)
{
    bool value = fallback;
    element.ReadBoolAttribute(slot, value, true);
    return value;
}

// The by-value fallback serves as both read target and result, so the caller's vector is not
// changed.
SVector3Value OwnVector(const CElement& element, AttributeId slot, SVector3Value fallback)
{
    element.ReadVectorAttribute(slot, fallback, true);
    return fallback;
}

// axis is 0, 1 or 2 for x, y or z. Another number would leave a zero-length axis, so callers must
// stay in that range.
SMatrix3 AxisRotation(int axis, float angle)
{
    SAxisAngle axisAngle;
    axisAngle.axis[0] = axis == 0 ? 1.0f : 0.0f;
    axisAngle.axis[1] = axis == 1 ? 1.0f : 0.0f;
    axisAngle.axis[2] = axis == 2 ? 1.0f : 0.0f;
    axisAngle.angle = angle;
    return QuaternionToMatrix(AxisAngleToQuaternion(axisAngle));
}

// "orientation" 1: the three angles taken one axis at a time in the
// element's "rotationorder", as the element rotation's angles.
SVector3Value ReexpressRotation(const CElement& node, const SVector3Value& angles)
{
    // Each row lists axes in multiplication order: order 1 is {1, 2, 0}, so the y matrix is
    // multiplied by z and then by x. The same number picks the angle, which keeps each angle with
    // its own axis.
    static constexpr int kOrders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    uint32_t order = 0;
    node.ReadUInt32Attribute(Slot::Node::rotationorder, order, true);
    const float byAxis[3] = {angles.x, angles.y, angles.z};
    SMatrix3 product;
    if (order < 6) {
        product = AxisRotation(kOrders[order][0], byAxis[kOrders[order][0]]);
        product = Multiply(product, AxisRotation(kOrders[order][1], byAxis[kOrders[order][1]]));
        product = Multiply(product, AxisRotation(kOrders[order][2], byAxis[kOrders[order][2]]));
    }
    const SEulerRotation euler = MatrixToEuler(QuaternionToMatrix(MatrixToQuaternion(product)), kElementRotationOrder);
    // The second Euler angle goes to z and the third to y, because the triple follows
    // kElementRotationOrder while the vector is laid out x, y, z.
    return SVector3Value{euler.first, euler.third, euler.second, angles.w};
}

// Two opposite corners are enough to merge axis-aligned boxes. Both boxes must be in the same
// space.
void AddCorners(CBBox& into, const CBBox& box)
{
    into.Extend(box.minimum);
    into.Extend(box.maximum);
}

bool ModelBufferBox(const CElement& model, CBBox& box)
{
    // Succeeds only if the reference leads to a model buffer holding both corners. The box is then
    // replaced, not widened; on failure it is left untouched.
    ElementRef ref = kNoElement;
    if (!model.ReadElementRefAttribute(Slot::Model::modelbufref, ref, true))
        return false;
    const CElement* buffer = model.ResolveElementRef(ref);
    if (!buffer || !buffer->IsA(KindBit::ModelBuffer))
        return false;
    SVector3Value minimum, maximum;
    if (!buffer->ReadVectorAttribute(Slot::ModelBuffer::boxmin, minimum, true) ||
        !buffer->ReadVectorAttribute(Slot::ModelBuffer::boxmax, maximum, true))
        return false;
    box.Reset();
    box.Extend(minimum);
    box.Extend(maximum);
    return true;
}

void StoreBox(CElement& modelBuffer, const CBBox& box)
{
    modelBuffer.SetVectorAttribute(Slot::ModelBuffer::boxmin, box.minimum);
    modelBuffer.SetVectorAttribute(Slot::ModelBuffer::boxmax, box.maximum);
}

} // namespace

const SMatrixValue& IdentityMatrix() { return kIdentity; }

// ---- activity and opacity -------------------------------------------------------

bool CacheGActive(CElement& element)
{
    if (!element.IsA(KindBit::Element))
        return true;   // kinds outside the element family carry no activity
    bool cached = false;
    if (element.ReadBoolAttribute(Slot::Element::globalactive, cached, true))
        return cached;
    bool active = OwnBool(element, Slot::Element::active, true);
    // An asset also needs its time flag to be on; a missing flag counts as true.
    if (active && element.IsA(KindBit::Asset))
        active = OwnBool(element, Slot::Asset::timeactive, true);
    // An element that is off by itself settles the answer without asking its parent. Otherwise the
    // parent's answer decides.
    if (active) {
        if (CElement* parent = element.GetParent())
            active = CacheGActive(*parent);
    }
    element.SetBoolAttribute(Slot::Element::globalactive, active);
    return active;
}

float CacheGOpacity(CElement& element)
{
    // Kinds without opacity count as 100: they pass on the parent's value and store nothing.
    const bool transparent = element.IsA(KindBit::Transparent);
    float opacity = 100.0f;
    if (transparent) {
        if (element.ReadFloatAttribute(Slot::Transparent::globalopacity, opacity, true))
            return opacity;
        // Restores the default, so that a failed read of the cache has no say in the value used
        // when opacity is missing.
        opacity = 100.0f;
        element.ReadFloatAttribute(Slot::Transparent::opacity, opacity, true);
    }
    // Opacities multiply as percentages: a parent's global 80 and an own 50 give 80 * 50 / 100 =
    // 40. An own 0 stays 0 under any parent, so the climb is skipped.
    if (opacity != 0.0f) {
        if (CElement* parent = element.GetParent())
            opacity = CacheGOpacity(*parent) * opacity / 100.0f;
    }
    if (transparent)
        element.SetFloatAttribute(Slot::Transparent::globalopacity, opacity);
    return opacity;
}

float GetGlobalOpacity(CElement& element) { return CacheGOpacity(element) * 0.01f; }

void ClearGOpacity(CElement& element)
{
    if (element.IsA(KindBit::Transparent))
        element.RemoveAttribute(Slot::Transparent::globalopacity, -1);
    // Descends through kinds that hold no opacity as well, since transparent elements below them
    // still depend on the values above.
    for (CElement::ChildIterator child(element); child.Current(); child.Next())
        ClearGOpacity(*child.Current());
}

// A stored false is kept; only a missing attribute is filled in.
void EnsureActive(CElement& element)
{
    if (element.IsA(KindBit::Element) && !element.HasAttribute(Slot::Element::active, true))
        element.SetBoolAttribute(Slot::Element::active, true);
}

// A missing attribute and a stored zero look the same to the caller.
int32_t GetIntAttributeOrZero(const CElement& element, AttributeId id)
{
    int32_t value = 0;
    element.ReadInt32Attribute(id, value);
    return value;
}

int32_t OnTransformAttributeChanged(CElement& element, AttributeId slot)
{
    switch (slot) {
    case Slot::Node::pivot:
    case Slot::Node::rotation:
    case Slot::Node::scale:
    case Slot::Node::position:
        MarkTransformDirty(element);
        break;
    case Slot::Transparent::opacity:
        if (element.IsA(KindBit::Transparent))
            ClearGOpacity(element);
        break;
    case Slot::Element::active:
        if (element.IsA(KindBit::Element))
            element.RemoveAttribute(Slot::Element::globalactive, -1);
        break;
    default:
        break;
    }
    return 1;
}

// ---- transforms -------------------------------------------------------------------

void MarkTransformDirty(CElement& element)
{
    if (!element.IsA(KindBit::Node))
        return;
    // With both flags set, the subtree is already marked: computing a descendant's global
    // transform would also have computed this one and cleared its flag. Moving a node twice before
    // a read therefore walks its children once. The global flag alone is not enough to stop,
    // because GetLocalTransform clears only the local one.
    if (OwnBool(element, Slot::Node::localtransformdirty, false) && OwnBool(element, Slot::Node::globaltransformdirty, false))
        return;
    element.SetBoolAttribute(Slot::Node::localtransformdirty, true);
    element.SetBoolAttribute(Slot::Node::globaltransformdirty, true);
    for (CElement::ChildIterator child(element); child.Current(); child.Next())
        MarkTransformDirty(*child.Current());
}

// Row i of a is combined with column j of b, so swapping the arguments changes the result.
// GetGlobalTransform passes the child's local matrix first and the parent's global matrix second.
SMatrixValue MultiplyMatrices(const SMatrixValue& a, const SMatrixValue& b)
{
    SMatrixValue r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

SMatrixValue GetLocalTransform(CElement& element)
{
    if (!element.IsA(KindBit::Node))
        return kIdentity;
    SMatrixValue cached;
    // A missing flag counts as not dirty, so the matrix must also be present before it is used.
    if (!OwnBool(element, Slot::Node::localtransformdirty, false) &&
        element.GetAttributeMap().Get(Slot::Node::localtransform, cached))
        return cached;
    const SVector3Value position = OwnVector(element, Slot::Node::position, {0, 0, 0, 0});
    SVector3Value rotation = OwnVector(element, Slot::Node::rotation, {0, 0, 0, 0});
    const SVector3Value scale = OwnVector(element, Slot::Node::scale, {1, 1, 1, 0});
    const SVector3Value pivot = OwnVector(element, Slot::Node::pivot, {0, 0, 0, 0});
    uint32_t orientation = 0;
    if (element.ReadUInt32Attribute(Slot::Node::orientation, orientation, true) && orientation == 1)
        rotation = ReexpressRotation(element, rotation);
    const SMatrix3 r = QuaternionToMatrix(EulerToQuaternion(EulerFromAngles(rotation.x, rotation.y, rotation.z)));
    // ((p - pivot) x scale) x R + position, for row vectors.
    const float s[3] = {scale.x, scale.y, scale.z};
    // The pivot is scaled here and rotated below. With pivot x 10, scale 2, position 5 and no
    // rotation, t[0] is -20 and m[3][0] is -15, so the pivot point lands at 10 * 2 - 15 = 5,
    // exactly the position.
    const float t[3] = {-pivot.x * scale.x, -pivot.y * scale.y, -pivot.z * scale.z};
    const float p[3] = {position.x, position.y, position.z};
    SMatrixValue m;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i)
            m.m[i][j] = s[i] * r.m[i][j];
        m.m[3][j] = t[0] * r.m[0][j] + t[1] * r.m[1][j] + t[2] * r.m[2][j] + p[j];
    }
    m.m[3][3] = 1.0f;
    element.SetMatrixAttribute(Slot::Node::localtransform, m);
    // Cleared only once the new matrix is stored. The global flag stays as it is, since the global
    // matrix may still be out of date.
    element.SetBoolAttribute(Slot::Node::localtransformdirty, false);
    return m;
}

SMatrixValue CElement::GetGlobalTransform()
{
    // A parent that is not a Node answers with the identity, so the chain of transforms ends there
    // even if nodes lie above it.
    if (!IsA(KindBit::Node))
        return kIdentity;
    SMatrixValue cached;
    if (!OwnBool(*this, Slot::Node::globaltransformdirty, false) && mMap->Get(Slot::Node::globaltransform, cached))
        return cached;
    // The recursion leaves the chain of parent nodes cached and clean too, which the early stop in
    // MarkTransformDirty depends on.
    SMatrixValue global = GetLocalTransform(*this);
    if (CElement* parent = GetParent())
        global = MultiplyMatrices(global, parent->GetGlobalTransform());
    SetMatrixAttribute(Slot::Node::globaltransform, global);
    SetBoolAttribute(Slot::Node::globaltransformdirty, false);
    return global;
}

// ---- boxes ------------------------------------------------------------------------

int32_t ModelUtilsCalculateBBox(CElement& modelBuffer, const SModelVertex* vertices, uint32_t count)
{
    CBBox box;
    for (uint32_t i = 0; i < count; ++i)
        box.Extend(SVector3Value{vertices[i].x, vertices[i].y, vertices[i].z, 0});
    StoreBox(modelBuffer, box);
    return 1;
}

bool CalculateBBoxFromText(CElement& modelBuffer, const char* text)
{
    // The text is a vertex count, then eight numbers per vertex, of which the first three are the
    // position. Null or blank-only text leaves no tokens and returns false with the stored box
    // unchanged.
    AkVector<AK_STRING> tokens;
    TokenizeString(text, " ", tokens);
    if (!tokens.empty() && tokens[0].empty())
        tokens.erase(tokens.begin());   // the piece before a leading blank
    if (tokens.empty())
        return false;
    const long declared = std::strtol(tokens[0].c_str(), nullptr, 10);
    // The count comes from the text: only the vertices it holds are read.
    const size_t held = (tokens.size() - 1) / 8;
    // A negative count becomes 0 before the cast to size_t, which would make it huge. With a
    // declared 3 and 17 tokens, held is 16 / 8 = 2, so two vertices are read.
    const size_t count = declared < 0 ? 0 : std::min(size_t(declared), held);
    CBBox box;
    for (size_t i = 0; i < count; ++i) {
        const AK_STRING* v = &tokens[1 + i * 8];
        box.Extend(SVector3Value{std::strtof(v[0].c_str(), nullptr), std::strtof(v[1].c_str(), nullptr),
                                 std::strtof(v[2].c_str(), nullptr), 0});
    }
    StoreBox(modelBuffer, box);
    return true;
}

bool CalculateModelBufferBBox(CElement& model)
{
    ElementRef ref = kNoElement;
    if (!model.ReadElementRefAttribute(Slot::Model::modelbufref, ref, true))
        return false;
    CElement* buffer = model.ResolveElementRef(ref);
    if (!buffer || !buffer->IsA(KindBit::ModelBuffer))
        return false;
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    // Binary data comes first: text is parsed only when there is no array, and an array too short
    // for its count fails without trying the text.
    if (buffer->ReadArrayAttribute(Slot::Buffer::bufferdata, bytes, length, true)) {
        // A count, then that many 32-byte vertices; a count the bytes do not hold is cut to what they hold.
        if (length < 4)
            return false;
        uint32_t count;
        std::memcpy(&count, bytes, 4);
        // With length 100 and a count of 5, (100 - 4) / 32 = 3 vertices are used. The length check
        // above keeps the subtraction from wrapping.
        count = std::min<uint32_t>(count, (length - 4) / uint32_t(sizeof(SModelVertex)));
        CBBox box;
        for (uint32_t i = 0; i < count; ++i) {
            float xyz[3];
            // Copied out because a byte array gives no promise of float alignment.
            std::memcpy(xyz, bytes + 4 + i * sizeof(SModelVertex), sizeof(xyz));
            box.Extend(SVector3Value{xyz[0], xyz[1], xyz[2], 0});
        }
        StoreBox(*buffer, box);
        return true;
    }
    AK_STRING text;
    if (buffer->ReadStringAttribute(Slot::ModelBuffer::modeldata, text, true))
        return CalculateBBoxFromText(*buffer, text.c_str());
    return false;
}

CBBox TextBox(const CElement& text)
{
    float w = 0, h = 0;
    text.ReadFloatAttribute(Slot::Text::boxwidth, w, true);
    text.ReadFloatAttribute(Slot::Text::boxheight, h, true);
    uint8_t horizontal = 0, vertical = 1;
    text.ReadUInt8Attribute(Slot::Text::horzalign, horizontal, true);
    text.ReadUInt8Attribute(Slot::Text::vertalign, vertical, true);
    // The alignments place the box around the origin. A width of 200 spans 0 to 200 for alignment
    // 0, -100 to 100 for 1 and -200 to 0 for 2.
    const float x0 = horizontal == 1 ? -w / 2 : horizontal == 2 ? -w : 0.0f;
    // Vertical 0 puts the box below zero on y, 1 centres it and other values put it above; 1 is
    // the default.
    const float y0 = vertical == 0 ? -h : vertical == 1 ? -h / 2 : 0.0f;
    CBBox box;
    box.Extend(SVector3Value{x0, y0, 0, 0});
    box.Extend(SVector3Value{x0 + w, y0 + h, 0, 0});
    return box;
}

bool GetElementBBox(CElement& element, CBBox& box)
{
    if (!OwnBool(element, Slot::Element::active, true))
        return false;
    CBBox own;
    if (element.IsA(KindBit::Model)) {
        // A stored box is used as it is, so new vertex data shows only after the box is
        // recomputed. Without one, it is computed, stored and read back.
        if (!ModelBufferBox(element, own) && !(CalculateModelBufferBBox(element) && ModelBufferBox(element, own)))
            return false;
    } else if (element.IsA(KindBit::Text)) {
        own = TextBox(element);
    } else {
        return false;
    }
    // Moves the box into the parent's space, then widens the caller's box rather than replacing
    // it.
    own.Transform(GetLocalTransform(element));
    AddCorners(box, own);
    return true;
}

bool GetHierarchyBBox(CElement& element, bool includeChildren, CBBox& box)
{
    bool contributed = GetElementBBox(element, box);
    if (!includeChildren)
        return contributed;
    // Child boxes arrive in this element's space, so they are gathered apart from its own box,
    // which is already in the parent's space.
    CBBox children;
    for (CElement::ChildIterator child(element); child.Current(); child.Next()) {
        CBBox childBox;
        if (GetHierarchyBBox(*child.Current(), true, childBox) && !childBox.IsEmpty()) {
            AddCorners(children, childBox);
            contributed = true;
        }
    }
    if (!children.IsEmpty()) {
        // One transform lifts all descendants a level: a child box at x 10 to 11 under an element
        // at x 100 becomes 110 to 111.
        children.Transform(GetLocalTransform(element));
        AddCorners(box, children);
    }
    return contributed;
}

void TokenizeString(const char* text, const char* separators, AkVector<AK_STRING>& pieces)
{
    // Pieces are appended to what the vector already holds. With a blank as separator, " a  b "
    // gives an empty piece, "a" and "b".
    if (!text)
        return;
    // strchr also finds the terminating zero, so without the '\0' test the skipping loops would
    // run past the end of the text. Null separators leave the text in one piece.
    auto isSeparator = [separators](char c) { return separators && c != '\0' && std::strchr(separators, c); };
    const char* p = text;
    if (isSeparator(*p)) {
        pieces.emplace_back();
        while (isSeparator(*p))
            ++p;
    }
    while (*p) {
        const char* start = p;
        while (*p && !isSeparator(*p))
            ++p;
        pieces.emplace_back(start, size_t(p - start));
        while (isSeparator(*p))
            ++p;
    }
}

} // namespace Kivra
