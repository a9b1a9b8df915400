// Every least form the program keeps, a call's smallest form that stays because nothing defines more
// of it, is registered here with the subsystem that owns it: the installed tables can be searched
// for them, and each counts the calls that reach it. A hook table whose program default is a least
// form takes it from here too: its slot holds the registered least form, never a null that the
// caller answers for itself.
#pragma once

#include <cstdint>

enum LeastFormKind : uint8_t {
    kLeastFormSlot, // installed in a slot of a service table
    kLeastFormCall, // called by its own name
};

struct LeastForm {
    const char* name;    // the slot's or the function's name
    const void* address; // the least form itself
    int16_t subsystem;   // the subsystem that owns it
    LeastFormKind kind;
    uint32_t reached; // calls so far
};

inline constexpr int32_t kLeastFormsMax = 1024;

// Registers a least form once (a second registration of the same address is ignored).
void least_form_register(const char* name, const void* address, int32_t subsystem, LeastFormKind kind);
int32_t least_forms_count(void);
LeastForm* least_form_at(int32_t index);
LeastForm* least_form_of_address(const void* address);
LeastForm* least_form_named(const char* name);

struct LeastFormRegistration {
    LeastFormRegistration(const char* name, const void* address, int32_t subsystem, LeastFormKind kind) {
        least_form_register(name, address, subsystem, kind);
    }
};

template <class F>
const void* least_form_address(F* function) {
    return reinterpret_cast<const void*>(function);
}

#define LEAST_FORM_CAT_(a, b) a##b
#define LEAST_FORM_CAT(a, b) LEAST_FORM_CAT_(a, b)
// After a least form called by its name: registers it with the subsystem that owns it.
#define LEAST_FORM_CALL(subsystem, function)                                                                           \
    static const LeastFormRegistration LEAST_FORM_CAT(least_form_registration_, __COUNTER__) {                         \
#function, least_form_address(&function), subsystem, kLeastFormCall                                            \
    }
// After the least form least::slot that a table builder puts into its slot: registers it with the
// subsystem that owns the table.
#define LEAST_FORM_SLOT(subsystem, slot)                                                                               \
    static const LeastFormRegistration LEAST_FORM_CAT(least_form_registration_, __COUNTER__) {                         \
#slot, least_form_address(&least::slot), subsystem, kLeastFormSlot                                             \
    }
// After the least form least::name that one hook of the program defaults to (a hook outside the
// installed tables): registers it with the subsystem that owns it.
#define LEAST_FORM_HOOK(subsystem, name)                                                                               \
    static const LeastFormRegistration LEAST_FORM_CAT(least_form_registration_, __COUNTER__) {                         \
#name, least_form_address(&least::name), subsystem, kLeastFormCall                                             \
    }
// The first statement of every least form: counts the call.
#define LEAST_FORM_REACHED()                                                                                           \
    do {                                                                                                               \
        static LeastForm* const least_form_self_ = least_form_named(__func__);                                         \
        if (least_form_self_ != nullptr) ++least_form_self_->reached;                                                  \
    } while (0)
