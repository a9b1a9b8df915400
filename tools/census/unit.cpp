/*
 * Turns the declarations and source locations of one AST into names that agree between translation
 * units, and records what it meets in the shared Facts. Names are built from file_at, scope_prefix
 * and record_part, and template instantiations are first led back to their template so that they
 * share its name. tracked() decides whether a field or variable belongs to the census and creates
 * its entry as a side effect; node_name and note_shape both go through it. Results are cached by
 * FileID and by declaration pointer, so a Unit serves one ASTContext. The name pointers that
 * tracked() hands out point at keys inside out.entries, so those entries must stay in place while
 * the Unit is in use.
 */
#include "census/unit.h"

#include "census/paths.h"
#include "census/uses.h"

#include <clang/AST/Expr.h>
#include <clang/AST/ExprCXX.h>
#include <clang/Basic/SourceManager.h>
#include <llvm/ADT/SmallString.h>
#include <llvm/Support/Path.h>

#include <algorithm>
#include <vector>

namespace orv::census {

using namespace clang;

// Keeps references to the context, its source manager and the facts, so all three must outlive the
// Unit.
Unit::Unit(ASTContext& context_in, std::string root, Facts& out_in)
    : context(context_in), sources(context_in.getSourceManager()), out(out_in), root_(std::move(root)) {}

// The returned reference stays good while other files are added, because unordered_map does not
// move its elements. tracked() relies on this when it holds one file name and looks up others.
const std::string& Unit::file_at(SourceLocation location) {
    if (location.isInvalid()) return empty_;
    const SourceLocation file_location = sources.getFileLoc(location);
    const FileID id = sources.getFileID(file_location);
    auto it = files_.find(id.getHashValue());
    if (it != files_.end()) return it->second;
    std::string relative;
    // A buffer with no file behind it, such as the compiler's predefined macros, leaves the name
    // empty. The empty result is cached like any other.
    if (const FileEntry* entry = sources.getFileEntryForID(id)) {
        llvm::SmallString<256> path(entry->getName());
        // Done before the root is taken off, so that one header reached by two include paths has
        // one name: /w/src/a/../b.h becomes /w/src/b.h.
        llvm::sys::path::remove_dots(path, /*remove_dot_dot=*/true);
        relative = relative_to(root_, path.str());
    }
    return files_.emplace(id.getHashValue(), std::move(relative)).first->second;
}

// Gives nothing for an invalid location or a file whose relative name is empty, so callers must
// test the result. Line and column are taken from the mapped file location, which keeps them in
// step with the file name.
std::optional<Place> Unit::place_at(SourceLocation location) {
    const std::string& file = file_at(location);
    if (file.empty()) return std::nullopt;
    const SourceLocation at = sources.getFileLoc(location);
    return Place{file, sources.getSpellingLineNumber(at), sources.getSpellingColumnNumber(at)};
}

std::optional<Side> Unit::side_at(SourceLocation location) {
    const std::string& file = file_at(location);
    if (file.empty()) return std::nullopt;
    return side_of(file);
}

// The last part of a record's name, without its scope. A specialisation takes its template's name,
// so Box<int> and Box<float> are both Box; then come the record's own name, the typedef that names
// an unnamed record, and the member that holds it.
std::string Unit::record_part(const RecordDecl* record) {
    if (const auto* special = dyn_cast<ClassTemplateSpecializationDecl>(record))
        return special->getSpecializedTemplate()->getNameAsString();
    if (record->getIdentifier()) return record->getNameAsString();
    if (const TypedefNameDecl* alias = record->getTypedefNameForAnonDecl()) return alias->getNameAsString();
    // An unnamed record type given to a member: named after the member.
    if (const auto* parent = dyn_cast<RecordDecl>(record->getDeclContext()))
        for (const FieldDecl* field : parent->fields())
            if (held_record(field->getType()) == record && field->getIdentifier()) return field->getNameAsString();
    return "(unnamed)";
}

// Builds the part of a name before the last "::", walking from the innermost scope outwards. For a
// member of S in an unnamed namespace inside orv, declared in src/a.cpp, the parts are gathered as
// S, orv and the result is src/a.cpp::orv::S::. INTERNAL asks for the file prefix from the start;
// an unnamed namespace or an enclosing function turns it on along the way.
std::string Unit::scope_prefix(const Decl* decl, const DeclContext* context_in, bool internal) {
    std::vector<std::string> parts;
    for (const DeclContext* at = context_in; at != nullptr && !isa<TranslationUnitDecl>(at); at = at->getParent()) {
        if (const auto* space = dyn_cast<NamespaceDecl>(at)) {
            if (space->isAnonymousNamespace())
                internal = true;
            else
                parts.push_back(space->getNameAsString());
        } else if (const auto* record = dyn_cast<RecordDecl>(at)) {
            // Members of an anonymous struct or union are used as members of the record around it,
            // so it adds no part to the name.
            if (record->isAnonymousStructOrUnion()) continue;
            if (const auto* cxx = dyn_cast<CXXRecordDecl>(record))
                if (const CXXRecordDecl* pattern = cxx->getTemplateInstantiationPattern()) record = pattern;
            parts.push_back(record_part(record));
        } else if (const auto* function = dyn_cast<FunctionDecl>(at)) {
            // What is declared inside a function has no name outside it, so the file is added to
            // keep equal function names in two files apart.
            internal = true;
            parts.push_back(function->getNameAsString());
        }
    }
    std::string prefix;
    // The file is the declaration's own, which keeps a static variable of the same name in two
    // source files as two variables. Outside the root the file name is empty and the prefix starts
    // with a bare "::".
    if (internal) prefix = file_at(decl->getLocation()) + "::";
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) prefix += *it + "::";
    return prefix;
}

std::string Unit::record_name(const RecordDecl* record) {
    // The switch to the template comes before visibility and scope are read, so that both are the
    // template's and not those of one instantiation.
    if (const auto* cxx = dyn_cast<CXXRecordDecl>(record))
        if (const CXXRecordDecl* pattern = cxx->getTemplateInstantiationPattern()) record = pattern;
    const bool internal = !record->isExternallyVisible();
    return scope_prefix(record, record->getDeclContext(), internal) + record_part(record);
}

// Parameters are not part of the name, so overloads share one. The file prefix, if there is one,
// comes from the class.
std::string Unit::method_name(const CXXMethodDecl* method) {
    if (const FunctionDecl* pattern = method->getTemplateInstantiationPattern()) method = cast<CXXMethodDecl>(pattern);
    return record_name(method->getParent()) + "::" + method->getNameAsString();
}

std::string Unit::function_name(const FunctionDecl* function) {
    // The file prefix depends on where the declaration stands, so all redeclarations are first
    // reduced to the first one.
    function = function->getCanonicalDecl();
    if (const auto* method = dyn_cast<CXXMethodDecl>(function)) return method_name(method);
    if (const FunctionDecl* pattern = function->getTemplateInstantiationPattern()) function = pattern;
    const bool internal = !function->isExternallyVisible();
    return scope_prefix(function, function->getDeclContext(), internal) + function->getNameAsString();
}

// Looks through arrays but not through pointers: Slot grid[4][8] gives Slot, Slot* gives null. The
// definition is preferred because callers compare and cache records by address; a record that is
// only declared gives that declaration.
const RecordDecl* Unit::held_record(QualType type) {
    const Type* base = type->getBaseElementTypeUnsafe();
    const RecordDecl* record = base->getAsRecordDecl();
    if (record == nullptr) return nullptr;
    const RecordDecl* definition = record->getDefinition();
    return definition != nullptr ? definition : record;
}

// Follows one pointer level: Node* and Node* links[4] give Node, while Node** and references give
// null.
const RecordDecl* Unit::pointed_record(QualType type) {
    const Type* base = type->getBaseElementTypeUnsafe();
    if (!base->isPointerType()) return nullptr;
    return held_record(base->getPointeeType());
}

// An instantiated class has its own FieldDecl for each field, so the template's field is found
// again by name. Unnamed fields and fields of ordinary classes come back unchanged.
const FieldDecl* Unit::pattern_field(const FieldDecl* field) {
    const auto* cxx = dyn_cast<CXXRecordDecl>(field->getParent());
    if (cxx == nullptr) return field;
    const CXXRecordDecl* pattern = cxx->getTemplateInstantiationPattern();
    if (pattern == nullptr || !field->getIdentifier()) return field;
    for (const FieldDecl* candidate : pattern->fields())
        if (candidate->getIdentifier() && candidate->getName() == field->getName()) return candidate;
    return field;
}

std::string Unit::node_name(const ValueDecl* decl) {
    if (const std::string* name = tracked(decl)) return *name;
    if (const auto* field = dyn_cast<FieldDecl>(decl)) {
        field = pattern_field(field);
        const RecordDecl* parent = field->getParent();
        // For struct A { union { int x; }; } this climbs from the union to A and the name is A::x,
        // the same as tracked() builds.
        while (parent->isAnonymousStructOrUnion() && isa<RecordDecl>(parent->getDeclContext()))
            parent = cast<RecordDecl>(parent->getDeclContext());
        return record_name(parent) + "::" + field->getNameAsString();
    }
    if (const auto* variable = dyn_cast<VarDecl>(decl)) {
        if (variable->isFileVarDecl()) {
            variable = variable->getCanonicalDecl();
            return scope_prefix(variable, variable->getDeclContext(), !variable->isExternallyVisible()) +
                   variable->getNameAsString();
        }
        // A local: its function and place make it unique.
        std::string name = variable->getNameAsString();
        // Two locals of one name in nested blocks differ by place, as in p@src/a.cpp:12:9.
        // Parameters come this way too. Outside the root the bare name is all there is.
        if (auto place = place_at(variable->getLocation()))
            name += "@" + place->file + ":" + std::to_string(place->line) + ":" + std::to_string(place->column);
        return name;
    }
    return decl->getNameAsString();
}

// Works once per declaration: a null answer is cached as well, so the writes to out.entries and
// out.unions happen on the first call only.
const std::string* Unit::tracked(const ValueDecl* decl) {
    auto it = tracked_.find(decl);
    if (it != tracked_.end()) return it->second;
    const std::string* result = nullptr;
    if (const auto* field_in = dyn_cast<FieldDecl>(decl)) {
        const FieldDecl* field = pattern_field(field_in);
        const RecordDecl* parent = field->getParent();
        const auto* cxx = dyn_cast<CXXRecordDecl>(parent);
        const std::string& file = file_at(field->getLocation());
        const std::string group = tracked_group_of(file);
        // Leaves out unnamed bit-fields, the captures of a lambda (fields of its closure class)
        // and fields declared in a file that belongs to no group.
        if (field->getIdentifier() && !field->getName().empty() && !(cxx && cxx->isLambda()) && !group.empty()) {
            // Kept before the climb below, because the union that matters may itself be the
            // anonymous record that is climbed out of.
            const RecordDecl* own = parent;
            while (parent->isAnonymousStructOrUnion() && isa<RecordDecl>(parent->getDeclContext()))
                parent = cast<RecordDecl>(parent->getDeclContext());
            const std::string name = record_name(parent) + "::" + field->getNameAsString();
            // The members of a union share one storage.
            if (own->isUnion())
                if (auto place = place_at(own->getLocation()))
                    out.unions[place->file + ":" + std::to_string(place->line) + ":" + std::to_string(place->column)]
                        .insert(name);
            // Another unit or another instantiation may have made the entry already; a field's
            // entry is filled by the first and left alone after that.
            auto [entry, added] = out.entries.try_emplace(name);
            if (added) {
                entry->second.kind = Kind::field;
                entry->second.group = group;
                entry->second.declared = *place_at(field->getLocation());
                entry->second.definition = true;
                // FIELD is the template's own field here, so a member declared as T is recorded as
                // T and not as the type of one instantiation.
                entry->second.type = field->getType().getAsString();
            }
            result = &entry->first;
        }
    } else if (const auto* variable = dyn_cast<VarDecl>(decl)) {
        const VarDecl* first = variable->getCanonicalDecl();
        // A static member of a class template exists once per instantiation; all of them are led
        // back to the template's declaration.
        if (const VarDecl* from = first->getInstantiatedFromStaticDataMember()) first = from->getCanonicalDecl();
        // Keeps objects at namespace scope and static data members whose value can change.
        // Function locals, static ones included, fail isFileVarDecl; constants, references,
        // structured bindings and types that still depend on a template parameter are dropped as
        // well.
        const bool value = first->isFileVarDecl() && !isa<ParmVarDecl>(first) && !isa<DecompositionDecl>(first) &&
                           !first->isConstexpr() && !first->getType()->isReferenceType() &&
                           !first->getType()->isDependentType() && !first->getType().isConstant(context);
        const std::string& file = file_at(first->getLocation());
        std::string group = tracked_group_of(file);
        // A variable with external linkage is one variable however many folders declare it: a
        // tracked folder's declaration names its group; one seen only through another folder of
        // the program is kept too (with no group), for the units that declare it in a tracked
        // folder to claim.
        const bool linked =
            first->isExternallyVisible() && first->getDeclContext()->getRedeclContext()->isFileContext();
        // Searches the redeclarations this unit has seen and takes the first whose file has a
        // group.
        if (value && group.empty() && linked)
            for (const VarDecl* other : first->redecls())
                if (std::string other_group = tracked_group_of(file_at(other->getLocation())); !other_group.empty()) {
                    group = std::move(other_group);
                    break;
                }
        const bool shadow = value && group.empty() && linked && side_of(file) == Side::program;
        if (value && (!group.empty() || shadow)) {
            const std::string name =
                scope_prefix(first, first->getDeclContext(), !first->isExternallyVisible()) + first->getNameAsString();
            const VarDecl* definition = first->getDefinition();
            const VarDecl* shown = definition != nullptr ? definition : first;
            auto [entry, added] = out.entries.try_emplace(name);
            Entry& e = entry->second;
            // The entry is written again when it is new, when this unit is the first to show the
            // definition, or when this unit supplies the group it lacked. An extern seen first
            // through an untracked folder thus starts with an empty group and is claimed later.
            if (added || (definition != nullptr && !e.definition) || (e.group.empty() && !group.empty())) {
                e.kind = Kind::variable;
                e.group = group;
                if (auto place = place_at(shown->getLocation())) e.declared = *place;
                e.definition = definition != nullptr;
                e.type = first->getType().getAsString();
            }
            result = &entry->first;
        }
    }
    tracked_[decl] = result;
    return result;
}

// Walks the record graph from RECORD, through what it holds and what it points to, and gives each
// complete record one shape under its census name.
void Unit::note_shape(const RecordDecl* record) {
    if (record == nullptr) return;
    if (const RecordDecl* definition = record->getDefinition()) record = definition;
    // Marked before the recursion below, which is what ends it for a record that points to itself,
    // such as a list node with a next pointer.
    if (!shaped_.emplace(record, true).second) return;
    if (!record->isCompleteDefinition()) return;
    const std::string name = record_name(record);
    std::vector<const RecordDecl*> parts{record};
    std::vector<const RecordDecl*> held, referenced;
    // A template's instantiations share the template's name: one held in place is read as a part
    // of the record that holds it (what it holds is its own instantiation's, not every one's).
    auto hold = [&](const RecordDecl* h) {
        // With a member Vec<Item> whose field is Item* data, Vec becomes a part of the holder, and
        // Item lands in the holder's referenced set. The limit of 64 parts stops templates that
        // keep holding further instantiations, and the search keeps a repeated one from being read
        // twice.
        if (!isa<ClassTemplateSpecializationDecl>(h)) {
            held.push_back(h);
        } else if (const RecordDecl* definition = h->getDefinition();
                   definition != nullptr && parts.size() < 64 &&
                   std::find(parts.begin(), parts.end(), definition) == parts.end()) {
            parts.push_back(definition);
        }
    };
    // PARTS grows while it is read, so it is walked by index; a push_back may move the elements
    // and would break an iterator.
    for (size_t i = 0; i < parts.size(); ++i) {
        const RecordDecl* part = parts[i];
        if (const auto* cxx = dyn_cast<CXXRecordDecl>(part))
            for (const CXXBaseSpecifier& base : cxx->bases())
                if (const RecordDecl* b = held_record(base.getType())) hold(b);
        for (const FieldDecl* field : part->fields()) {
            if (field->isAnonymousStructOrUnion()) {
                // The contents of an anonymous struct or union count as the record's own fields,
                // so it is read as a further part.
                if (const RecordDecl* inner = held_record(field->getType())) parts.push_back(inner);
                continue;
            }
            if (const std::string* tracked_name = tracked(field)) out.shapes[name].fields.insert(*tracked_name);
            if (const RecordDecl* h = held_record(field->getType())) hold(h);
            if (const RecordDecl* r = pointed_record(field->getType())) referenced.push_back(r);
        }
    }
    // Indexing creates the shape even when the record has no tracked field and holds nothing. The
    // sets are filled before the recursion, which adds shapes of its own.
    Shape& shape = out.shapes[name];
    for (const RecordDecl* h : held) shape.held.insert(record_name(h));
    for (const RecordDecl* r : referenced) shape.referenced.insert(record_name(r));
    for (const RecordDecl* h : held) note_shape(h);
    for (const RecordDecl* r : referenced) note_shape(r);
}

bool Unit::is_zero(const Expr* init) { return is_zero_value(context, init); }

} // namespace orv::census
