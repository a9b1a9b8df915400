// What one or more translation units tell about the program's stored values: every tracked field
// and variable with the places that read and write it, the record shapes that type-wide writes
// spread over, the pointer flows that find records laid over the loaded save area, and the
// virtual functions with their calls and overriders.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace orv::census {

// Where code stands: the program (src/) or its tests (tests/, tools/fixtures/).
enum class Side : uint8_t { program, tests };

// How a place uses a value. A zero initialiser gives no value of its own and counts as neither.
enum class How : uint8_t {
    load,          // its value is loaded
    compare,       // its value is loaded and compared: a comparison's operand, a condition, a truth
                   // test, reached through arithmetic, locals, value parameters and results
    const_ref,     // bound to a const reference
    const_pointer, // its address handed out as a pointer to const
    const_call,    // a const member function called on it
    nonconst_call, // a non-const member function called on it: the object's own code reads and writes it
    escape,        // a record or array handed out as a non-const pointer or reference: read or written there
    assign,
    zero_assign,   // an assignment that stores the zero value (0, false, null): the value it starts with
    compound,      // compound assignment
    incdec,        // ++ or -- (its result unused)
    incdec_read,   // ++ or -- whose result is used: the old value is read too
    compound_read, // a compound assignment whose result is used
    kept_address,  // its address kept as an integer: it may be read and written through it later
    exchanged,     // swapped, or replaced with its old value handed back
    address,       // its address handed out as a pointer to non-const
    ref_bind,      // bound to a non-const reference
    var_init,      // a variable's initialiser
    member_init,   // a constructor's member initialiser
    default_init,  // a default member initialiser
    aggregate,     // an explicit element of an aggregate initialiser
    game_data,     // a field of a record the game data's declared schema fills
    save_load,     // a field of a record that lives in the save area loaded from the card
    raw_load,      // a field of a record that bytes are copied into from another buffer
    raw_store,     // a field of a record whose bytes are copied out (or compared, written to a file)
    head_read,     // a head record at offset 0 reached through its own type's pointers: they read it
    head_write,    //   ... and write it
    zero_init,     // an initialiser that gives the zero value
    // Its address or a non-const reference handed to a program function: what that function (and
    // those it hands it on to) does through it.
    passed_read,
    passed_write,
    passed_both,
    passed_unused,
};

bool is_read(How how);
bool is_write(How how);
const char* how_name(How how);
const char* side_name(Side side);

struct Place {
    std::string file; // relative to the source root
    uint32_t line = 0;
    uint32_t column = 0;
    auto operator<=>(const Place&) const = default;
};

struct Use {
    How how;
    Side side;
    Place place;
    // When its address or reference went to a program function's parameter: that parameter's
    // node ("p:FUNCTION/COUNT#N"), to a local pointer or reference ("l:..."), to a pointer field
    // ("f:RECORD::FIELD") or out as an accessor's result ("q:FUNCTION"); the census resolves it to
    // a passed_* use. A value loaded into a local, a program function's value parameter or its
    // result: that value's node ("n:..."); the census makes it a compare when the value is
    // compared there.
    std::string via;
    auto operator<=>(const Use&) const = default;
};

enum class Kind : uint8_t { field, variable };

struct Entry {
    Kind kind = Kind::field;
    std::string group; // game, actor, effect, bg_item, static, port
    Place declared;
    bool definition = false; // `declared` is the defining declaration
    std::string type;
    std::set<Use> uses;
};

// A record's fields and the records it holds in place (fields of record type, arrays of them)
// or refers to through pointer fields.
struct Shape {
    std::set<std::string> fields; // tracked field names
    std::set<std::string> held;
    std::set<std::string> referenced;
};

// A write that reaches every field of a record type (and the records it holds).
struct TypeCredit {
    std::string record;
    How how;
    Side side;
    Place place;
    auto operator<=>(const TypeCredit&) const = default;
};

// Pointer flows of the program: a value moves from each source node to the target node. Nodes:
// "o:KEY" the storage of a variable or field, "v:KEY" the pointer or reference a variable or
// field holds, "p:FUNCTION#N" a parameter, "r:FUNCTION" a function's result.
struct CastSink {
    std::set<std::string> sources;
    std::string record;
    Place place;
    auto operator<=>(const CastSink&) const = default;
};

// A pointer to a head record cast to a record that holds it at offset 0 (its first field, or the
// first field of that, ...): the fields on the way hold the object the head's pointers reach.
struct HeadCast {
    std::vector<std::string> chain; // the fields from the outer record in to the head
    std::string head;               // the head's record
    Place place;
    auto operator<=>(const HeadCast&) const = default;
};

// A pointer to a record cast to a pointer to its bytes: what is done through the bytes (the use,
// or the parameter or variable they went to) reads or writes every field of the record.
struct ByteView {
    std::string record;
    Place place;
    How how;
    std::string via;
    auto operator<=>(const ByteView&) const = default;
};

struct VirtualMethod {
    std::string group;
    Place declared;
    bool pure = false;
    bool body_seen = false;
    std::string answer; // the base body's constant answer ("nothing", "0", ...); empty: does work
};

struct Facts {
    std::map<std::string, Entry> entries;
    std::map<std::string, Shape> shapes;
    std::set<TypeCredit> credits;
    std::map<std::string, std::set<std::string>> flows; // target -> sources
    // "o:" node -> the record type it holds and where it is declared
    std::map<std::string, std::pair<std::string, Place>> storage_records;
    std::set<CastSink> casts;
    std::set<HeadCast> head_casts;
    std::set<ByteView> byte_views;
    std::set<std::string> save_roots; // result nodes of the save layer's live-area hook
    // What each function does through its pointer and reference parameters ("p:" nodes): its own
    // uses of the object, and the parameters it hands the object on to; the same for local
    // pointers ("l:"), pointer fields ("f:") and the results of accessors ("q:").
    std::map<std::string, std::set<How>> parameter_uses;
    std::map<std::string, std::set<std::string>> parameter_passes;
    // The values held by locals, value parameters and function results ("n:" nodes): those
    // compared somewhere, and the nodes each one's value is handed on to.
    std::set<std::string> values_compared;
    std::map<std::string, std::set<std::string>> value_passes;
    std::set<std::string> defined_functions; // "FUNCTION/COUNT" of every function with a body
    // The records with pointer fields that program calls hand to each function ("FUNCTION/COUNT"),
    // and each such record's pointer fields ("f:" nodes, those of the records it holds included):
    // handed to a function whose body is not seen, what is done through them is not known.
    std::map<std::string, std::set<std::string>> handed_records;
    std::map<std::string, std::set<std::string>> pointer_fields;
    std::map<std::string, std::set<std::string>> unions; // a union (by its place) -> its members
    std::map<std::string, VirtualMethod> methods;
    // base method -> (overrider, side, place)
    std::map<std::string, std::set<std::tuple<std::string, Side, Place>>> overriders;
    // method -> program call places (calls through a pointer or reference)
    std::map<std::string, std::set<Place>> virtual_calls;
    uint32_t units = 0;
    uint32_t units_with_errors = 0;
    uint32_t program_units_with_errors = 0; // of them, units of src/
    std::vector<std::string> error_samples;

    void merge(Facts&& other);
};

} // namespace orv::census
