// Every stand-in of a call whose subsystem is not built yet is registered here with the number of
// the subsystem that replaces it, and so is every least form that stays because nothing defines
// more of its call (with the subsystem that owns it): the program reports the stand-ins it
// reached, and the installed tables can be searched for both. A hook table whose program default is
// a least form takes it from here too: its slot holds the registered least form, never a null that
// the caller answers for itself.
#pragma once

#include <cstdint>

enum LaterPartKind : uint8_t {
    kLaterSlot, // installed in a slot of a service table
    kLaterCall, // called by its own name
};

enum LaterPartForm : uint8_t {
    kLaterStandIn,   // waits for its call to be built
    kLaterLeastForm, // the call's least form, kept: nothing gives more of it
};

struct LaterPart {
    const char* name;    // the slot's or the function's name
    const void* address; // the stand-in or least form itself
    int16_t subsystem;   // the subsystem that replaces a stand-in or owns a least form
    LaterPartKind kind;
    uint32_t reached; // calls so far
    LaterPartForm form;
};

inline constexpr int32_t kLaterPartsMax = 1024;

// Registers a stand-in or least form once (a second registration of the same address is ignored).
void later_part_register(const char* name, const void* address, int32_t subsystem, LaterPartKind kind,
                         LaterPartForm form = kLaterStandIn);
int32_t later_parts_count(void);
LaterPart* later_part_at(int32_t index);
LaterPart* later_part_of_address(const void* address);
LaterPart* later_part_named(const char* name);
// One line per stand-in reached so far (least forms are not reported): "name (subsystem N) xCOUNT";
// the number of lines.
int32_t later_parts_reached_report(void (*line)(const char* text));

struct LaterRegistration {
    LaterRegistration(const char* name, const void* address, int32_t subsystem, LaterPartKind kind,
                      LaterPartForm form = kLaterStandIn) {
        later_part_register(name, address, subsystem, kind, form);
    }
};

template <class F>
const void* later_address(F* function) {
    return reinterpret_cast<const void*>(function);
}

#define LATER_CAT_(a, b) a##b
#define LATER_CAT(a, b) LATER_CAT_(a, b)
// After a stand-in called by its name: registers it with its subsystem.
#define LATER_CALL(subsystem, function)                                                                                \
    static const LaterRegistration LATER_CAT(later_registration_, __COUNTER__) {                                       \
#function, later_address(&function), subsystem, kLaterCall                                                     \
    }
// In a table builder: puts the stand-in later::slot into the table's slot and registers it.
#define LATER_SLOT(table, subsystem, slot)                                                                             \
    do {                                                                                                               \
        (table).slot = &later::slot;                                                                                   \
        later_part_register(#slot, later_address(&later::slot), subsystem, kLaterSlot);                                \
    } while (0)
// After a least form called by its name: registers it with the subsystem that owns it.
#define LEAST_FORM_CALL(subsystem, function)                                                                           \
    static const LaterRegistration LATER_CAT(later_registration_, __COUNTER__) {                                       \
#function, later_address(&function), subsystem, kLaterCall, kLaterLeastForm                                    \
    }
// After the least form least::slot that a table builder puts into its slot: registers it with the
// subsystem that owns the table.
#define LEAST_FORM_SLOT(subsystem, slot)                                                                               \
    static const LaterRegistration LATER_CAT(later_registration_, __COUNTER__) {                                       \
#slot, later_address(&least::slot), subsystem, kLaterSlot, kLaterLeastForm                                     \
    }
// After the least form least::name that one hook of the program defaults to (a hook outside the
// installed tables): registers it with the subsystem that owns it.
#define LEAST_FORM_HOOK(subsystem, name)                                                                               \
    static const LaterRegistration LATER_CAT(later_registration_, __COUNTER__) {                                       \
#name, later_address(&least::name), subsystem, kLaterCall, kLaterLeastForm                                     \
    }
// The first statement of every stand-in and least form: counts the call.
#define LATER_REACHED()                                                                                                \
    do {                                                                                                               \
        static LaterPart* const later_self_ = later_part_named(__func__);                                              \
        if (later_self_ != nullptr) ++later_self_->reached;                                                            \
    } while (0)
