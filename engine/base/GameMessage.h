// Game messages: small fixed-size polymorphic records that entities send
// each other (a hit, a death, an arrival, a volume entered). A message's
// type is the name CRC of its class name, its group the name CRC of one of
// the "MSGGROUP_" names. Every class keeps its fields in the base's 64-byte
// payload, so all messages have one size and a plain copy clones any of them.
#pragma once

#include "engine/entity/Ren.h"

#include "JovTech/Core/LibJOV/math/Vector.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

struct lua_State;

namespace Morvek {

// A message class's type name: the cached CRC (0 until first asked) and the
// class name.
struct MessageTypeName {
    uint32_t crc;
    const char* name;
};

// The cached CRC, computed and registered with the scripts' message names on
// first use.
uint32_t MessageCRCInStringConstant(MessageTypeName& record);

enum class MessageGroup : int {
    Breakables,    // "MSGGROUP_BREAKABLES"
    Level,         // "MSGGROUP_LEVEL"
    Physics,       // "MSGGROUP_PHYSICS"
    Volumes,       // "MSGGROUP_VOLUMES"
    Cinematics,    // "MSGGROUP_CINEMATICS"
    Health,        // "MSGGROUP_HEALTH"
    Vurizize,      // "MSGGROUP_VURIZIZE"
};
uint32_t MessageGroupCrc(MessageGroup group);
const char* MessageGroupName(MessageGroup group);

// The key of a handler that receives every message no typed handler took.
uint32_t CatchAllMessageKey(); // NameCrc("__ALL_MESSAGS__"), spelled so

class alignas(16) GameMessage {
public:
    static constexpr size_t kPayloadSize = 64;

    GameMessage(uint32_t nameCrc, uint32_t groupCrc);
    GameMessage(const GameMessage& other);            // identifiers and the whole payload
    GameMessage& operator=(const GameMessage&) = delete;
    virtual ~GameMessage();

    virtual GameMessage* Clone() const;               // a heap copy of the same class
    virtual void PushToLua(lua_State* L, int tableIndex) const;  // "name" and "group"

    static void* operator new(size_t size);           // the engine allocator, 16-byte aligned
    static void operator delete(void* block);

    uint32_t nameCrc;
    uint32_t groupCrc;

protected:
    // A class's fields live in the payload as one trivially copyable record.
    template <class Fields>
    Fields& PayloadAs()
    {
        static_assert(sizeof(Fields) <= kPayloadSize && alignof(Fields) <= 16 && std::is_trivially_copyable_v<Fields>);
        return *std::launder(reinterpret_cast<Fields*>(payload));
    }
    template <class Fields>
    const Fields& PayloadAs() const { return const_cast<GameMessage*>(this)->PayloadAs<Fields>(); }
    template <class Fields>
    Fields& InitPayload(const Fields& fields)
    {
        static_assert(sizeof(Fields) <= kPayloadSize && alignof(Fields) <= 16 && std::is_trivially_copyable_v<Fields>);
        return *new (payload) Fields(fields);
    }

    alignas(16) unsigned char payload[kPayloadSize];
};

// Declares a message class's type name and its Type() (the CRC of the name).
#define MORVEK_MESSAGE_TYPE(Class)                                              \
    static ::Morvek::MessageTypeName& TypeName()                                \
    {                                                                           \
        static ::Morvek::MessageTypeName record{0, #Class};                     \
        return record;                                                          \
    }                                                                           \
    static uint32_t Type() { return ::Morvek::MessageCRCInStringConstant(TypeName()); }

// A message class that adds no fields of its own and writes none to scripts.
template <class Derived, MessageGroup Group>
class SimpleGameMessage : public GameMessage {
public:
    SimpleGameMessage() : GameMessage(Derived::Type(), MessageGroupCrc(Group)) {}
    GameMessage* Clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
};

} // namespace Morvek
