/*
 * Gives an element its attribute access with triggers and inheritance, its place in the tree, and
 * the arithmetic of bounding boxes. An attribute change resolves the name to a slot of this
 * element's kind, updates the map and then fires the triggers for the resolved id. Parent, first
 * child and next sibling are stored as ids and looked up in the hub at each step. The child list
 * is linked one way, and adding a child sets only the sibling links: mParent is left to the
 * caller, though RemoveChild clears it.
 */
#include "ui_runtime/kernel/Element.h"

#include "ui_runtime/kernel/ElementHub.h"

#include <algorithm>

namespace Kivra {

CElement::CElement(const STypeInfo2* kind, ElementRef placeholder, int32_t presentationId, CElementHub* hub,
                   CAttributeMap* map)
    : mKind(kind), mOwnRef(placeholder), mPresentationId(presentationId), mHub(hub), mMap(map)
{
}

CElement::~CElement() = default;

// Without a hub each link reads as null, so parent walks and child lists end at once.
CElement* CElement::ResolveElementRef(ElementRef ref) const { return mHub ? mHub->Resolve(ref) : nullptr; }
CElement* CElement::GetParent() const { return ResolveElementRef(mParent); }
CElement* CElement::GetFirstChild() const { return ResolveElementRef(mFirstChild); }
CElement* CElement::GetNextSibling() const { return ResolveElementRef(mNextSibling); }

// Callers change the map first, so a trigger that reads the attribute sees the new state.
void CElement::FireTriggers(AttributeId slot)
{
    if (mHub)
        mHub->FireAttributeTriggers(this, slot);
}

void CElement::SetStringAttribute(AttributeId id, const char* text)
{
    const AttributeId resolved = mMap->ResolveId(id);
    mMap->Set(resolved, text, true);
    // The map does not report whether it took the text, so the triggers fire even if the slot's
    // type refused it.
    FireTriggers(resolved);
}

// The nearest element that holds a value wins. The supplier is written only on success.
bool CElement::HasAttribute(AttributeId id, bool localOnly, ElementRef* supplier) const
{
    const AttributeId resolved = mMap->ResolveId(id);
    for (const CElement* element = this; element; element = localOnly ? nullptr : element->GetParent()) {
        if (element->mMap->Has(resolved)) {
            if (supplier)
                *supplier = element->mOwnRef;
            return true;
        }
    }
    return false;
}

EVariant CElement::GetAttributeType(AttributeId id, bool localOnly) const
{
    const AttributeId resolved = mMap->ResolveId(id);
    for (const CElement* element = this; element; element = localOnly ? nullptr : element->GetParent()) {
        // The map also reports the type of a declared but unset slot, so the walk can stop at an
        // element for which HasAttribute finds no value.
        const EVariant type = element->mMap->GetType(resolved);
        if (type != NONE)
            return type;
    }
    return NONE;
}

void CElement::RemoveFromChildren(CElement& element, AttributeId id, int32_t scope)
{
    for (ChildIterator child(element); child.Current(); child.Next()) {
        CElement& current = *child.Current();
        // The descent continues only below a child that had a value of its own; a child without
        // one shields its whole subtree. The scope is passed on but not examined here.
        if (current.mMap->Remove(id)) {
            current.FireTriggers(id);
            RemoveFromChildren(current, id, scope);
        }
    }
}

void CElement::RemoveAttribute(AttributeId id, int32_t scope)
{
    const AttributeId resolved = mMap->ResolveId(id);
    // If this element had no value, no trigger fires and the children are left alone, whatever the
    // scope.
    if (!mMap->Remove(resolved))
        return;
    FireTriggers(resolved);
    if (scope != -1)
        RemoveFromChildren(*this, resolved, scope);
}

// Fires the triggers with no change of value, on this element and, unless localOnly, on each
// ancestor, whether or not it holds the attribute.
void CElement::TouchAttribute(AttributeId id, bool localOnly)
{
    const AttributeId resolved = mMap->ResolveId(id);
    for (CElement* element = this; element; element = localOnly ? nullptr : element->GetParent())
        element->FireTriggers(resolved);
}

bool CElement::CopyAttributeFrom(AttributeId destination, const CElement& source, AttributeId sourceId)
{
    const AttributeId resolved = mMap->ResolveId(destination);
    // Each id is resolved by the kind of its own element, because a slot index has meaning for one
    // kind only. An array also needs the destination as an index.
    if (!mMap->CopyAttribute(resolved, source.mMap->ResolveId(sourceId), *source.mMap))
        return false;
    FireTriggers(resolved);
    return true;
}

// ---- child lists --------------------------------------------------------------

void CElement::AppendChild(CElement& parent, CElement& child)
{
    // The child must already be out of any other list: its one sibling link is overwritten here,
    // and the children behind it in the old list would be cut off.
    child.mNextSibling = kNoElement;
    CElement* last = parent.GetFirstChild();
    if (!last) {
        parent.mFirstChild = child.mOwnRef;
        return;
    }
    while (CElement* next = last->GetNextSibling())
        last = next;
    last->mNextSibling = child.mOwnRef;
}

bool CElement::InsertChildBefore(CElement& parent, CElement& child, ElementRef sibling)
{
    CElement* first = parent.GetFirstChild();
    // With no children the sibling is not searched for: the child becomes the only one and the
    // result is true.
    if (!first) {
        parent.mFirstChild = child.mOwnRef;
        child.mNextSibling = kNoElement;
        return true;
    }
    if (first->mOwnRef == sibling) {
        child.mNextSibling = first->mOwnRef;
        parent.mFirstChild = child.mOwnRef;
        return true;
    }
    // The previous child is carried along because the list has no backward links. To put X before
    // B in A, B, X is linked to B and then A to X. An unknown sibling gives false and changes
    // nothing.
    for (CElement* previous = first; CElement* current = previous->GetNextSibling(); previous = current) {
        if (current->mOwnRef == sibling) {
            child.mNextSibling = current->mOwnRef;
            previous->mNextSibling = child.mOwnRef;
            return true;
        }
    }
    return false;
}

void CElement::RemoveChild(CElement& parent, CElement& child)
{
    CElement* previous = nullptr;
    for (CElement* current = parent.GetFirstChild(); current; previous = current, current = current->GetNextSibling()) {
        if (current != &child)
            continue;
        // The neighbour takes over the child's next link before that link is cleared below. A
        // child that is not in the list is left untouched.
        if (previous)
            previous->mNextSibling = child.mNextSibling;
        else
            parent.mFirstChild = child.mNextSibling;
        child.mParent = kNoElement;
        child.mNextSibling = kNoElement;
        return;
    }
}

// ---- boxes --------------------------------------------------------------------

void CBBox::Reset()
{
    // A minimum above the maximum marks the box as empty; the w parts are kept.
    minimum = {1, 1, 1, minimum.w};
    maximum = {-1, -1, -1, maximum.w};
}

void CBBox::Extend(const SVector3Value& point)
{
    // The first point must replace both corners. Merged with the empty marks, the point 5, 5, 5
    // would give a box from 1 to 5 instead of a single point.
    if (IsEmpty()) {
        minimum = {point.x, point.y, point.z, minimum.w};
        maximum = {point.x, point.y, point.z, maximum.w};
        return;
    }
    minimum.x = std::min(minimum.x, point.x);
    minimum.y = std::min(minimum.y, point.y);
    minimum.z = std::min(minimum.z, point.z);
    maximum.x = std::max(maximum.x, point.x);
    maximum.y = std::max(maximum.y, point.y);
    maximum.z = std::max(maximum.z, point.z);
}

void CBBox::Transform(const SMatrixValue& matrix)
{
    CBBox result;
    const float* m = &matrix.m[0][0];
    // The three low bits of the number choose the corner: 5 is binary 101 and takes maximum x,
    // minimum y and maximum z. All eight are needed because a rotation can make any of them the
    // outermost, and the new box encloses them along the axes.
    for (int corner = 0; corner < 8; ++corner) {
        const float x = (corner & 1) ? maximum.x : minimum.x;
        const float y = (corner & 2) ? maximum.y : minimum.y;
        const float z = (corner & 4) ? maximum.z : minimum.z;
        result.Extend({x * m[0] + y * m[4] + z * m[8] + m[12], x * m[1] + y * m[5] + z * m[9] + m[13],
                       x * m[2] + y * m[6] + z * m[10] + m[14], 0});
    }
    // The corners are collected in a separate box because the loop still reads the old bounds.
    // Only x, y and z are copied back, so this box keeps its own w.
    minimum.x = result.minimum.x;
    minimum.y = result.minimum.y;
    minimum.z = result.minimum.z;
    maximum.x = result.maximum.x;
    maximum.y = result.maximum.y;
    maximum.z = result.maximum.z;
}

} // namespace Kivra
