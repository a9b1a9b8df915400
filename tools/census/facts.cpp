/*
 * Sorts the ways a value can be used into reads and writes, gives each its printed name, and joins
 * the facts of several units into one. is_read and is_write are separate questions, so one use can
 * be both, either or neither. Facts::merge is what brings the units together: it unites the
 * collections, adds up the counters and settles which declaration stands for an entry that both
 * sides know. It takes its argument apart, so other must not be used afterwards.
 */
#include "census/facts.h"

#include <utility>

namespace orv::census {

// Lists the reads, so an enumerator added to How and not named here counts as no read. raw_store
// is a read: it is listed here and excluded from the writes.
bool is_read(How how) {
    switch (how) {
    case How::load:
    case How::compare:
    case How::const_ref:
    case How::const_pointer:
    case How::const_call:
    case How::nonconst_call:
    case How::escape:
    case How::incdec_read:
    case How::compound_read:
    case How::kept_address:
    case How::exchanged:
    case How::raw_store:
    case How::head_read:
    case How::passed_read:
    case How::passed_both: return true;
    default: return false;
    }
}

// Lists the exceptions, the reverse of is_read: a new enumerator counts as a write until it is
// named here. incdec_read and passed_both are read and write at once, plain incdec is a write
// only, and zero_init and passed_unused are neither.
bool is_write(How how) {
    switch (how) {
    case How::load:
    case How::compare:
    case How::const_ref:
    case How::const_pointer:
    case How::const_call:
    case How::zero_init:
    case How::raw_store:
    case How::head_read:
    case How::passed_read:
    case How::passed_unused: return false;
    default: return true;
    }
}

const char* how_name(How how) {
    switch (how) {
    case How::load: return "load";
    case How::compare: return "compare";
    case How::const_ref: return "const-ref";
    case How::const_pointer: return "const-pointer";
    case How::const_call: return "const-call";
    case How::escape: return "escape";
    case How::assign: return "assign";
    case How::zero_assign: return "zero-assign";
    case How::compound: return "compound";
    case How::incdec: return "increment";
    case How::incdec_read: return "increment-read";
    case How::compound_read: return "compound-read";
    case How::kept_address: return "address-kept";
    case How::exchanged: return "exchange";
    case How::address: return "address";
    case How::ref_bind: return "ref-bind";
    case How::nonconst_call: return "nonconst-call";
    case How::var_init: return "initialiser";
    case How::member_init: return "member-init";
    case How::default_init: return "default-init";
    case How::aggregate: return "aggregate";
    case How::game_data: return "game-data";
    case How::save_load: return "save-load";
    case How::raw_load: return "raw-load";
    case How::raw_store: return "raw-store";
    case How::head_read: return "head-read";
    case How::head_write: return "head-write";
    case How::zero_init: return "zero-init";
    case How::passed_read: return "passed-read";
    case How::passed_write: return "passed-write";
    case How::passed_both: return "passed-read-write";
    case How::passed_unused: return "passed-unused";
    }
    // Reached only by a number that is no enumerator. With no default in the switch, compilers can
    // warn about a missing case.
    return "?";
}

const char* side_name(Side side) { return side == Side::program ? "program" : "tests"; }

void Facts::merge(Facts&& other) {
    for (auto& [name, entry] : other.entries) {
        // try_emplace leaves its argument untouched when the name is already there, so entry is
        // still whole for the comparisons below.
        auto [it, added] = entries.try_emplace(name, std::move(entry));
        if (added) continue;
        Entry& mine = it->second;
        // The defining declaration names the place; otherwise the first one seen.
        if (entry.definition && !mine.definition) {
            // Place and group change together, so they describe the same declaration. Once mine is
            // a definition, a later one does not replace it here.
            mine.declared = entry.declared;
            mine.definition = true;
            mine.group = entry.group;
        }
        // A variable seen only through an untracked folder's declaration, claimed by a tracked one.
        if (mine.group.empty() && !entry.group.empty()) {
            mine.group = entry.group;
            mine.declared = entry.declared;
            mine.definition = entry.definition;
        }
        // The uses are joined whichever declaration was kept.
        mine.uses.merge(entry.uses);
    }
    for (auto& [name, shape] : other.shapes) {
        Shape& mine = shapes[name];
        mine.fields.merge(shape.fields);
        mine.held.merge(shape.held);
        mine.referenced.merge(shape.referenced);
    }
    credits.merge(other.credits);
    // Merged key by key: a merge of the outer map would leave behind the sources of a target both
    // sides have. From a: {b} and a: {c} this makes a: {b, c}. The other nested maps are joined in
    // the same way.
    for (auto& [target, sources] : other.flows) flows[target].merge(sources);
    storage_records.merge(other.storage_records);
    casts.merge(other.casts);
    head_casts.merge(other.head_casts);
    byte_views.merge(other.byte_views);
    save_roots.merge(other.save_roots);
    for (auto& [node, hows] : other.parameter_uses) parameter_uses[node].merge(hows);
    for (auto& [node, next] : other.parameter_passes) parameter_passes[node].merge(next);
    values_compared.merge(other.values_compared);
    for (auto& [node, next] : other.value_passes) value_passes[node].merge(next);
    defined_functions.merge(other.defined_functions);
    for (auto& [function, records] : other.handed_records) handed_records[function].merge(records);
    for (auto& [record, nodes] : other.pointer_fields) pointer_fields[record].merge(nodes);
    for (auto& [place, members] : other.unions) unions[place].merge(members);
    for (auto& [name, method] : other.methods) {
        auto [it, added] = methods.try_emplace(name, method);
        if (added) continue;
        // An answer counts only with a body behind it. A method first met as a bare declaration
        // takes the answer of the unit that saw its body, and the first body seen is kept.
        if (method.body_seen && !it->second.body_seen) {
            it->second.body_seen = true;
            it->second.answer = method.answer;
        }
        // Being pure in one unit is enough, whichever side has the body.
        it->second.pure = it->second.pure || method.pure;
    }
    for (auto& [base, list] : other.overriders) overriders[base].merge(list);
    for (auto& [method, places] : other.virtual_calls) virtual_calls[method].merge(places);
    units += other.units;
    units_with_errors += other.units_with_errors;
    program_units_with_errors += other.program_units_with_errors;
    // The samples stop at 20 while the counters above go on: 18 here and 5 in other give 20, and
    // the last 3 are dropped.
    for (auto& sample : other.error_samples)
        if (error_samples.size() < 20) error_samples.push_back(std::move(sample));
}

} // namespace orv::census
