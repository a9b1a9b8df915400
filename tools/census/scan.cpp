/*
 * Walks the syntax tree of one translation unit and adds to the shared facts how fields,
 * variables, parameters, results and virtual methods are used. The traversal methods decide which
 * code is entered and for which side it counts; the visiting methods then turn each expression
 * into named nodes and store either a final use on a node or an edge from one node to the next.
 * Unit gives names and places, Flows gives the nodes that storage travels through, and the namer
 * lets the use classifier name the same nodes. Direct uses, type credits and overriders are stored
 * for both sides with the side beside them, while the edges and flows come from program code. The
 * traversal scope has to be set before the scanner runs, because the parent lookups depend on it.
 */
#include "census/scan.h"

#include "census/flows.h"
#include "census/paths.h"
#include "census/unit.h"
#include "census/uses.h"

#include <clang/AST/ExprCXX.h>
#include <clang/AST/RecordLayout.h>
#include <clang/AST/ParentMapContext.h>
#include <clang/AST/RecursiveASTVisitor.h>
#include <clang/AST/StmtCXX.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace orv::census {

using namespace clang;

namespace {

// The save layer's hook that hands it the live save area, which it loads whole from the card:
// what the program returns there, and every record laid over it, is written by the save load.
constexpr const char* kSaveHookClass = "GameServices";
// Both names are compared unqualified in VisitCXXMethodDecl, which looks at virtual methods only.
// If the hook is renamed, these have to follow, or no save root is recorded.
constexpr const char* kSaveHookMethod = "live_save";

// The game data's schema declarations: the record whose size the first names, and the records a
// table's storage holds, are filled from the data file.
constexpr const char* kDataTypeDeclare = "data_type_declare";
constexpr const char* kDataTableDeclare = "data_table_declare";

// The wrappers can nest in any order, so each one removed starts the search again until none is
// left. Casts are not removed: the callers pass the result to Flows, which still sees the
// conversions.
const Expr* skip_wrappers(const Expr* expr) {
    for (;;) {
        expr = expr->IgnoreParens();
        if (const auto* full = dyn_cast<FullExpr>(expr))
            expr = full->getSubExpr();
        else if (const auto* temporary = dyn_cast<MaterializeTemporaryExpr>(expr))
            expr = temporary->getSubExpr();
        else if (const auto* bound = dyn_cast<CXXBindTemporaryExpr>(expr))
            expr = bound->getSubExpr();
        else
            return expr;
    }
}

// An initialiser that gives something: not an implicit value, a default member initialiser or an
// empty brace list.
bool explicit_element(const Expr* init) {
    // Judged on the semantic form, `{}` for a record holds just implicit values and gives nothing,
    // while `{{}, {5}}` gives something because of the 5. A written 0 counts as given too, since
    // it is an expression like any other.
    init = init->IgnoreImplicit();
    if (isa<ImplicitValueInitExpr>(init) || isa<NoInitExpr>(init) || isa<CXXDefaultInitExpr>(init)) return false;
    if (const auto* list = dyn_cast<InitListExpr>(init)) {
        for (const Expr* element : list->inits())
            if (explicit_element(element)) return true;
        return false;
    }
    return true;
}

// The C library's byte functions (not the standard algorithms, whose iterators are typed).
bool known_roles_are_bytes(const FunctionDecl* function) { return !function->isInStdNamespace(); }

bool in_std(const FunctionDecl* function) {
    // The walk goes up through every enclosing context, because a member of std::vector has the
    // class as its direct context and std::filesystem is a namespace inside std. Looking at the
    // nearest context alone would miss both.
    for (const DeclContext* at = function->getDeclContext(); at != nullptr; at = at->getParent())
        if (at->isStdNamespace()) return true;
    return false;
}

// The record a byte function's pointer argument points to (before its conversion to void*).
const RecordDecl* byte_record(const Expr* pointer) {
    // Removing the casts undoes both the conversion to void* and a written one, so `(char*)&rec`
    // still gives the record. An array loses its decay here as well, which is why a type that is
    // not a pointer goes on unchanged.
    QualType type = pointer->IgnoreParenCasts()->getType();
    if (type->isPointerType()) type = type->getPointeeType();
    return Unit::held_record(type);
}

// Made for one unit and one walk. Each Visit method returns true even when it finds nothing to
// record, because false would make RecursiveASTVisitor end the whole traversal.
class Scanner : public RecursiveASTVisitor<Scanner> {
    using Base = RecursiveASTVisitor<Scanner>;

public:
    // The namer's functions capture this, so a scanner must stay where it was built: a copy would
    // go on naming through the old object. An empty name means that the node is not followed, and
    // the callers here test for it before they store anything. The prefixes keep the kinds apart:
    // l: for locals, f: for fields, q: for results, n: for values.
    explicit Scanner(Unit& unit) : unit_(unit), flows_(unit) {
        namer_.parameter = [this](const FunctionDecl* function, unsigned index) -> std::string {
            if (unit_.file_at(function->getLocation()).empty()) return {};
            return flows_.parameter_node(function, index);
        };
        namer_.local = [this](const VarDecl* variable) { return "l:" + unit_.node_name(variable); };
        namer_.field = [this](const FieldDecl* field) -> std::string {
            if (unit_.file_at(field->getLocation()).empty()) return {};
            return "f:" + unit_.node_name(field);
        };
        namer_.result = [this](const FunctionDecl* function) -> std::string {
            if (unit_.file_at(function->getLocation()).empty()) return {};
            return "q:" + unit_.function_name(function);
        };
        namer_.value_parameter = [this](const FunctionDecl* function, unsigned index) -> std::string {
            if (!value_function(function)) return {};
            // The value a parameter holds and the storage it points to are two different nodes.
            // The first two characters of the pointer node's name are replaced with n: so that the
            // facts about one do not mix with those about the other.
            return "n:" + flows_.parameter_node(function, index).substr(2);
        };
        namer_.value_local = [this](const VarDecl* variable) -> std::string {
            // A structured binding's declaration has no name of its own, only its bindings have,
            // so it gives no value node.
            if (unit_.file_at(variable->getLocation()).empty() || isa<DecompositionDecl>(variable)) return {};
            return "n:" + unit_.node_name(variable);
        };
        namer_.value_result = [this](const FunctionDecl* function) -> std::string {
            if (!value_function(function)) return {};
            return "n:" + flows_.function_key(function);
        };
    }

    // TraverseDecl passes over dependent patterns, so template code is read here or nowhere.
    bool shouldVisitTemplateInstantiations() const { return true; }
    // A generated copy constructor or assignment touches each field of its class; visiting it
    // would make fields look used that no written code uses.
    bool shouldVisitImplicitCode() const { return false; }

    bool TraverseDecl(Decl* decl);
    // Unevaluated operands neither read nor write.
    bool TraverseUnaryExprOrTypeTraitExpr(UnaryExprOrTypeTraitExpr*, DataRecursionQueue* = nullptr) { return true; }
    bool TraverseCXXNoexceptExpr(CXXNoexceptExpr*, DataRecursionQueue* = nullptr) { return true; }
    bool TraverseDecltypeTypeLoc(DecltypeTypeLoc) { return true; }
    bool TraverseStaticAssertDecl(StaticAssertDecl*) { return true; }
    // typeid evaluates its operand when that is a glvalue of a polymorphic class. In that case the
    // reads in it happen, and the operand is walked like other code.
    bool TraverseCXXTypeidExpr(CXXTypeidExpr* expr, DataRecursionQueue* queue = nullptr) {
        return expr->isPotentiallyEvaluated() ? Base::TraverseCXXTypeidExpr(expr, queue) : true;
    }

    bool VisitDeclRefExpr(DeclRefExpr* expr);
    bool VisitFunctionDecl(FunctionDecl* function);
    bool VisitLambdaExpr(LambdaExpr* lambda);
    bool VisitMemberExpr(MemberExpr* expr);
    bool VisitInitListExpr(InitListExpr* list);
    bool VisitCXXConstructorDecl(CXXConstructorDecl* constructor);
    bool VisitFieldDecl(FieldDecl* field);
    bool VisitVarDecl(VarDecl* variable);
    bool VisitCallExpr(CallExpr* call);
    bool VisitCXXConstructExpr(CXXConstructExpr* construct);
    bool VisitExplicitCastExpr(ExplicitCastExpr* cast);
    bool VisitReturnStmt(ReturnStmt* statement);
    bool VisitBinaryOperator(BinaryOperator* binary);
    bool VisitCXXMethodDecl(CXXMethodDecl* method);
    bool VisitCXXMemberCallExpr(CXXMemberCallExpr* call);

private:
    Unit& unit_;
    Flows flows_;
    ParameterNamer namer_;
    // Inside a template instantiation: the side of the code that instantiated it.
    std::optional<Side> instantiated_by_;
    // Kept beside the optional because an instantiation may come from a place that has no side.
    // Then instantiated_by_ is empty while this is true, and where() drops the code instead of
    // falling back to the side of the template's file.
    bool instantiated_ = false;

    // A function of the tree whose parameters and result are named by the function (a lambda's are
    // not: its calls are not all seen).
    bool value_function(const FunctionDecl* function) {
        if (unit_.file_at(function->getLocation()).empty()) return false;
        const auto* method = dyn_cast<CXXMethodDecl>(function);
        return method == nullptr || !method->getParent()->isLambda();
    }
    // What the program does with the value a local, a value parameter or a function's result
    // holds, from one load of it.
    void note_value(const std::string& node, const Expr* value) {
        // The two facts are independent: one load may leave a comparison, an onward node, both or
        // neither. Values in test code are not followed.
        if (node.empty() || !in_program(value->getExprLoc())) return;
        const Fate fate = value_fate(unit_.context, value, namer_);
        if (fate.compared) unit_.out.values_compared.insert(node);
        if (!fate.via.empty()) unit_.out.value_passes[node].insert(fate.via);
    }
    // The load of a variable named at an expression (its value converted from the lvalue), or null.
    const Expr* load_of(const Expr* reference) {
        // Climbs from the name through parentheses to the conversion that reads it. In `(x) == 3`
        // it passes the parentheses and returns the conversion around them; in `x = 3` or `&x` the
        // parent is an operator, so the name is not a load and the answer is null.
        const Expr* at = reference;
        for (int guard = 0; guard < 8; ++guard) {
            const auto parent = use_parent(unit_.context, DynTypedNode::create(*at));
            const Expr* up = parent ? parent->get<Expr>() : nullptr;
            if (up == nullptr) return nullptr;
            if (const auto* cast = dyn_cast<ImplicitCastExpr>(up))
                return cast->getCastKind() == CK_LValueToRValue ? cast : nullptr;
            if (!isa<ParenExpr>(up)) return nullptr;
            at = up;
        }
        return nullptr;
    }

    // The side and place of code at a location (null outside the tree).
    std::optional<std::pair<Side, Place>> where(SourceLocation location) {
        std::optional<Place> place = unit_.place_at(location);
        if (!place) return std::nullopt;
        // A template written in the program but instantiated by a test counts as test code here,
        // although the place still points into the template's file. Without this, a use made by
        // tests alone would count for the program.
        std::optional<Side> side = instantiated_ ? instantiated_by_ : side_of(place->file);
        if (!side) return std::nullopt;
        return std::make_pair(*side, std::move(*place));
    }
    bool in_program(SourceLocation location) {
        auto at = where(location);
        return at && at->first == Side::program;
    }
    void use(const std::string& name, How how, SourceLocation location) {
        auto at = where(location);
        if (!at) return;
        unit_.out.entries[name].uses.insert(Use{how, at->first, at->second, {}});
    }
    void use_of(const ValueDecl* decl, const Expr* reference) {
        const std::string* name = unit_.tracked(decl);
        if (name == nullptr) return;
        auto at = where(reference->getExprLoc());
        if (!at) return;
        const std::optional<Classified> use = classify_use(unit_.context, reference, namer_);
        if (!use) return;
        const std::optional<How> how = use->how;
        // One onward node fits in a stored use: via when the classifier set it, otherwise
        // value_via.
        unit_.out.entries[*name].uses.insert(
            Use{*how, at->first, at->second, use->via.empty() ? use->value_via : use->via});
        // Fields declared together (`int16_t x, z, y;`) make a run: the address of one handed out
        // reaches the ones after it too.
        const auto* field = dyn_cast<FieldDecl>(decl);
        if (field == nullptr || !(how == How::address || how == How::const_pointer || how == How::escape)) return;
        if (isa<DeclRefExpr>(reference)) return; // a member pointer reaches its own member only
        const auto parent = use_parent(unit_.context, DynTypedNode::create(*reference));
        const auto* taken = parent ? parent->get<UnaryOperator>() : nullptr;
        // The run is followed only when the address is taken of the field itself. Other ways of
        // handing it on stay with the one field already recorded above.
        if (taken == nullptr || taken->getOpcode() != UO_AddrOf) return;
        bool after = false;
        for (const FieldDecl* next : field->getParent()->fields()) {
            if (next == field) {
                after = true;
                continue;
            }
            if (!after) continue;
            // Declarators of one declaration share its begin location. For `int16_t x, z, y;
            // int16_t w;` the address of z reaches y too, but not x, which comes earlier, nor w,
            // whose declaration begins elsewhere. The type test ends the run where a declarator
            // differs, as in `int a, *b`.
            if (next->getBeginLoc() != field->getBeginLoc() || next->getType() != field->getType()) break;
            if (const std::string* next_name = unit_.tracked(next))
                unit_.out.entries[*next_name].uses.insert(Use{*how, at->first, at->second, use->via});
        }
    }
    void credit(const RecordDecl* record, How how, SourceLocation location) {
        if (record == nullptr) return;
        auto at = where(location);
        if (!at) return;
        // A credit names the type and not its fields, so the shape has to be noted with it for the
        // credit to be spread over the fields.
        unit_.note_shape(record);
        unit_.out.credits.insert(TypeCredit{unit_.record_name(record), how, at->first, at->second});
    }
    void credit_data(QualType type, SourceLocation location);
    // What is done to what a pointer variable or field points to, from one reference to it: null
    // when nothing (it is assigned, or its value discarded).
    std::optional<Classified> through_pointer(const Expr* expr);
    std::optional<Classified> through_member_pointer(const Expr* expr);
    void note_through(const std::string& node, const std::optional<Classified>& use) {
        // No use adds nothing. A use with an onward node becomes an edge, and its kind is left
        // out, since what happens is decided at that next node; otherwise the kind is stored on
        // this node.
        if (!use) return;
        if (!use->via.empty())
            unit_.out.parameter_passes[node].insert(use->via);
        else
            unit_.out.parameter_uses[node].insert(use->how);
    }
    void head_cast(const RecordDecl* outer, const RecordDecl* head, SourceLocation location);
    void byte_view(const ExplicitCastExpr* cast);
    void bytes_out(const RecordDecl* record, const CallExpr* call, SourceLocation location);
    void common_initial_fields(const RecordDecl* from, const RecordDecl* to, SourceLocation location);
    // A record with pointer fields handed to a function (null: to code outside the program).
    void pointer_fields_leave(QualType type, const FunctionDecl* callee);
    const std::set<std::string>* pointer_fields_of(QualType type, std::string& name);
    // Filled by pointer_fields_of at the first request for a record. An empty set is an answer as
    // well, so records without such fields are not searched again.
    std::map<const RecordDecl*, std::set<std::string>> pointer_fields_;
    const FunctionDecl* enclosing_function(const Stmt* statement);
};

bool Scanner::TraverseDecl(Decl* decl) {
    if (decl == nullptr || isa<TranslationUnitDecl>(decl)) return Base::TraverseDecl(decl);
    const SourceLocation location = decl->getLocation();
    // Returning here leaves out the declaration with everything inside it. A declaration without a
    // valid location is still entered, as nothing tells where it belongs.
    if (location.isValid() && unit_.file_at(location).empty()) return true; // outside the tree
    // Template patterns are read through their instantiations.
    if ((isa<FunctionDecl>(decl) || isa<RecordDecl>(decl)) && cast<DeclContext>(decl)->isDependentContext())
        return true;
    const auto* function = dyn_cast<FunctionDecl>(decl);
    if (function == nullptr || function->getTemplateSpecializationKind() != TSK_ImplicitInstantiation)
        return Base::TraverseDecl(decl);
    // An instantiation counts for the side that instantiated it (the outermost one).
    const std::optional<Side> saved_side = instantiated_by_;
    // An explicit specialisation has its own written code and has already been sent on above, so
    // it counts for its own file. For an implicit one the flag and the side are set once: an
    // instantiation reached inside another keeps the outer side. Both are put back after the walk,
    // or the declarations that follow would be counted for the instantiator.
    const bool saved = instantiated_;
    if (!instantiated_) {
        instantiated_by_ = unit_.side_at(function->getPointOfInstantiation());
        instantiated_ = true;
    }
    const bool result = Base::TraverseDecl(decl);
    instantiated_by_ = saved_side;
    instantiated_ = saved;
    return result;
}

// The branches go by what the name stands for: a function, a field, a variable that is not local,
// and last a parameter or local. Each earlier branch returns, so the code after them can take the
// variable to be a parameter or local and give it that kind of node.
bool Scanner::VisitDeclRefExpr(DeclRefExpr* expr) {
    if (const auto* function = dyn_cast<FunctionDecl>(expr->getDecl())) {
        // A function taken as a value (into a procedure table): its results go where the tool
        // cannot follow them.
        if (!in_program(expr->getExprLoc())) return true;
        const auto parent = use_parent(unit_.context, DynTypedNode::create(*expr));
        const auto* decay = parent ? parent->get<ImplicitCastExpr>() : nullptr;
        if (decay != nullptr && decay->getCastKind() == CK_FunctionToPointerDecay) {
            const auto up = use_parent(unit_.context, DynTypedNode::create(*decay));
            const auto* call = up ? up->get<CallExpr>() : nullptr;
            // In `f(x)` the decayed name is the callee of the call, so it is an ordinary call. In
            // `g(f)` the parent is a call as well, but the name is an argument of it, and so f's
            // result escapes.
            if (call != nullptr && call->getCallee() == decay) return true;
        }
        if (const std::string node = namer_.result(function); !node.empty())
            unit_.out.parameter_uses[node].insert(How::escape);
        return true;
    }
    // A field named to take a pointer to it as a member (`&Attrs::mode`): what is done through
    // that member pointer.
    if (const auto* field = dyn_cast<FieldDecl>(expr->getDecl())) {
        use_of(field, expr);
        return true;
    }
    const auto* variable = dyn_cast<VarDecl>(expr->getDecl());
    if (variable == nullptr) return true;
    const auto* parameter = dyn_cast<ParmVarDecl>(variable);
    if (parameter == nullptr && !variable->isLocalVarDecl()) {
        use_of(variable, expr);
        // A reference at namespace scope is another name for what it is bound to.
        if (const ReferenceType* alias = variable->getType()->getAs<ReferenceType>())
            if (variable->isFileVarDecl() && !alias->getPointeeType().isConstQualified() &&
                !unit_.file_at(variable->getLocation()).empty() && in_program(expr->getExprLoc()))
                note_through(namer_.local(variable), classify_use(unit_.context, expr, namer_));
        return true;
    }
    // What a function does through a pointer or non-const reference parameter, or through a
    // local pointer or reference variable.
    std::string node;
    if (parameter != nullptr) {
        const auto* function = dyn_cast<FunctionDecl>(parameter->getDeclContext());
        // A parameter of a function outside the tree, or one that belongs to no function
        // declaration, has no node to store uses on.
        if (function == nullptr || unit_.file_at(function->getLocation()).empty()) return true;
        node = flows_.parameter_node(function, parameter->getFunctionScopeIndex());
    } else {
        if (isa<DecompositionDecl>(variable) || unit_.file_at(variable->getLocation()).empty()) return true;
        node = namer_.local(variable);
    }
    // A pointer variable takes part twice. First the pointer's own value is followed under its
    // value node, as when it is compared; then the code below follows what is done to the storage
    // it points to, under the parameter or local node.
    const QualType type = variable->getType();
    // The value it holds: compared, or handed on.
    if (type->isScalarType())
        if (const Expr* load = load_of(expr))
            note_value(parameter != nullptr ? namer_.value_parameter(cast<FunctionDecl>(parameter->getDeclContext()),
                                                                     parameter->getFunctionScopeIndex())
                                            : namer_.value_local(variable),
                       load);
    std::optional<Classified> use;
    if (const ReferenceType* reference = type->getAs<ReferenceType>()) {
        // A referent that is const gives no write to follow, so nothing is stored; the pointer and
        // member pointer branches below apply the same rule.
        if (reference->getPointeeType().isConstQualified()) return true;
        use = classify_use(unit_.context, expr, namer_);
    } else if (const PointerType* pointer = type->getAs<PointerType>()) {
        if (pointer->getPointeeType().isConstQualified()) return true;
        use = through_pointer(expr);
    } else if (const MemberPointerType* member = type->getAs<MemberPointerType>()) {
        if (member->isMemberFunctionPointer() || member->getPointeeType().isConstQualified()) return true;
        use = through_member_pointer(expr);
    } else {
        return true;
    }
    if (!use) return true;
    if (!use->via.empty())
        unit_.out.parameter_passes[node].insert(use->via);
    else
        unit_.out.parameter_uses[node].insert(use->how);
    return true;
}

std::optional<Classified> Scanner::through_pointer(const Expr* expr) {
    std::optional<Classified> use;
    // The pointer's value: loaded, or taken by a post-increment; through ++p and p += n first.
    // The pointer variable itself assigned or discarded is no use of what it points to; its
    // address or a reference to it handed out lets anything be done there.
    const Expr* at = expr;
    // In `*p++ = 0` the postfix operator already gives the pointer's value, so the climb ends
    // there. In `*++p = 0` the result of ++p is still an lvalue, and the climb goes on to the
    // conversion that loads it. Either way the expression found is the one whose dereference
    // matters.
    const Expr* value = nullptr;
    bool no_use = false;
    for (int guard = 0; guard < 16 && value == nullptr; ++guard) {
        const auto parent = use_parent(unit_.context, DynTypedNode::create(*at));
        if (!parent) break;
        const Expr* up = parent->get<Expr>();
        if (up == nullptr) break;
        if (const auto* cast = dyn_cast<ImplicitCastExpr>(up)) {
            if (cast->getCastKind() != CK_LValueToRValue) break;
            value = cast;
        } else if (const auto* unary = dyn_cast<UnaryOperator>(up)) {
            if (!unary->isIncrementDecrementOp()) break;
            if (unary->isPostfix()) value = unary;
        } else if (const auto* compound = dyn_cast<CompoundAssignOperator>(up)) {
            // CompoundAssignOperator derives from BinaryOperator, so this test has to come before
            // the general one, which would end the climb at `p += n` instead of going on to its
            // value.
            if (compound->getLHS() != at) break;
        } else if (const auto* binary = dyn_cast<BinaryOperator>(up)) {
            no_use = binary->getOpcode() == BO_Assign && binary->getLHS() == at;
            break;
        } else if (const auto* discard = dyn_cast<ExplicitCastExpr>(up)) {
            no_use = discard->getCastKind() == CK_ToVoid;
            break;
        } else if (!isa<ParenExpr>(up)) {
            break;
        }
        at = up;
    }
    // `f(&p)` stops at the address operator with no value found and no_use false, so it becomes an
    // escape. `p = q` sets no_use and gives null for p, because the storage p pointed to is not
    // touched.
    if (value != nullptr)
        use = classify_pointee(unit_.context, value, namer_);
    else if (!no_use)
        use = Classified{How::escape, {}};
    return use;
}

// A member pointer variable used in `object.*member`: what is done to that member; handed on
// anywhere else, anything may be done through it.
std::optional<Classified> Scanner::through_member_pointer(const Expr* expr) {
    const Expr* at = expr;
    for (int guard = 0; guard < 8; ++guard) {
        const auto parent = use_parent(unit_.context, DynTypedNode::create(*at));
        const Expr* up = parent ? parent->get<Expr>() : nullptr;
        if (up == nullptr) break;
        if (const auto* binary = dyn_cast<BinaryOperator>(up)) {
            // In `(object.*m) = 1` the pointer is the right operand, and the whole `.*` expression
            // stands for the member reached. That expression is classified like a direct use of a
            // member, so this is a write through m.
            if (binary->isPtrMemOp() && binary->getRHS() == at) return classify_use(unit_.context, binary, namer_);
            if (binary->getOpcode() == BO_Assign && binary->getLHS() == at) return std::nullopt;
            break;
        }
        if (!isa<ParenExpr>(up) && !isa<ImplicitCastExpr>(up)) break;
        at = up;
    }
    return Classified{How::escape, {}};
}

bool Scanner::VisitFunctionDecl(FunctionDecl* function) {
    // Asks about this declaration and not about the function, because hasBody would also be true
    // for a mere redeclaration of a function defined elsewhere in the unit. Functions of tests are
    // entered too, without a side.
    if (function->doesThisDeclarationHaveABody()) unit_.out.defined_functions.insert(flows_.function_key(function));
    return true;
}

// A lambda's body is its call operator's (not visited as a declaration of its own).
bool Scanner::VisitLambdaExpr(LambdaExpr* lambda) {
    const CXXMethodDecl* call = lambda->getCallOperator();
    if (call == nullptr) return true;
    if (call->hasBody()) unit_.out.defined_functions.insert(flows_.function_key(call));
    // A lambda goes where its calls are not all seen (a procedure table, an algorithm): what is
    // done with its result is not known.
    if (in_program(lambda->getBeginLoc()))
        if (const std::string node = namer_.result(call); !node.empty())
            unit_.out.parameter_uses[node].insert(How::escape);
    return true;
}

bool Scanner::VisitMemberExpr(MemberExpr* expr) {
    const auto* field = dyn_cast<FieldDecl>(expr->getMemberDecl());
    if (field != nullptr) {
        use_of(field, expr);
        // What the program does through a pointer field of its own records (or an array of them).
        const Expr* at = expr;
        const Type* held = field->getType().getTypePtr();
        // One round per array dimension, each climbing a decay and a subscript. For a field `T*
        // slots[2][3]` used as `r.slots[i][j]`, two rounds leave held at `T*` and at on the whole
        // subscript expression, which then plays the part of a pointer variable.
        while (const ArrayType* array = unit_.context.getAsArrayType(QualType(held, 0))) {
            held = array->getElementType().getTypePtr();
            const auto decay = use_parent(unit_.context, DynTypedNode::create(*at));
            const auto* to_pointer = decay ? decay->get<ImplicitCastExpr>() : nullptr;
            const auto up = to_pointer ? use_parent(unit_.context, DynTypedNode::create(*to_pointer)) : std::nullopt;
            const auto* element = up ? up->get<ArraySubscriptExpr>() : nullptr;
            if (to_pointer == nullptr || to_pointer->getCastKind() != CK_ArrayToPointerDecay || element == nullptr ||
                element->getBase() != to_pointer) {
                at = nullptr; // the array itself handed on: anything may be done through it
                break;
            }
            at = element;
        }
        if (const PointerType* pointer = held->getAs<PointerType>())
            if (!pointer->getPointeeType().isConstQualified() && in_program(expr->getExprLoc()))
                if (const std::string node = namer_.field(field); !node.empty())
                    note_through(node,
                                 at != nullptr ? through_pointer(at) : std::optional<Classified>{{How::escape, {}}});
    } else if (const auto* method = dyn_cast<CXXMethodDecl>(expr->getMemberDecl())) {
        // A member function taken as a value rather than called.
        const auto parent = use_parent(unit_.context, DynTypedNode::create(*expr));
        // In `object.method()` the parent of the member expression is the call itself. Under
        // another parent the function is not being called directly, and its result is treated as
        // going where it cannot be followed.
        if (parent && parent->get<CXXMemberCallExpr>() == nullptr && in_program(expr->getExprLoc()))
            if (const std::string node = namer_.result(method); !node.empty())
                unit_.out.parameter_uses[node].insert(How::escape);
    }
    return true;
}

bool Scanner::VisitInitListExpr(InitListExpr* list_in) {
    const InitListExpr* list = list_in;
    // The semantic form has designators and omitted braces worked out and holds an entry for each
    // initialised field in declaration order. The counting below depends on that order; the form
    // as written may skip or regroup fields.
    if (!list->isSemanticForm() && list->getSemanticForm() != nullptr) list = list->getSemanticForm();
    const RecordType* type = list->getType()->getAs<RecordType>();
    if (type == nullptr) return true;
    const RecordDecl* record = type->getDecl()->getDefinition();
    if (record == nullptr) return true;
    auto element_write = [&](const FieldDecl* field, const Expr* init) {
        // For a record with fields a and b, `{1}` writes a alone: the entry for b is implicit and
        // must not count as a write.
        if (!explicit_element(init)) return;
        const std::string* name = unit_.tracked(field);
        if (name == nullptr) return;
        SourceLocation location = init->getBeginLoc();
        if (location.isInvalid()) location = list->getBeginLoc();
        use(*name, How::aggregate, location);
    };
    if (record->isUnion()) {
        // A union's list sets one member, and the list itself tells which, so the fields are not
        // counted through.
        if (const FieldDecl* field = list->getInitializedFieldInUnion())
            if (list->getNumInits() > 0) element_write(field, list->getInit(0));
        return true;
    }
    unsigned index = 0;
    // Initialisers of base classes come before those of the fields. With one base and the fields
    // a, an unnamed bit-field and b, a takes entry 1 and b entry 2, since an unnamed bit-field has
    // no entry. Counting it would shift each later field by one.
    if (const auto* cxx = dyn_cast<CXXRecordDecl>(record)) index = cxx->getNumBases();
    for (const FieldDecl* field : record->fields()) {
        if (field->isUnnamedBitfield()) continue;
        if (index >= list->getNumInits()) break;
        element_write(field, list->getInit(index++));
    }
    return true;
}

bool Scanner::VisitCXXConstructorDecl(CXXConstructorDecl* constructor) {
    for (const CXXCtorInitializer* init : constructor->inits()) {
        // Base initialisers name no field, and initialisers that are not written come from the
        // compiler or from a default member initialiser. The latter is recorded by VisitFieldDecl
        // at the field, so it would otherwise be counted again for each constructor.
        if (!init->isAnyMemberInitializer() || !init->isWritten()) continue;
        const FieldDecl* field = init->getAnyMember();
        if (const std::string* name = unit_.tracked(field))
            use(*name, unit_.is_zero(init->getInit()) ? How::zero_init : How::member_init, init->getSourceLocation());
        if (in_program(init->getSourceLocation()))
            flows_.flow(flows_.held_node(field), flows_.sources_for(field->getType(), skip_wrappers(init->getInit())));
    }
    return true;
}

bool Scanner::VisitFieldDecl(FieldDecl* field) {
    if (!field->hasInClassInitializer()) return true;
    const Expr* init = field->getInClassInitializer();
    // A field can be declared with an initialiser whose expression is not there yet, as in a class
    // template instantiation that has not needed it, so null has to be checked separately.
    if (init == nullptr) return true;
    if (const std::string* name = unit_.tracked(field))
        use(*name, unit_.is_zero(init) ? How::zero_init : How::default_init, init->getBeginLoc());
    if (in_program(field->getLocation()))
        flows_.flow(flows_.held_node(field), flows_.sources_for(field->getType(), skip_wrappers(init)));
    return true;
}

bool Scanner::VisitVarDecl(VarDecl* variable) {
    // A parameter's initialiser is its default argument. That is used at calls that leave the
    // argument out and does not set the parameter at its declaration.
    if (!variable->hasInit() || isa<ParmVarDecl>(variable)) return true;
    const Expr* init = variable->getInit();
    if (const std::string* name = unit_.tracked(variable))
        use(*name, unit_.is_zero(init) ? How::zero_init : How::var_init, variable->getLocation());
    const QualType type = variable->getType();
    // A variable of another type gets no flow here, because the flows follow storage, and storage
    // is reached through a pointer or a reference.
    if ((type->isPointerType() || type->isReferenceType()) && in_program(variable->getLocation()))
        flows_.flow(flows_.held_node(variable), flows_.sources_for(type, skip_wrappers(init)));
    return true;
}

void Scanner::credit_data(QualType type, SourceLocation location) {
    if (type.isNull() || type->isDependentType()) return;
    const Type* base = type->getBaseElementTypeUnsafe();
    // Arrays are stripped, then one pointer, then arrays again, so `Row[4]`, `Row*` and `Row*[3]`
    // all credit Row. A type that ends in anything but a record gives no credit.
    if (base->isPointerType()) base = base->getPointeeType()->getBaseElementTypeUnsafe();
    if (const RecordDecl* record = base->getAsRecordDecl()) {
        if (const RecordDecl* definition = record->getDefinition()) record = definition;
        credit(record, How::game_data, location);
    }
}

bool Scanner::VisitCallExpr(CallExpr* call) {
    const FunctionDecl* callee = call->getDirectCallee();
    // A call through a function pointer has no direct callee, so none of the steps below apply to
    // it.
    if (callee == nullptr) return true;
    const SourceLocation location = call->getBeginLoc();
    if (callee->getIdentifier()) {
        const llvm::StringRef name = callee->getName();
        if (name == kDataTypeDeclare && call->getNumArgs() >= 2) {
            // The second argument has to be a written sizeof, apart from parentheses and implicit
            // conversions. The same number passed through a constant names no type and gives no
            // credit.
            if (const auto* size = dyn_cast<UnaryExprOrTypeTraitExpr>(call->getArg(1)->IgnoreParenImpCasts()))
                if (size->getKind() == UETT_SizeOf) credit_data(size->getTypeOfArgument(), location);
        } else if (name == kDataTableDeclare && call->getNumArgs() >= 3) {
            // Without the implicit casts an array argument keeps its array type, so the element
            // record can still be found; a pointer argument gives its pointee instead.
            QualType storage = call->getArg(2)->IgnoreParenImpCasts()->getType();
            if (storage->isPointerType()) storage = storage->getPointeeType();
            credit_data(storage, location);
        }
    }
    // Bytes copied into a record from a buffer of another type fill all of its fields; a copy
    // from a record of the same type only copies the record.
    const std::string_view roles = known_roles(callee);
    // The position of a letter in roles is the argument's index, w for written and r for read:
    // with `wr`, argument 0 is filled from argument 1. A function with a w but no r fills memory
    // from no buffer and is not taken as a load, except fread, whose source is a stream.
    const size_t into = roles.find('w');
    const bool copies =
        roles.find('r') != std::string_view::npos || (callee->getIdentifier() && callee->getName() == "fread");
    if (into != std::string_view::npos && copies && into < call->getNumArgs()) {
        auto record_at = byte_record;
        const RecordDecl* target = record_at(call->getArg(into));
        const size_t from = roles.find('r');
        const RecordDecl* source =
            from != std::string_view::npos && from < call->getNumArgs() ? record_at(call->getArg(from)) : nullptr;
        // A source that is no record, such as a byte buffer, leaves source null and so differs
        // from the target: the load is credited.
        if (target != nullptr && source != target) credit(target, How::raw_load, location);
    }
    // A record's bytes copied out into another buffer, compared or written out: every field of
    // it is read. (Copied into a record of its own type, its fields are only copied.)
    if (!roles.empty() && known_roles_are_bytes(callee)) {
        const RecordDecl* target = nullptr;
        if (into != std::string_view::npos && into < call->getNumArgs()) target = byte_record(call->getArg(into));
        // A comparison has two arguments that are read and none that is written, so target stays
        // null and both records are credited. In a copy between two records of one type, source
        // equals target and nothing is.
        for (size_t index = 0; index < roles.size() && index < call->getNumArgs(); ++index) {
            if (roles[index] != 'r') continue;
            const RecordDecl* source = byte_record(call->getArg(index));
            if (source != nullptr && source != target) bytes_out(source, call, location);
        }
    }
    // A result handed back as a non-const reference or pointer: what the program's callers do
    // with it; a value: whether they compare it.
    if (in_program(location)) {
        const QualType result = callee->getReturnType();
        // Pointers are scalar too, so a returned pointer can be followed as a value here and for
        // what is done through it below.
        if (result->isScalarType()) note_value(namer_.value_result(callee), call);
        std::optional<Classified> through;
        bool followed = false;
        if (const ReferenceType* reference = result->getAs<ReferenceType>()) {
            followed = !reference->getPointeeType().isConstQualified();
            if (followed) through = classify_use(unit_.context, call, namer_);
        } else if (const PointerType* pointer = result->getAs<PointerType>()) {
            followed = !pointer->getPointeeType().isConstQualified();
            if (followed) through = classify_pointee(unit_.context, call, namer_);
        }
        if (followed)
            if (const std::string node = namer_.result(callee); !node.empty()) note_through(node, through);
    }
    // Records with pointer fields handed to code outside the program (other than the standard
    // library's and the byte functions): what is done there through those fields is not seen.
    if (in_program(location) && roles.empty() && !in_std(callee)) {
        const bool outside = unit_.file_at(callee->getLocation()).empty();
        for (unsigned index = 0; index < call->getNumArgs(); ++index)
            pointer_fields_leave(call->getArg(index)->getType(), outside ? nullptr : callee);
    }
    // The steps above also look at callees outside the tree, and some of them at test code. What
    // follows ties arguments to parameter nodes, so it needs a call in the program and a callee in
    // the tree; a step meant for both sides has to stand above this line.
    if (!in_program(location) || unit_.file_at(callee->getLocation()).empty()) return true;
    // In a call of a member operator, argument 0 is the object. For `a == b` with a member
    // operator, b is argument 1 but parameter 0, hence the start at 1 and the shift. A free
    // operator has no shift.
    const bool member_operator = isa<CXXOperatorCallExpr>(call) && isa<CXXMethodDecl>(callee);
    for (unsigned index = member_operator ? 1 : 0; index < call->getNumArgs(); ++index) {
        const unsigned parameter = member_operator ? index - 1 : index;
        // Further arguments belong to the variadic part and have no parameter to flow into.
        if (parameter >= callee->getNumParams()) break;
        flows_.flow(flows_.parameter_node(callee, parameter),
                    flows_.sources_for(callee->getParamDecl(parameter)->getType(), skip_wrappers(call->getArg(index))));
    }
    return true;
}

// A construction is not a CallExpr in the tree, so its arguments are tied to the parameters here.
// The object is no argument of it, so both share one index.
bool Scanner::VisitCXXConstructExpr(CXXConstructExpr* construct) {
    const CXXConstructorDecl* constructor = construct->getConstructor();
    if (constructor == nullptr || unit_.file_at(constructor->getLocation()).empty()) return true;
    if (!in_program(construct->getBeginLoc())) return true;
    for (unsigned index = 0; index < construct->getNumArgs() && index < constructor->getNumParams(); ++index)
        flows_.flow(
            flows_.parameter_node(constructor, index),
            flows_.sources_for(constructor->getParamDecl(index)->getType(), skip_wrappers(construct->getArg(index))));
    return true;
}

bool Scanner::VisitExplicitCastExpr(ExplicitCastExpr* cast) {
    const QualType to = cast->getTypeAsWritten();
    const bool reference = to->isReferenceType();
    if (!reference && !to->isPointerType()) return true;
    // Runs before the record test below, because a cast to a byte type has no target record and
    // would return there.
    if (!reference) byte_view(cast);
    const RecordDecl* record = Unit::held_record(reference ? to.getNonReferenceType() : to->getPointeeType());
    if (record == nullptr) return true;
    const Expr* from = cast->getSubExpr();
    QualType from_type = from->getType();
    if (from_type->isPointerType()) from_type = from_type->getPointeeType();
    // A cast that changes only qualifiers or goes from value to reference leaves the same record,
    // so nothing is laid over anything.
    if (Unit::held_record(from_type) == record) return true;
    if (!in_program(cast->getBeginLoc())) return true;
    if (const RecordDecl* head = from_type->getAsRecordDecl()) {
        head_cast(record, head, cast->getBeginLoc());
        common_initial_fields(head, record, cast->getBeginLoc());
    }
    // These nodes tell which storage the record is laid over. With none known the cast cannot be
    // linked to any storage and is not stored; the two shape comparisons above have been made by
    // then.
    std::set<std::string> sources = reference ? flows_.object_sources(from) : flows_.value_sources(from);
    if (sources.empty()) return true;
    // May be read without a check, because in_program has already found a side and a place for
    // this same location.
    auto at = where(cast->getBeginLoc());
    unit_.note_shape(record);
    unit_.out.casts.insert(CastSink{std::move(sources), unit_.record_name(record), at->second});
    return true;
}

void Scanner::byte_view(const ExplicitCastExpr* cast) {
    const QualType bytes = cast->getType()->getPointeeType();
    const bool byte_type = bytes->isCharType() || bytes->isSpecificBuiltinType(BuiltinType::UChar) ||
                           bytes->isSpecificBuiltinType(BuiltinType::SChar) || bytes->isStdByteType();
    if (!byte_type) return;
    const QualType from = cast->getSubExpr()->getType();
    if (!from->isPointerType()) return;
    const RecordDecl* record = Unit::held_record(from->getPointeeType());
    if (record == nullptr || record->isDependentType() || !in_program(cast->getBeginLoc())) return;
    if (const RecordDecl* definition = record->getDefinition()) record = definition;
    // Only bytes handed on as a buffer (to a function, a variable, a result): a byte peeked or
    // poked in place reaches one field, not every one.
    DynTypedNode node = DynTypedNode::create(*cast);
    // `send((const char*)&rec, n)` climbs to a call and is kept, and so are an assignment, a
    // variable's initialiser and a return. `((char*)&rec)[3]` climbs to a subscript and is
    // dropped, as is arithmetic on the pointer.
    for (int guard = 0; guard < 8; ++guard) {
        const auto parent = use_parent(unit_.context, node);
        if (!parent) return;
        if (const auto* up = parent->get<Expr>()) {
            if (isa<ParenExpr>(up) || isa<ImplicitCastExpr>(up) || isa<ExplicitCastExpr>(up)) {
                node = *parent;
                continue;
            }
            if (isa<CallExpr>(up) || isa<CXXConstructExpr>(up)) break;
            if (const auto* binary = dyn_cast<BinaryOperator>(up);
                binary != nullptr && binary->getOpcode() == BO_Assign)
                break;
            return;
        }
        if (parent->get<VarDecl>() != nullptr || parent->get<ReturnStmt>() != nullptr) break;
        return;
    }
    // The classifier starts from the cast itself, not from where the climb ended, so it sees the
    // whole way the bytes are handed on. Null means that nothing is done with them.
    const std::optional<Classified> use = classify_pointee(unit_.context, cast, namer_);
    if (!use) return;
    auto place = unit_.place_at(cast->getBeginLoc());
    if (!place) return;
    unit_.note_shape(record);
    unit_.out.byte_views.insert(ByteView{unit_.record_name(record), *place, use->how, use->via});
}

// Looks for the inner record at the very start of the outer one and collects the fields on the
// way. If Outer begins with `Mid m` and Mid with `Head h`, a `Head*` cast to `Outer*` gives the
// chain of m and h. An untracked field on the way drops the whole cast, since a chain with a gap
// would not show how the two are joined.
void Scanner::head_cast(const RecordDecl* outer, const RecordDecl* head, SourceLocation location) {
    if (const RecordDecl* definition = head->getDefinition()) head = definition;
    std::vector<std::string> chain;
    const RecordDecl* at = outer->getDefinition();
    for (int depth = 0; depth < 8 && at != nullptr && at != head; ++depth) {
        // The first field lies at offset 0 of a record without bases or a virtual table.
        if (const auto* cxx = dyn_cast<CXXRecordDecl>(at))
            if (cxx->getNumBases() > 0 || cxx->isDynamicClass()) return;
        if (at->isUnion() || at->field_empty()) return;
        const FieldDecl* first = *at->field_begin();
        const RecordType* held = first->getType()->getAs<RecordType>();
        if (held == nullptr) return;
        const std::string* name = unit_.tracked(first);
        if (name == nullptr) return;
        chain.push_back(*name);
        at = held->getDecl()->getDefinition();
    }
    // The loop may also end at its depth limit or at a record without a definition; then the inner
    // record was not reached. An empty chain means that both are the same record.
    if (at != head || chain.empty()) return;
    auto place = unit_.place_at(location);
    if (!place) return;
    unit_.note_shape(head);
    unit_.out.head_casts.insert(HeadCast{std::move(chain), unit_.record_name(head), *place});
}

// A record's bytes read by a byte function: every field of it, or when the count is a constant
// shorter than the record (memcpy(&date, &notice, sizeof date)), the fields that start within it.
void Scanner::bytes_out(const RecordDecl* record, const CallExpr* call, SourceLocation location) {
    record = record->getDefinition();
    // Size and layout can be asked only of a complete, valid and non-dependent record.
    if (record == nullptr || record->isInvalidDecl() || record->isDependentType()) return;
    std::optional<uint64_t> count;
    const std::string_view name = call->getDirectCallee()->getIdentifier() ? call->getDirectCallee()->getName() : "";
    // Matched as part of the name, so spellings such as __builtin_memcpy are included. For other
    // byte functions, or a count that is not a constant, count stays empty and the whole record is
    // taken as read.
    if ((name.find("memcpy") != std::string_view::npos || name.find("memmove") != std::string_view::npos ||
         name.find("memcmp") != std::string_view::npos) &&
        call->getNumArgs() >= 3) {
        Expr::EvalResult result;
        const Expr* size = call->getArg(2);
        if (!size->isValueDependent() && size->EvaluateAsInt(result, unit_.context))
            count = result.Val.getInt().getZExtValue();
    }
    const uint64_t whole = unit_.context.getTypeSizeInChars(unit_.context.getRecordType(record)).getQuantity();
    // The members of a union all begin at its start, so a shorter count cannot leave any of them
    // out.
    if (!count || *count >= whole || record->isUnion()) {
        credit(record, How::raw_store, location);
        return;
    }
    const ASTRecordLayout& layout = unit_.context.getASTRecordLayout(record);
    for (const FieldDecl* field : record->fields()) {
        // Offsets come in bits, hence the division. With four int16_t fields at bytes 0, 2, 4 and
        // 6 and a count of 4, the first two are read and the others skipped. A field that begins
        // before the end counts even if the copy stops inside it, and a record held by value is
        // then credited with all its fields.
        if (layout.getFieldOffset(field->getFieldIndex()) / 8 >= *count) continue;
        if (const std::string* tracked_name = unit_.tracked(field)) use(*tracked_name, How::raw_store, location);
        if (const RecordDecl* held = Unit::held_record(field->getType())) credit(held, How::raw_store, location);
    }
}

// A pointer to one record cast to another that starts with fields of the same types (a writer
// record laid over a printer whose first field is the writer's procedure): the fields of that
// common start share their storage, as a union's members do.
void Scanner::common_initial_fields(const RecordDecl* from, const RecordDecl* to, SourceLocation location) {
    from = from->getDefinition();
    to = to->getDefinition();
    if (from == nullptr || to == nullptr || from->isUnion() || to->isUnion()) return;
    // Bases or a virtual table put other data before the first field, so equal positions in the
    // two field lists would no longer mean equal offsets.
    for (const RecordDecl* record : {from, to})
        if (const auto* cxx = dyn_cast<CXXRecordDecl>(record))
            if (cxx->getNumBases() > 0 || cxx->isDynamicClass()) return;
    auto place = unit_.place_at(location);
    if (!place) return;
    auto a = from->field_begin(), b = to->field_begin();
    // For `{int16_t a; int16_t b; T* c;}` cast to `{int16_t x; int16_t y; int32_t z;}` the pairs
    // are a with x and b with y, and c against z ends the common start. Nothing after the first
    // difference is compared, even if the types agree again.
    for (unsigned index = 0; a != from->field_end() && b != to->field_end(); ++a, ++b, ++index) {
        if (a->isBitField() || b->isBitField()) break;
        if (!unit_.context.hasSameType(a->getType(), b->getType())) break;
        const std::string* first = unit_.tracked(*a);
        const std::string* second = unit_.tracked(*b);
        // A pair with an untracked field is passed over but still keeps its index, as its storage
        // is part of the common start.
        if (first == nullptr || second == nullptr) continue;
        // The cast's place and the position make the key, so each pair gets a set of its own.
        // Under one key for the whole cast, fields at different offsets would count as sharing
        // storage.
        auto& shared = unit_.out.unions[place->file + ":" + std::to_string(place->line) + ":" +
                                        std::to_string(place->column) + "#" + std::to_string(index)];
        shared.insert(*first);
        shared.insert(*second);
    }
}

const std::set<std::string>* Scanner::pointer_fields_of(QualType type, std::string& name) {
    type = type.getNonReferenceType();
    if (type->isPointerType()) type = type->getPointeeType();
    const RecordDecl* top = Unit::held_record(type);
    if (top == nullptr || top->getDefinition() == nullptr || top->isDependentType()) return nullptr;
    top = top->getDefinition();
    // The map's nodes stay in place when others are added, so the pointer returned below remains
    // valid as long as the scanner lives.
    auto [it, added] = pointer_fields_.try_emplace(top);
    if (added) {
        std::vector<const RecordDecl*> records{top};
        // The list grows while it is walked: records held by value, also in arrays, are added at
        // its end, so their pointer fields are found too. What a pointer field points to is not
        // entered. The search for a record already listed avoids repeated work, and the limit of
        // 32 bounds the walk.
        for (size_t i = 0; i < records.size() && i < 32; ++i) {
            const RecordDecl* record = records[i]->getDefinition();
            if (record == nullptr) continue;
            for (const FieldDecl* field : record->fields()) {
                const Type* held_type = field->getType()->getBaseElementTypeUnsafe();
                if (const PointerType* pointer = held_type->getAs<PointerType>()) {
                    if (!pointer->getPointeeType().isConstQualified())
                        if (const std::string node = namer_.field(field); !node.empty()) it->second.insert(node);
                } else if (const RecordDecl* held = Unit::held_record(field->getType())) {
                    if (std::find(records.begin(), records.end(), held) == records.end()) records.push_back(held);
                }
            }
        }
    }
    // The name is set only together with a result, so a caller must not use it after null.
    if (it->second.empty()) return nullptr;
    name = unit_.record_name(top);
    return &it->second;
}

// With no callee in the tree, the fields escape at once. Otherwise the record is stored under the
// callee's key, the same kind of key that defined_functions holds, because the body may lie in
// another unit and cannot be judged from this one.
void Scanner::pointer_fields_leave(QualType type, const FunctionDecl* callee) {
    std::string record;
    const std::set<std::string>* nodes = pointer_fields_of(type, record);
    if (nodes == nullptr) return;
    if (callee == nullptr) {
        for (const std::string& node : *nodes) unit_.out.parameter_uses[node].insert(How::escape);
        return;
    }
    unit_.out.handed_records[flows_.function_key(callee)].insert(record);
    auto& known = unit_.out.pointer_fields[record];
    // The set depends on the record alone and not on the call, so filling it once is enough.
    if (known.empty()) known = *nodes;
}

const FunctionDecl* Scanner::enclosing_function(const Stmt* statement) {
    DynTypedNode node = DynTypedNode::create(*statement);
    for (int guard = 0; guard < 512; ++guard) {
        const auto parents = unit_.context.getParents(node);
        if (parents.empty()) return nullptr;
        node = parents[0];
        // A return inside a lambda meets the lambda first and gives null, because it leaves the
        // lambda and not the function around it. Going on would tie its value to the wrong result.
        if (node.get<LambdaExpr>() != nullptr) return nullptr;
        if (const auto* function = node.get<FunctionDecl>()) return function;
    }
    return nullptr;
}

bool Scanner::VisitReturnStmt(ReturnStmt* statement) {
    const Expr* value = statement->getRetValue();
    if (value == nullptr) return true;
    const QualType type = value->getType();
    // A returned number or record value hands out no storage. A pointer does, and so does a
    // glvalue, which is what a function returning a reference has here.
    if (!type->isPointerType() && !value->isGLValue()) return true;
    if (!in_program(statement->getBeginLoc())) return true;
    const FunctionDecl* function = enclosing_function(statement);
    if (function == nullptr) return true;
    const QualType result = function->getReturnType();
    flows_.flow(flows_.result_node(function), flows_.sources_for(result, skip_wrappers(value)));
    return true;
}

bool Scanner::VisitBinaryOperator(BinaryOperator* binary) {
    // Only the built-in `=` on pointers comes here: `p += n` stays within the same storage, and an
    // overloaded assignment is a call and goes through VisitCallExpr. As in the other visitors,
    // test code adds no flow.
    if (binary->getOpcode() != BO_Assign || !binary->getLHS()->getType()->isPointerType()) return true;
    if (!in_program(binary->getOperatorLoc())) return true;
    const std::set<std::string> sources = flows_.value_sources(skip_wrappers(binary->getRHS()));
    if (sources.empty()) return true;
    for (const std::string& target : flows_.held_nodes(binary->getLHS())) flows_.flow(target, sources);
    return true;
}

bool Scanner::VisitCXXMethodDecl(CXXMethodDecl* method) {
    // Destructors are left out here and in VisitCXXMemberCallExpr, so that neither the methods nor
    // the calls list them.
    if (!method->isVirtual() || isa<CXXDestructorDecl>(method)) return true;
    // The class decides the side, not the place of this declaration, so a definition outside the
    // class body counts with its class.
    const std::string& file = unit_.file_at(method->getParent()->getLocation());
    const std::optional<Side> side = side_of(file);
    if (!side) return true;
    const std::string name = unit_.method_name(method);
    if (*side == Side::program) {
        VirtualMethod& entry = unit_.out.methods[name];
        // The same method can be met several times, as a declaration, as a definition and in
        // several units. The first meeting sets group and place, pure stays true once seen, and
        // the first body seen decides the answer.
        if (entry.declared.file.empty()) {
            entry.group = source_folder_of(file);
            if (auto place = unit_.place_at(method->getLocation())) entry.declared = *place;
        }
        entry.pure = entry.pure || method->isPure();
        if (method->doesThisDeclarationHaveABody() && !entry.body_seen) {
            entry.body_seen = true;
            const auto* body = dyn_cast_or_null<CompoundStmt>(method->getBody());
            // Stays empty for any body that is more than a constant answer. `{}` gives
            // \"nothing\", `{ return nullptr; }` gives \"null\", `{ return 0; }` gives \"zero\"
            // and `{ return 3; }` gives \"3\".
            std::string answer;
            if (body != nullptr && body->size() == 0) {
                answer = "nothing";
            } else if (body != nullptr && body->size() == 1) {
                if (const auto* returned = dyn_cast<ReturnStmt>(body->body_front())) {
                    const Expr* value = returned->getRetValue();
                    Expr::EvalResult result;
                    if (value == nullptr)
                        answer = "nothing";
                    else if (unit_.is_zero(value))
                        answer = value->getType()->isPointerType() ? "null" : "zero";
                    else if (!value->isValueDependent() && value->EvaluateAsRValue(result, unit_.context))
                        answer = result.Val.getAsString(unit_.context, value->getType());
                }
            }
            entry.answer = answer;
        }
        // Operators and conversions have no plain identifier, and getName may be called only on a
        // declaration that has one, so both identifiers are tested first.
        if (method->getIdentifier() && method->getName() == kSaveHookMethod && method->getParent()->getIdentifier() &&
            method->getParent()->getName() == kSaveHookClass)
            unit_.out.save_roots.insert(flows_.result_node(method));
    }
    // Every method it overrides, through the whole chain.
    std::vector<const CXXMethodDecl*> bases(method->begin_overridden_methods(), method->end_overridden_methods());
    // With several bases the same method can be reached along more than one path; this set makes
    // each count once. Without a place for the method the loop below does not run.
    std::set<const CXXMethodDecl*> seen;
    auto place = unit_.place_at(method->getLocation());
    while (!bases.empty() && place) {
        const CXXMethodDecl* base = bases.back();
        bases.pop_back();
        if (!seen.insert(base).second) continue;
        bases.insert(bases.end(), base->begin_overridden_methods(), base->end_overridden_methods());
        unit_.out.overriders[unit_.method_name(base)].insert({name, *side, *place});
        if (*side == Side::program) {
            // A caller of the base may end up in the overrider, so whatever the overrider does
            // through a parameter has to be found from the base's parameter: the edge runs from
            // base to overrider.
            for (unsigned index = 0; index < method->getNumParams() && index < base->getNumParams(); ++index)
                unit_.out.parameter_passes[flows_.parameter_node(base, index)].insert(
                    flows_.parameter_node(method, index));
            // flow takes the receiving node first, while the pass maps are indexed by the giving
            // one. Storage returned by the overrider thus arrives at the base's result, where the
            // callers pick it up.
            flows_.flow(flows_.result_node(base), {flows_.result_node(method)});
            // The value an overrider answers goes where the base's callers take it.
            if (const std::string node = namer_.value_result(method); !node.empty())
                if (const std::string base_node = namer_.value_result(base); !base_node.empty())
                    unit_.out.value_passes[node].insert(base_node);
            // Argument values go the other way from results: they come in at the base and are
            // compared or handed on in the overrider.
            for (unsigned index = 0; index < method->getNumParams() && index < base->getNumParams(); ++index)
                if (const std::string node = namer_.value_parameter(base, index); !node.empty())
                    if (const std::string over = namer_.value_parameter(method, index); !over.empty())
                        unit_.out.value_passes[node].insert(over);
            // What callers do with the base's result they do with the overrider's.
            if (const std::string node = namer_.result(method); !node.empty())
                if (const std::string base_node = namer_.result(base); !base_node.empty())
                    unit_.out.parameter_passes[node].insert(base_node);
            // The counterpart for storage: a pointer passed in a call of the base is then held by
            // the overrider's parameter, so casts made there can be traced back to it.
            for (unsigned index = 0; index < method->getNumParams() && index < base->getNumParams(); ++index)
                flows_.flow(flows_.parameter_node(method, index), {flows_.parameter_node(base, index)});
        }
    }
    return true;
}

bool Scanner::VisitCXXMemberCallExpr(CXXMemberCallExpr* call) {
    const CXXMethodDecl* method = call->getMethodDecl();
    // A call through a pointer to member has no method declaration, hence the null test.
    // VisitCallExpr is run for this same node as well and handles arguments and result, so
    // dispatch alone is recorded here.
    if (method == nullptr || !method->isVirtual() || isa<CXXDestructorDecl>(method)) return true;
    const auto* member = dyn_cast<MemberExpr>(call->getCallee()->IgnoreParens());
    if (member == nullptr || member->hasQualifier()) return true; // a qualified call is not dispatched
    // Both the class and the calling code have to be on the program side. The name is built as in
    // VisitCXXMethodDecl, so calls, methods and overriders can be matched by it.
    if (side_of(unit_.file_at(method->getParent()->getLocation())) != Side::program) return true;
    auto at = where(call->getExprLoc());
    if (!at || at->first != Side::program) return true;
    unit_.out.virtual_calls[unit_.method_name(method)].insert(at->second);
    return true;
}

} // namespace

// Adds to the facts it is given and clears nothing, so one object can gather several units in
// turn.
void scan_unit(ASTContext& context, const std::string& root, Facts& out) {
    Unit unit(context, root, out);
    // Only the tree's own declarations are read, and the parent map covers only them.
    std::vector<Decl*> scope;
    for (Decl* decl : context.getTranslationUnitDecl()->decls()) {
        const SourceLocation location = decl->getLocation();
        // Built-in declarations have no valid location and fall out here along with the top-level
        // declarations of library headers.
        if (location.isValid() && !unit.file_at(location).empty()) scope.push_back(decl);
    }
    // Has to come before the first parent lookup, because the parent map is built from the scope
    // in force at that time. TraverseAST below walks the same scope.
    context.setTraversalScope(scope);
    Scanner scanner(unit);
    scanner.TraverseAST(context);
    ++out.units;
}

} // namespace orv::census
