/*
 * Works collected facts down to a list of candidates and prints both. analyse changes the facts in
 * place: it finds the records in the save area, settles what handed-out addresses are used for,
 * spreads type-wide credits over fields, and shares uses across unions and head records. Only then
 * do the two searches run, one over fields and variables whose program reads and writes do not
 * match up, one over virtual functions that nothing in the program overrides. The steps pass their
 * results on through the entries' uses and the credits, so their order matters. The writers print
 * the facts as analyse left them.
 */
#include "census/report.h"

#include "census/paths.h"

#include <algorithm>
#include <deque>

namespace orv::census {

namespace {

// Leaves out the column, so two uses on one line give the same text.
std::string place_text(const Place& place) { return place.file + ":" + std::to_string(place.line); }

// Up to `most` distinct places (file:line) of the uses that match.
template <typename Match>
std::string places(const Entry& entry, Match match, size_t most = 4) {
    // Uses are ordered by how they use the value before their place, so the list is grouped by
    // kind of use, not by file. With six distinct places and a limit of four, the text ends in "
    // (+2)".
    std::vector<std::string> found;
    for (const Use& use : entry.uses) {
        if (!match(use)) continue;
        const std::string text = place_text(use.place);
        if (std::find(found.begin(), found.end(), text) == found.end()) found.push_back(text);
    }
    std::string text;
    for (size_t i = 0; i < found.size() && i < most; ++i) text += (i ? ", " : "") + found[i];
    if (found.size() > most) text += " (+" + std::to_string(found.size() - most) + ")";
    return text;
}

// The records a credit reaches: the record, those it holds in place and, for the game data, those
// its fields refer to.
std::set<std::string> reached_records(const Facts& facts, const std::string& record, bool follow_references) {
    // A record enters the queue when it is first seen, so records that refer to each other in a
    // circle end the walk. One without a known shape is still returned but leads no further.
    std::set<std::string> seen{record};
    std::deque<std::string> queue{record};
    while (!queue.empty()) {
        const std::string at = queue.front();
        queue.pop_front();
        auto it = facts.shapes.find(at);
        if (it == facts.shapes.end()) continue;
        auto visit = [&](const std::set<std::string>& next) {
            for (const std::string& name : next)
                if (seen.insert(name).second) queue.push_back(name);
        };
        visit(it->second.held);
        if (follow_references) visit(it->second.referenced);
    }
    return seen;
}

// The records that live in the loaded save area: the storage the save hook hands out, and every
// record that program code lays over a pointer derived from it.
void find_save_records(Analysis& analysis) {
    Facts& facts = analysis.facts;
    // The flows map leads from a target to its sources; this turns it round for the forward walk.
    std::map<std::string, std::set<std::string>> forward;
    for (const auto& [target, sources] : facts.flows)
        for (const std::string& source : sources) forward[source].insert(target);
    // Back from the hook's result to the storage it hands out.
    std::set<std::string> tainted;
    std::deque<std::string> queue;
    std::set<std::string> back_seen;
    for (const std::string& root : facts.save_roots) {
        back_seen.insert(root);
        queue.push_back(root);
    }
    while (!queue.empty()) {
        const std::string at = queue.front();
        queue.pop_front();
        // Pointers passed on the way back are marked as well as the storage they end at, since
        // each of them also leads into the save area.
        tainted.insert(at);
        // Storage ends the way back. If the hook hands out a field of a larger object, the edge
        // behind that field leads to the object, and following it would draw in the neighbouring
        // fields when the walk turns forward.
        if (at.rfind("o:", 0) == 0) continue;
        auto it = facts.flows.find(at);
        if (it == facts.flows.end()) continue;
        for (const std::string& source : it->second)
            if (back_seen.insert(source).second) queue.push_back(source);
    }
    // Forward to everything derived from it.
    for (const std::string& node : tainted) queue.push_back(node);
    // The queue starts again with all marked nodes. A target is queued when it is newly marked, so
    // loops in the flows end here too.
    while (!queue.empty()) {
        const std::string at = queue.front();
        queue.pop_front();
        auto it = forward.find(at);
        if (it == forward.end()) continue;
        for (const std::string& target : it->second)
            if (tainted.insert(target).second) queue.push_back(target);
    }
    // Marked nodes that are pointers, parameters or results have no storage record and are passed
    // over; storage of a known record type is what counts.
    for (const std::string& node : tainted) {
        auto it = facts.storage_records.find(node);
        if (it == facts.storage_records.end()) continue;
        analysis.save_records[it->second.first].insert("holds it: " + node.substr(2));
        // The credit is written here and turned into uses of the single fields by spread_credits,
        // which therefore has to come later.
        facts.credits.insert(TypeCredit{it->second.first, How::save_load, Side::program, it->second.second});
    }
    for (const CastSink& cast : facts.casts) {
        // One source from the save area is enough, even when the pointer can also come from
        // elsewhere.
        bool from_save = false;
        for (const std::string& source : cast.sources) from_save = from_save || tainted.count(source) != 0;
        if (!from_save) continue;
        analysis.save_records[cast.record].insert("laid over at " + place_text(cast.place));
        facts.credits.insert(TypeCredit{cast.record, How::save_load, Side::program, cast.place});
    }
}

// What a function does through a parameter (or a function through a local pointer or reference),
// followed through the parameters and locals it hands the object on to (and a virtual's program
// overriders). Unknown when no body of it was seen; a hand-on to an unknown one may read and write.
struct Effect {
    // Has to be looked at first: read and write both false mean that the object is left alone only
    // when this is true.
    bool known = false;
    bool read = false;
    bool write = false;
};

// Walks depth first along the hand-ons and joins the effects it finds. The memo keeps finished
// nodes, so a parameter that many calls reach is worked out once.
Effect parameter_effect(const Facts& facts, const std::string& node, std::map<std::string, Effect>& memo,
                        std::set<std::string>& visiting) {
    if (auto it = memo.find(node); it != memo.end()) return it->second;
    // The node is already being worked out further up the path: functions hand the object round in
    // a circle. A neutral answer ends the recursion, and the node's own uses are counted where its
    // visit began.
    if (!visiting.insert(node).second) return Effect{true, false, false};
    Effect effect;
    // For "p:draw/2#0" the '#' is at index 8, so substr(2, 6) gives "draw/2", the key of a
    // function with a body.
    const size_t hash = node.rfind('#');
    // A local variable, a pointer field and a function's result are always seen whole (all of the
    // program's code uses them); a parameter when its function's body was.
    effect.known = node.rfind("l:", 0) == 0 || node.rfind("f:", 0) == 0 || node.rfind("q:", 0) == 0 ||
                   (hash != std::string::npos && facts.defined_functions.count(node.substr(2, hash - 2)) != 0);
    if (auto it = facts.parameter_uses.find(node); it != facts.parameter_uses.end())
        for (How how : it->second) {
            // Kept somewhere or handed to code outside the program: it may be read there too.
            effect.read = effect.read || is_read(how) || how == How::address || how == How::ref_bind;
            effect.write = effect.write || is_write(how);
        }
    if (auto it = facts.parameter_passes.find(node); it != facts.parameter_passes.end())
        for (const std::string& next : it->second) {
            const Effect on = parameter_effect(facts, next, memo, visiting);
            // Having a place to follow is enough to answer for this node, even without a body of
            // its own, as with a virtual whose overriders are listed. What stays unknown further
            // on is carried as both a read and a write.
            effect.known = true;
            effect.read = effect.read || on.read || !on.known;
            // Stored in a pointer field, it is handed out.
            effect.write = effect.write || on.write || !on.known || next.rfind("f:", 0) == 0;
        }
    // Visiting holds just the nodes on the current path, so it is empty again after each outermost
    // call and can be shared by the calls that follow.
    visiting.erase(node);
    memo[node] = effect;
    return effect;
}

// The value nodes whose value is compared, where they are or where they hand it on to.
std::set<std::string> compared_values(const Facts& facts) {
    // Walks the hand-ons backwards from the compared nodes. If a value goes from node a to node b
    // and b is compared, a joins the set, and so does whatever handed its value to a.
    std::map<std::string, std::set<std::string>> back;
    for (const auto& [node, next] : facts.value_passes)
        for (const std::string& to : next) back[to].insert(node);
    std::set<std::string> compared = facts.values_compared;
    std::deque<std::string> queue(compared.begin(), compared.end());
    while (!queue.empty()) {
        const std::string at = queue.front();
        queue.pop_front();
        if (auto it = back.find(at); it != back.end())
            for (const std::string& from : it->second)
                if (compared.insert(from).second) queue.push_back(from);
    }
    return compared;
}

// Replaces the provisional kind of each use that went somewhere by what is done there, then turns
// byte views into credits. It has to run before spread_credits, which hands those credits out.
void resolve_parameters(Facts& facts) {
    // Pointer fields of records handed to a function whose body is not seen: anything may be done
    // through them there.
    for (const auto& [function, records] : facts.handed_records) {
        // A function with a body is left out: what it does through the pointer fields is found
        // from its own code.
        if (facts.defined_functions.count(function) != 0) continue;
        for (const std::string& record : records)
            if (auto it = facts.pointer_fields.find(record); it != facts.pointer_fields.end())
                for (const std::string& node : it->second) facts.parameter_uses[node].insert(How::escape);
    }
    // Created after the escapes above are added, because an effect kept in the memo would not
    // notice uses that were added later.
    std::map<std::string, Effect> memo;
    std::set<std::string> visiting;
    const std::set<std::string> compared = compared_values(facts);
    for (auto& [name, entry] : facts.entries) {
        // The kind of use is part of the set's ordering, so a use cannot be changed where it
        // stands. The changed copies go into a fresh set, where those that have become equal fall
        // together.
        std::set<Use> resolved;
        for (Use use : entry.uses) {
            if (use.via.rfind("n:", 0) == 0) {
                // A value loaded into a local, a parameter or a result that is compared there.
                if (use.how == How::load && compared.count(use.via) != 0) use.how = How::compare;
            } else if (use.via.rfind("f:", 0) == 0) {
                // Stored in a pointer field: handed out (a write), and read when the program reads
                // through that field (or the field goes where that cannot be seen).
                const Effect effect = parameter_effect(facts, use.via, memo, visiting);
                // When the field is known not to be read through, the use keeps the kind it was
                // recorded with.
                if (effect.read || !effect.known) use.how = How::passed_both;
            } else if (!use.via.empty()) {
                const Effect effect = parameter_effect(facts, use.via, memo, visiting);
                // With an unknown effect the recorded kind stays. Otherwise the two flags choose:
                // read alone gives passed_read, write alone passed_write, and neither
                // passed_unused, as for a parameter that the function never touches.
                if (effect.known)
                    use.how = effect.read && effect.write ? How::passed_both
                              : effect.read               ? How::passed_read
                              : effect.write              ? How::passed_write
                                                          : How::passed_unused;
            }
            resolved.insert(std::move(use));
        }
        entry.uses = std::move(resolved);
    }
    // A record's bytes read or written through a byte pointer: every field of it.
    for (const ByteView& view : facts.byte_views) {
        // A view used on the spot answers for itself through its own kind of use. One that went to
        // a parameter or variable takes the effect found there instead.
        Effect effect{true, is_read(view.how), is_write(view.how)};
        if (!view.via.empty()) effect = parameter_effect(facts, view.via, memo, visiting);
        // The names are seen from the other buffer: reading a record's bytes stores them out of
        // it, and writing them loads it. An unknown effect gives both credits, so a field is not
        // reported for lack of a use that could not be seen.
        if (effect.read || !effect.known)
            facts.credits.insert(TypeCredit{view.record, How::raw_store, Side::program, view.place});
        if (effect.write || !effect.known)
            facts.credits.insert(TypeCredit{view.record, How::raw_load, Side::program, view.place});
    }
}

// Gives the fields of each reached record a use at the credit's place. If A holds B in place and
// points to C, a save_load credit on A reaches the fields of A and B; a game_data credit reaches
// those of C too.
void spread_credits(Facts& facts) {
    for (const TypeCredit& credit : facts.credits) {
        for (const std::string& record : reached_records(facts, credit.record, credit.how == How::game_data)) {
            auto it = facts.shapes.find(record);
            if (it == facts.shapes.end()) continue;
            for (const std::string& field : it->second.fields) {
                // A field without an entry is skipped; looking it up with find avoids creating an
                // empty entry that would then show up in the report.
                auto entry = facts.entries.find(field);
                if (entry != facts.entries.end())
                    entry->second.uses.insert(Use{credit.how, credit.side, credit.place, {}});
            }
        }
    }
}

// A union's members share one storage: what reads or writes one reads or writes them all.
void share_union_members(Facts& facts) {
    for (const auto& [place, members] : facts.unions) {
        // All uses are collected before any are handed out, so the result does not depend on the
        // order of the members. Running after spread_credits lets a credit that reached one member
        // reach the others.
        std::set<Use> shared;
        for (const std::string& member : members)
            if (auto it = facts.entries.find(member); it != facts.entries.end())
                for (const Use& use : it->second.uses) shared.insert(use);
        for (const std::string& member : members)
            if (auto it = facts.entries.find(member); it != facts.entries.end())
                it->second.uses.insert(shared.begin(), shared.end());
    }
}

// A head record at offset 0 of a larger record, reached through pointers to the head's own type
// (the larger record's pointer cast from one): what the program does to the head's fields through
// any of them reaches the fields that hold the head.
void reach_heads(Facts& facts) {
    // A field in one cast's chain may belong to the head record of another cast, so a use added in
    // one round can matter in the next. The rounds end when nothing new is added, and after eight
    // at the latest.
    for (int round = 0; round < 8; ++round) {
        bool changed = false;
        for (const HeadCast& cast : facts.head_casts) {
            bool read = false, write = false;
            if (auto shape = facts.shapes.find(cast.head); shape != facts.shapes.end())
                for (const std::string& field : shape->second.fields)
                    if (auto entry = facts.entries.find(field); entry != facts.entries.end())
                        for (const Use& use : entry->second.uses) {
                            // The uses added below are booked to the program, so what tests do to
                            // the head must not lead to them.
                            if (use.side != Side::program) continue;
                            read = read || is_read(use.how);
                            write = write || is_write(use.how);
                        }
            for (const std::string& field : cast.chain) {
                auto entry = facts.entries.find(field);
                if (entry == facts.entries.end()) continue;
                // The insert stands before the "||" on purpose: with changed in front, the first
                // success would short-circuit the later inserts away.
                if (read)
                    changed =
                        entry->second.uses.insert(Use{How::head_read, Side::program, cast.place, {}}).second || changed;
                if (write)
                    changed = entry->second.uses.insert(Use{How::head_write, Side::program, cast.place, {}}).second ||
                              changed;
            }
        }
        if (!changed) break;
    }
}

// These tests serve both to set the flags of find_value_candidates and to pick the places it
// prints, so the details list the very uses that decided the case.
bool program_read(const Use& use) { return use.side == Side::program && is_read(use.how); }
bool program_write(const Use& use) { return use.side == Side::program && is_write(use.how); }
bool tests_write(const Use& use) { return use.side == Side::tests && is_write(use.how); }
bool tests_read(const Use& use) { return use.side == Side::tests && is_read(use.how); }

bool program_zero_store(const Use& use) { return use.side == Side::program && use.how == How::zero_assign; }

// Compares what the program does with each tracked value and reports those with one side missing.
// Uses by tests never make or prevent a candidate; they appear in the details and decide what goes
// into the test set.
void find_value_candidates(Analysis& analysis) {
    for (const auto& [name, entry] : analysis.facts.entries) {
        if (entry.group.empty()) continue; // declared only by folders the census does not track
        bool reads = false, writes = false, tests_writes = false, compared = false, other_store = false;
        for (const Use& use : entry.uses) {
            reads = reads || program_read(use);
            writes = writes || program_write(use);
            tests_writes = tests_writes || tests_write(use);
            compared = compared || (use.side == Side::program && use.how == How::compare);
            // Any program write other than a zero assignment clears the zero-only case, one spread
            // from a credit included.
            other_store = other_store || (program_write(use) && use.how != How::zero_assign);
        }
        // Every store gives back the zero it starts with while a reader compares it: the other
        // outcome of that comparison is never reached, so it counts as never written.
        const bool stays_initial = reads && writes && !other_store && compared;
        // Equal flags mean the value is used both ways or not at all, and neither is reported. The
        // zero-only case has both flags set and has to be let through explicitly.
        if (reads == writes && !stays_initial) continue;
        // The kind follows from reads alone: a zero-only value is read, so it lands among the
        // read-never-written ones.
        Candidate candidate{entry.group, reads ? "read-never-written" : "written-never-read", name, entry.declared, {}};
        if (reads) {
            candidate.details.push_back("reads: " + places(entry, program_read));
            if (stays_initial)
                candidate.details.push_back("stores only its initial zero: " + places(entry, program_zero_store));
            if (tests_writes) candidate.details.push_back("tests write: " + places(entry, tests_write));
        } else {
            candidate.details.push_back("writes: " + places(entry, program_write));
            const std::string read_by_tests = places(entry, tests_read);
            if (!read_by_tests.empty()) candidate.details.push_back("tests read: " + read_by_tests);
        }
        analysis.candidates.push_back(candidate);
        // Kept a second time for the separate list at the end of the report: values that get
        // something other than their start only when a test sets them.
        if (reads && tests_writes) analysis.test_set.push_back(candidate);
    }
}

// A virtual that program code calls through a pointer or reference and that no program class
// overrides, whose own body answers nothing but a constant (or that has none).
void find_service_candidates(Analysis& analysis) {
    // Each test below drops a method: no program call, no caller that counts, an overrider in the
    // program, or a body that does real work.
    const Facts& facts = analysis.facts;
    for (const auto& [name, method] : facts.methods) {
        auto calls = facts.virtual_calls.find(name);
        if (calls == facts.virtual_calls.end()) continue;
        // Interfaces of the other folders count where the tracked folders call them.
        const bool tracked_class = !tracked_group_of("src/" + method.group + "/").empty();
        std::vector<Place> callers;
        for (const Place& call : calls->second)
            if (tracked_class || !tracked_group_of(call.file).empty()) callers.push_back(call);
        if (callers.empty()) continue;
        std::vector<std::string> program_overriders, tests_overriders;
        if (auto it = facts.overriders.find(name); it != facts.overriders.end())
            for (const auto& [overrider, side, place] : it->second)
                (side == Side::program ? program_overriders : tests_overriders).push_back(overrider);
        // One overrider in the program is enough to drop the method; those in tests are merely
        // listed.
        if (!program_overriders.empty()) continue;
        // A pure method has no body to judge and passes. Any other needs a body that was seen and
        // a constant answer, since an empty answer stands for a body that does work.
        if (!method.pure && (!method.body_seen || method.answer.empty())) continue;
        Candidate candidate{method.group, "service", name, method.declared, {}};
        std::string called;
        for (size_t i = 0; i < callers.size() && i < 4; ++i) called += (i ? ", " : "") + place_text(callers[i]);
        if (callers.size() > 4) called += " (+" + std::to_string(callers.size() - 4) + ")";
        candidate.details.push_back("called: " + called);
        candidate.details.push_back(method.pure ? "answer: none (pure)" : "answer: " + method.answer);
        if (!tests_overriders.empty()) {
            // An overrider is stored with its place, so one name can occur several times; sorting
            // brings equal names together for unique to remove.
            std::sort(tests_overriders.begin(), tests_overriders.end());
            tests_overriders.erase(std::unique(tests_overriders.begin(), tests_overriders.end()),
                                   tests_overriders.end());
            std::string list;
            for (size_t i = 0; i < tests_overriders.size() && i < 4; ++i) list += (i ? ", " : "") + tests_overriders[i];
            if (tests_overriders.size() > 4) list += " (+" + std::to_string(tests_overriders.size() - 4) + ")";
            candidate.details.push_back("tests override: " + list);
        }
        analysis.candidates.push_back(candidate);
    }
}

} // namespace

// Save records and parameters come first because both add credits, which spread_credits then turns
// into uses. Unions and heads build on those uses, and the searches need them complete. Moving a
// step forward would let it work on unfinished uses and report values that are in fact read or
// written.
Analysis analyse(Facts facts) {
    Analysis analysis;
    analysis.facts = std::move(facts);
    find_save_records(analysis);
    resolve_parameters(analysis.facts);
    spread_credits(analysis.facts);
    share_union_members(analysis.facts);
    reach_heads(analysis.facts);
    find_value_candidates(analysis);
    find_service_candidates(analysis);
    // Value names and method names are map keys and the two searches use different kinds, so no
    // two candidates compare equal and the order is the same on each run.
    auto order = [](const Candidate& a, const Candidate& b) {
        return std::tie(a.group, a.kind, a.name) < std::tie(b.group, b.kind, b.name);
    };
    std::sort(analysis.candidates.begin(), analysis.candidates.end(), order);
    std::sort(analysis.test_set.begin(), analysis.test_set.end(), order);
    return analysis;
}

void write_report(const Analysis& analysis, std::ostream& out) {
    // Counted ahead of the output because the summary stands above the list.
    std::map<std::string, std::map<std::string, int>> counts;
    for (const Candidate& c : analysis.candidates) ++counts[c.group][c.kind];
    out << "# Census candidates: GROUP<TAB>KIND<TAB>NAME<TAB>DECLARED<TAB>DETAILS...\n";
    out << "# " << analysis.facts.units << " units parsed";
    if (analysis.facts.units_with_errors > 0) out << ", " << analysis.facts.units_with_errors << " with errors";
    out << "; " << analysis.candidates.size() << " candidates\n";
    for (const auto& [group, kinds] : counts) {
        out << "#   " << group << ":";
        for (const auto& [kind, count] : kinds) out << " " << kind << " " << count;
        out << "\n";
    }
    for (const Candidate& c : analysis.candidates) {
        out << c.group << '\t' << c.kind << '\t' << c.name << '\t' << place_text(c.declared);
        for (const std::string& detail : c.details) out << '\t' << detail;
        out << '\n';
    }
    out << "\n# Values the program reads and only tests write (links the tests set by hand): "
        << analysis.test_set.size() << "\n";
    // These lines begin with '#' like the summary, since the same candidates already stand in the
    // list above; a reader that skips '#' lines sees each one once.
    for (const Candidate& c : analysis.test_set) {
        out << "# " << c.group << '\t' << c.name;
        for (const std::string& detail : c.details) out << '\t' << detail;
        out << '\n';
    }
}

// Prints the facts after analyse has worked on them, so the uses include the resolved kinds and
// those spread from credits, unions and heads.
void write_facts(const Analysis& analysis, std::ostream& out) {
    const Facts& facts = analysis.facts;
    out << "# Census facts: every tracked field and variable with each place that uses it.\n"
        << "# NAME<TAB>field|variable<TAB>GROUP<TAB>DECLARED<TAB>TYPE, then one line a use:\n"
        << "#   <TAB>program|tests<TAB>read|write|read+write|neither<TAB>HOW<TAB>FILE:LINE:COLUMN[<TAB>via FUNCTION/"
           "PARAMETERS#INDEX]\n";
    for (const auto& [name, entry] : facts.entries) {
        out << name << '\t' << (entry.kind == Kind::field ? "field" : "variable") << '\t' << entry.group << '\t'
            << place_text(entry.declared) << '\t' << entry.type << '\n';
        for (const Use& use : entry.uses) {
            const char* access = is_read(use.how) && is_write(use.how) ? "read+write"
                                 : is_read(use.how)                    ? "read"
                                 : is_write(use.how)                   ? "write"
                                                                       : "neither";
            out << '\t' << side_name(use.side) << '\t' << access << '\t' << how_name(use.how) << '\t' << use.place.file
                << ':' << use.place.line << ':' << use.place.column;
            // Resolving keeps the node, so a passed_read still shows which parameter it went
            // through. The two letters of the node's prefix are cut off.
            if (!use.via.empty()) out << "\tvia " << use.via.substr(2);
            out << '\n';
        }
    }
    out << "\n# Records written as a whole: RECORD<TAB>HOW<TAB>SIDE<TAB>PLACE\n";
    for (const TypeCredit& credit : facts.credits)
        out << "credit\t" << credit.record << '\t' << how_name(credit.how) << '\t' << side_name(credit.side) << '\t'
            << place_text(credit.place) << '\n';
    out << "\n# Heads at offset 0 reached through their own type's pointers: HEAD<TAB>FIELDS<TAB>PLACE\n";
    for (const HeadCast& cast : facts.head_casts) {
        out << "head\t" << cast.head << '\t';
        for (size_t i = 0; i < cast.chain.size(); ++i) out << (i ? " " : "") << cast.chain[i];
        out << '\t' << place_text(cast.place) << '\n';
    }
    out << "\n# Records in the loaded save area, and why\n";
    for (const auto& [record, why] : analysis.save_records)
        for (const std::string& reason : why) out << "save\t" << record << '\t' << reason << '\n';
    out << "\n# Virtual functions of the program: METHOD<TAB>DECLARED<TAB>pure|answer<TAB>calls<TAB>overriders\n";
    for (const auto& [name, method] : facts.methods) {
        // The order of the tests matters: a pure method and one whose body was not seen may also
        // have an empty answer, which would otherwise read as "works".
        out << "virtual\t" << name << '\t' << place_text(method.declared) << '\t'
            << (method.pure             ? "pure"
                : !method.body_seen     ? "body not seen"
                : method.answer.empty() ? "works"
                                        : "answers " + method.answer)
            << '\t';
        auto calls = facts.virtual_calls.find(name);
        out << (calls == facts.virtual_calls.end() ? 0 : calls->second.size()) << " program calls\t";
        if (auto it = facts.overriders.find(name); it != facts.overriders.end()) {
            // Leaves the place out, so an overrider recorded at several places is named once for
            // each side.
            std::set<std::pair<std::string, Side>> named;
            for (const auto& [overrider, side, place] : it->second) named.emplace(overrider, side);
            bool first = true;
            for (const auto& [overrider, side] : named) {
                out << (first ? "" : ", ") << overrider << " (" << side_name(side) << ")";
                first = false;
            }
        }
        out << '\n';
    }
    out << "\n# What functions do through pointer and reference parameters and local variables: NODE<TAB>USES"
           "<TAB>HANDED ON TO\n";
    // A node may only use the object or only hand it on, and then stands in just one of the two
    // maps; collecting the keys of both gives each node one line.
    std::set<std::string> nodes;
    for (const auto& [node, hows] : facts.parameter_uses) nodes.insert(node);
    for (const auto& [node, next] : facts.parameter_passes) nodes.insert(node);
    for (const std::string& node : nodes) {
        out << "through\t" << node.substr(2) << '\t';
        if (auto it = facts.parameter_uses.find(node); it != facts.parameter_uses.end()) {
            bool first = true;
            for (How how : it->second) {
                out << (first ? "" : " ") << how_name(how);
                first = false;
            }
        }
        out << '\t';
        if (auto it = facts.parameter_passes.find(node); it != facts.parameter_passes.end()) {
            bool first = true;
            for (const std::string& next : it->second) {
                out << (first ? "" : " ") << next.substr(2);
                first = false;
            }
        }
        out << '\n';
    }
    if (!facts.error_samples.empty()) {
        out << "\n# Units parsed with errors (first error of each, at most 20)\n";
        for (const std::string& sample : facts.error_samples) out << "error\t" << sample << '\n';
    }
}

// Maps each candidate's name to a short text such as "game service, src/game/a.h:12". Should a
// name occur twice, emplace keeps the first in the sorted order.
std::map<std::string, std::string> candidate_names(const Analysis& analysis) {
    std::map<std::string, std::string> names;
    for (const Candidate& c : analysis.candidates)
        names.emplace(c.name, c.group + " " + c.kind + ", " + place_text(c.declared));
    return names;
}

} // namespace orv::census
