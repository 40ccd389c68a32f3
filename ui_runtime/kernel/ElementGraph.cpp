#include "ui_runtime/kernel/ElementGraph.h"

namespace Kivra {
namespace {

// Whether candidate is the element or lies below it: parenting the element
// there would cut a loop off the tree.
bool IsInSubtreeOf(const CElement* candidate, const CElement& element)
{
    for (; candidate; candidate = candidate->GetParent()) {
        if (candidate == &element)
            return true;
    }
    return false;
}

void LeaveParent(CElement& element)
{
    if (CElement* parent = element.GetParent())
        CElement::RemoveChild(*parent, element);
    CElement::SetParentField(element, kNoElement);
}

} // namespace

void CElementGraph::SetParent(ElementRef elementRef, ElementRef newParentRef)
{
    CElement* element = mHub->Resolve(elementRef);
    if (!element)
        return;
    CElement* parent = mHub->Resolve(newParentRef);
    if (IsInSubtreeOf(parent, *element))
        return;
    LeaveParent(*element);
    if (!parent)
        return;
    CElement::SetParentField(*element, parent->GetElementID());
    CElement::AppendChild(*parent, *element);
}

void CElementGraph::InsertBefore(ElementRef elementRef, ElementRef siblingRef, ElementRef newParentRef)
{
    CElement* element = mHub->Resolve(elementRef);
    if (!element || elementRef == siblingRef)
        return;
    CElement* parent = mHub->Resolve(newParentRef);
    if (IsInSubtreeOf(parent, *element))
        return;
    LeaveParent(*element);
    if (!parent)
        return;
    // A sibling that is not the new parent's child links nothing: the
    // element is left without a parent rather than claiming one whose list
    // does not hold it.
    if (CElement::InsertChildBefore(*parent, *element, siblingRef))
        CElement::SetParentField(*element, parent->GetElementID());
}

} // namespace Kivra
