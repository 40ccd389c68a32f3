/*
 * Delivers events that name a contract class instead of a target to the contract elements of that
 * class. Traversal puts element ids into the bucket of their class name; event pre-processing then
 * calls Dispatch, which queues one targeted copy for each live id in the event's bucket. Each
 * presentation gets its own table on the create notice, and push and pop choose the one in use.
 * Registering and dispatching both work on the current table and do nothing while there is none.
 */
#include "ui_runtime/kernel/ContractContext.h"

namespace Kivra {

namespace {
// Registering and unregistering walk this same list, so the two stay matched.
constexpr CKernel::ENotifyType kContractNotices[] = {CKernel::E_NOTIFY_CREATE, CKernel::E_NOTIFY_DESTROY,
                                                     CKernel::E_NOTIFY_PUSH, CKernel::E_NOTIFY_POP};
constexpr int32_t kContractPreProcessPriority = 0x3FFFFFFF;
} // namespace

// ---- data -------------------------------------------------------------------------------

CContractContextData::CContractContextData(CContractContext* context, CPresentation* presentation)
    : mContext(context), mPresentation(presentation),
      mTrigger{&Static_PreProcess, reinterpret_cast<uintptr_t>(this), kContractPreProcessPriority}
{
    for (auto& bucket : mTable)
        for (ElementRef& slot : bucket)
            slot = kNoElement;
    // Added last, when all slots hold kNoElement: Dispatch walks a bucket until it meets that
    // value.
    mPresentation->GetEventProcessor().AddProcessorTrigger(0, &mTrigger);
}

// The trigger is a member of this object, so the processor must let go of it before the memory is
// freed.
CContractContextData::~CContractContextData() { mPresentation->GetEventProcessor().RemoveProcessorTrigger(0, &mTrigger); }

bool CContractContextData::Static_PreProcess(CElement& event, uintptr_t user)
{
    // The context looks in the current presentation's table, which need not be the table of this
    // object.
    reinterpret_cast<CContractContextData*>(user)->mContext->Dispatch(event);
    return false;
}

// ---- context ----------------------------------------------------------------------------

CContractContext::CContractContext(CKernel* kernel)
    : mKernel(kernel), mHub(&kernel->GetElementHub()),
      mTraverse{&Static_Traverse, kTraversePriority, reinterpret_cast<uintptr_t>(this)}
{
    for (const CKernel::ENotifyType kind : kContractNotices)
        mKernel->RegisterNotify(kind, &Static_PresentationEvent, this, -1);
    // The list is a member because the destructor unregisters with the same kinds. Behavior
    // elements are visited too, but Register acts only on Contract.
    mKinds.push_back(Attr::Kind::Behavior);
    mKinds.push_back(Attr::Kind::Contract);
    mKernel->GetElementTraverser().RegisterTraverse(1, mKinds.data(), uint32_t(mKinds.size()), &mTraverse);
    SetCurrent(mKernel->GetCurrentPresentation());
}

CContractContext::~CContractContext()
{
    mKernel->GetElementTraverser().UnregisterTraverse(1, mKinds.data(), uint32_t(mKinds.size()), &mTraverse);
    for (const CKernel::ENotifyType kind : kContractNotices)
        mKernel->UnregisterNotify(kind, &Static_PresentationEvent, this, -1);
    // The tables point back to this context and call it from their triggers, so they must go
    // before it does.
    DeleteContextData<CContractContextData>(*mKernel);
}

uint32_t CContractContext::BucketOf(const char* className)
{
    // The mask keeps 0 to 127: "a" hashes to 97 and lands in bucket 97, "ab" hashes to 6363201 and
    // lands in 65. Bucket 0 also takes names whose low seven bits are zero.
    return className && *className ? HashAttributeName(className) & 0x7Fu : 0;
}

ElementRef* CContractContext::FindBucket(const char* className) const
{
    return mCurrentData ? mCurrentData->Bucket(BucketOf(className)) : nullptr;
}

// The presentation and its table change only here, together, so one never belongs to a different
// presentation than the other.
void CContractContext::SetCurrent(CPresentation* presentation)
{
    mCurrent = presentation;
    mCurrentData = FindPresentationData<CContractContextData>(presentation);
}

void CContractContext::Static_PresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation, void* user)
{
    static_cast<CContractContext*>(user)->OnPresentationEvent(kind, presentation);
}

void CContractContext::OnPresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation)
{
    switch (kind) {
    case CKernel::E_NOTIFY_CREATE: {
        if (!presentation)
            break;
        // The constructor has already added the trigger, so a refused table must be deleted, not
        // just forgotten.
        CContractContextData* data = NewPresentationData<CContractContextData>(this, presentation);
        if (!presentation->AddData(data))
            DeletePresentationData(data);   // a full table keeps nothing
        break;
    }
    case CKernel::E_NOTIFY_PUSH:
        SetCurrent(presentation);
        break;
    case CKernel::E_NOTIFY_POP:
        SetCurrent(mKernel->GetPresentationAfterPop());
        break;
    default:
        break;   // the data goes with its presentation
    }
}

void CContractContext::Static_Traverse(int32_t, CElement* element, uintptr_t user)
{
    if (element)
        reinterpret_cast<CContractContext*>(user)->Register(*element);
}

void CContractContext::Register(CElement& element)
{
    if (element.GetKind()->kindId != Attr::Kind::Contract || !mCurrentData)
        return;
    bool initialized = false;
    // The flag keeps an element that is traversed again from taking a second slot.
    if (element.ReadBoolAttribute(kInitialized, initialized, true) && initialized)
        return;
    if (const AK_STRING* className = element.GetStringAttribute(kClassName, nullptr, true)) {
        ElementRef* bucket = FindBucket(className->c_str());
        for (uint32_t i = 0; i < CContractContextData::kUsableSlots; ++i) {
            if (bucket[i] == kNoElement) {
                bucket[i] = element.GetElementID();
                break;
            }
        }
    }
    // Set even when there was no class name or no free slot, so a class name given later is not
    // picked up while the flag stands.
    element.SetBoolAttribute(kInitialized, true);
}

void CContractContext::Dispatch(CElement& event)
{
    // The copies made below carry a target, so this test also keeps them from being copied again
    // when they are processed.
    if (!mCurrentData || GetTargetId(event) != kNoElement)
        return;
    const AK_STRING* className = event.GetStringAttribute(Slot::Event::class_, nullptr, true);
    const ElementRef* bucket = FindBucket(className ? className->c_str() : "");
    const ElementRef source = event.GetElementID();
    for (uint32_t i = 0; i < CContractContextData::kSlots && bucket[i] != kNoElement; ++i) {
        // Looked up again on each round, since creating elements and adding events may make an
        // earlier pointer stale.
        CElement* original = mHub->Resolve(source);
        if (!original)
            return;
        // A deleted element keeps its slot, so the walk goes on: three ids with the second one
        // deleted give two copies.
        if (!mHub->Resolve(bucket[i]))
            continue;   // a contract element deleted since it registered
        CElement* copy = mHub->CreateElement(original->GetKind()->kindId, &original->GetAttributeMap(), mCurrent->GetID());
        if (!copy)
            continue;
        // The copy is finished before AddEvent queues it. Scope -1 removes autodelete from the
        // copy alone.
        SetTargetId(*copy, bucket[i]);
        copy->RemoveAttribute(Slot::Event::autodelete, -1);
        SetGlobalEvent(*copy, false);
        mCurrent->AddEvent(copy->GetElementID());
    }
}

} // namespace Kivra
