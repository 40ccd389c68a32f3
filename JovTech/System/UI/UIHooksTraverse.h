// The element walks of the UI hooks (included by UIHooks.h).
#pragma once

#include "ui_runtime/kernel/ElementKinds.h"
#include "ui_runtime/kernel/Presentation.h"

#include <algorithm>
#include <vector>

namespace Morvek {

template <class Operation>
void KivraTraverseAllElements(Kivra::CPresentation* presentation, Operation& operation)
{
    if (!presentation)
        return;
    // Handles first, then the walk: an operation may change the element set.
    std::vector<Kivra::ElementRef> handles(presentation->GetElements().begin(), presentation->GetElements().end());
    // Sorting gives visits in ascending handle order, whatever order the element set iterates in.
    std::sort(handles.begin(), handles.end());
    Kivra::CElementHub* hub = presentation->GetElementHub();
    for (const Kivra::ElementRef handle : handles) {
        Kivra::CElement* element = hub->Resolve(handle);
        // A copied handle can outlive its element when an earlier operation removed it, so one
        // that no longer resolves is passed over.
        if (!element)
            continue;
        const uint32_t kind = element->GetKind()->kindId;
        if (kind == Kivra::Attr::Kind::Contract || kind == Kivra::Attr::Kind::Behavior)
            operation(element);
    }
}

template <class Operation>
void KivraTraverseActiveElements(Kivra::CPresentation* presentation, Operation& operation)
{
    if (!presentation)
        return;
    const Kivra::ElementRef* list = presentation->GetSceneGraph().GetActiveList();
    Kivra::CElementHub* hub = presentation->GetElementHub();
    // A null list visits nothing. The walk ends at the active count, read again on each pass, or
    // at the first kNoElement, whichever comes first; a handle that does not resolve is skipped.
    for (uint32_t i = 0; list && i < presentation->GetSceneGraph().GetActiveCount() && list[i] != Kivra::kNoElement; ++i)
        if (Kivra::CElement* element = hub->Resolve(list[i]))
            operation(element);
}

} // namespace Morvek
