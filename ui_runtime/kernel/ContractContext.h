// Contracts: "contract" elements name a contract class in "_AKContractClass";
// the host finds the contract elements of a class by name, and an event
// sent to a class without a target reaches a copy of it at every contract
// element of that class. Classes are told apart by bucket only (the low
// seven bits of the name id); a bucket holds six elements.
#pragma once

#include "ui_runtime/kernel/Kernel.h"

namespace Kivra {

class CContractContext;

class CContractContextData : public CPresentation::IData {
public:
    static constexpr AttributeId kType = HashAttributeName("ContractContext");
    static constexpr uint32_t kBuckets = 128;
    static constexpr uint32_t kSlots = 8;
    static constexpr uint32_t kUsableSlots = 6;   // the last two stay empty: every bucket is terminated

    CContractContextData(CContractContext* context, CPresentation* presentation);
    ~CContractContextData() override;   // leaves the presentation's event processing
    uint32_t GetType() const override { return kType; }
    ElementRef* Bucket(uint32_t bucket) { return mTable[bucket % kBuckets]; }

private:
    static bool Static_PreProcess(CElement& event, uintptr_t user);

    CContractContext* mContext;
    CPresentation* mPresentation;
    CEventProcessorTriggers mTrigger;
    ElementRef mTable[kBuckets][kSlots];   // none when empty
};

class CContractContext {
public:
    static constexpr const char* kName = "ContractContext";
    static constexpr int32_t kTraversePriority = 2147483647;
    static constexpr AttributeId kClassName = HashAttributeName("_AKContractClass");
    static constexpr AttributeId kInitialized = HashAttributeName("__contractinitialized");

    explicit CContractContext(CKernel* kernel);
    virtual ~CContractContext();
    CContractContext(const CContractContext&) = delete;
    CContractContext& operator=(const CContractContext&) = delete;

    static uint32_t BucketOf(const char* className);   // 0 for an empty or missing name
    // The eight slots of the class's bucket in the current presentation, filled
    // from the first, ended by the first none; null while no presentation is current.
    ElementRef* FindBucket(const char* className) const;
    CPresentation* GetCurrentPresentation() const { return mCurrent; }
    CContractContextData* GetCurrentData() const { return mCurrentData; }
    CKernel& GetKernel() const { return *mKernel; }

    void Dispatch(CElement& event);   // the class copies of an untargeted event, into the current presentation

private:
    static void Static_PresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation, void* user);
    static void Static_Traverse(int32_t phase, CElement* element, uintptr_t user);
    void OnPresentationEvent(CKernel::ENotifyType kind, CPresentation* presentation);
    void Register(CElement& element);
    void SetCurrent(CPresentation* presentation);

    CKernel* mKernel;
    CElementHub* mHub;
    CElementTraverseTriggers mTraverse;
    AkVector<uint32_t> mKinds;
    CPresentation* mCurrent = nullptr;
    CContractContextData* mCurrentData = nullptr;
};

} // namespace Kivra
