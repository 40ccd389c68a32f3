#include "simulation/destruction/DMMComp.h"

namespace Morvek {

DMMComp* GetDMMComp(RenID ren)
{
    const Ren* record = RenGetRecord(ren);
    return record ? static_cast<DMMComp*>(record->destructible) : nullptr;
}

bool SetDMMComp(RenID ren, DMMComp* object)
{
    Ren* record = RenGetRecord(ren);
    if (!record)
        return false;
    record->destructible = object;
    if (object)
        record->flags2 |= kRenHasDMM;
    else
        record->flags2 &= ~kRenHasDMM;
    return true;
}

} // namespace Morvek
