/*
 * Decides what one expression does to the object it names, by climbing from it through its AST
 * parents until one of them settles the matter. Walk carries the state: the expression reached,
 * and whether that stands for the object or for a pointer into it. When the climb ends in a plain
 * load, value_fate makes a second climb to see what becomes of the value. Where a pointer,
 * reference or value passes into a parameter, local, field or result, the ParameterNamer callbacks
 * give a name for that place, and it is returned in the via strings so that the caller can join
 * the flows. classify_use starts at the object, classify_pointee at a pointer to it.
 */
#include "census/uses.h"

#include <clang/AST/Decl.h>
#include <clang/AST/DeclCXX.h>
#include <clang/AST/ExprCXX.h>
#include <clang/AST/ParentMapContext.h>
#include <clang/AST/StmtCXX.h>
#include <clang/AST/TypeLoc.h>

#include <string_view>
#include <vector>

namespace orv::census {

using namespace clang;

namespace {

struct Known {
    std::string_view name;
    // One letter per argument, by position: w written through, r read, b exchanged both ways, x
    // replaced with the old value returned, p the result points into the argument, l the result is
    // the argument itself. A dot, or a position past the end, leaves the decision to the
    // parameter's type.
    std::string_view roles;
};

// C library functions (their builtin forms too) and the std functions whose iterator parameters
// are deduced, so that their own types do not show what they do through them.
constexpr Known kKnownC[] = {
    {"memset", "w"},   {"memcpy", "wr"},  {"memmove", "wr"}, {"strcpy", "wr"},   {"strncpy", "wr"}, {"strcat", "wr"},
    {"strncat", "wr"}, {"snprintf", "w"}, {"sprintf", "w"},  {"vsnprintf", "w"}, {"fread", "w"},    {"memcmp", "rr"},
    {"strcmp", "rr"},  {"strncmp", "rr"}, {"strlen", "r"},   {"fwrite", "r"},    {"vsprintf", "w"}, {"bzero", "w"},
};
// The string may be longer than a call needs: equal has four letters for its two-range form, and a
// call with three iterators uses the first three. In copy_n the dot stands at the count.
constexpr Known kKnownStd[] = {
    {"fill", "ww"},           {"fill_n", "w"},       {"iota", "ww"},        {"generate", "ww"},
    {"generate_n", "w"},      {"copy", "rrw"},       {"copy_n", "r.w"},     {"copy_if", "rrw"},
    {"copy_backward", "rrw"}, {"equal", "rrrr"},     {"mismatch", "rrrr"},  {"lexicographical_compare", "rrrr"},
    {"search", "rrrr"},       {"find", "rr"},        {"find_if", "rr"},     {"find_if_not", "rr"},
    {"count", "rr"},          {"count_if", "rr"},    {"all_of", "rr"},      {"any_of", "rr"},
    {"none_of", "rr"},        {"accumulate", "rr"},  {"max_element", "rr"}, {"min_element", "rr"},
    {"minmax_element", "rr"}, {"lower_bound", "rr"}, {"upper_bound", "rr"}, {"binary_search", "rr"},
    {"transform", "rrww"},    {"begin", "p"},        {"end", "p"},          {"data", "p"},
    {"addressof", "p"},       {"move", "l"},         {"forward", "l"},      {"as_const", "r"},
    {"swap", "bb"},           {"exchange", "x"},
};

} // namespace

// The climb by which the walks here go up. A node can have several parents, since a brace list
// exists in a written and a semantic form that share elements; a parent that is not a brace list
// is preferred, and otherwise the first is taken.
std::optional<DynTypedNode> use_parent(ASTContext& context, const DynTypedNode& node) {
    const auto parents = context.getParents(node);
    if (parents.empty()) return std::nullopt;
    if (parents.size() > 1)
        for (const DynTypedNode& parent : parents)
            if (parent.get<InitListExpr>() == nullptr && parent.get<DesignatedInitExpr>() == nullptr) return parent;
    return parents[0];
}

// An empty result means the function is not in the tables, which is also the answer for a null
// callee and for operators, whose names are not identifiers.
std::string_view known_roles(const FunctionDecl* function) {
    if (function == nullptr || !function->getIdentifier()) return {};
    std::string_view name = function->getName();
    if (function->isInStdNamespace()) {
        for (const Known& k : kKnownStd)
            if (k.name == name) return k.roles;
    }
    // __builtin_memcpy is looked up as memcpy; the prefix is ten characters long.
    if (name.substr(0, 10) == "__builtin_") name.remove_prefix(10);
    const DeclContext* scope = function->getDeclContext()->getRedeclContext();
    // Limits the C names to global scope, std and extern "C", so that a program's own copy
    // function named memcpy in a namespace or class is judged by its parameters instead. A std
    // function absent from the first table also arrives here, which is how memcpy declared in std
    // is found.
    if (scope->isTranslationUnit() || scope->isStdNamespace() || isa<LinkageSpecDecl>(function->getDeclContext()))
        for (const Known& k : kKnownC)
            if (k.name == name) return k.roles;
    return {};
}

// Tells x = ++n, where the new value is read, from ++n alone, where it is not. Wrappers, implicit
// casts, the right side of a comma and the arms of ?: pass the question on to the next parent; the
// rest answer it.
bool result_used(ASTContext& context, const Expr* expr) {
    DynTypedNode node = DynTypedNode::create(*expr);
    const Stmt* at = expr;
    for (int guard = 0; guard < 64; ++guard) {
        const auto parent = use_parent(context, node);
        if (!parent) return false;
        if (const auto* up = parent->get<Expr>()) {
            if (const auto* cast = dyn_cast<CastExpr>(up)) {
                // (void) throws the value away; any other written cast counts as a use, even when
                // nothing reads the cast's own result.
                if (cast->getCastKind() == CK_ToVoid) return false;
                if (isa<ExplicitCastExpr>(cast)) return true;
            }
            if (const auto* binary = dyn_cast<BinaryOperator>(up)) {
                if (binary->getOpcode() != BO_Comma) return true;
                // The left side of a comma is evaluated and dropped. The right side is the comma's
                // value, so its use depends on what is further up.
                if (binary->getLHS() == at) return false;
            } else if (const auto* conditional = dyn_cast<ConditionalOperator>(up)) {
                if (conditional->getCond() == at) return true;
            } else if (!isa<ParenExpr>(up) && !isa<FullExpr>(up) && !isa<MaterializeTemporaryExpr>(up) &&
                       !isa<CXXBindTemporaryExpr>(up) && !isa<ImplicitCastExpr>(up)) {
                return true;
            }
            node = *parent;
            at = up;
            continue;
        }
        if (const auto* statement = parent->get<Stmt>()) {
            // A condition or a result; a branch or a loop's body or step is a statement of its own.
            if (const auto* branch = dyn_cast<IfStmt>(statement)) return branch->getCond() == at;
            if (const auto* loop = dyn_cast<WhileStmt>(statement)) return loop->getCond() == at;
            if (const auto* loop = dyn_cast<DoStmt>(statement)) return loop->getCond() == at;
            if (const auto* loop = dyn_cast<ForStmt>(statement)) return loop->getCond() == at;
            if (const auto* choice = dyn_cast<SwitchStmt>(statement)) return choice->getCond() == at;
            if (const auto* loop = dyn_cast<CXXForRangeStmt>(statement)) return loop->getRangeInit() == at;
            // Of the remaining statements only a return uses the value. An expression standing
            // alone in a block has the block as its parent and gives false.
            return isa<ReturnStmt>(statement);
        }
        return true; // an initialiser
    }
    // Reached after 64 levels without a decision; the result then counts as used.
    return true;
}

// Judges the written expression and does not run constructors or read variables at run time. No
// initialiser at all counts as zero.
bool is_zero_value(ASTContext& context, const Expr* init) {
    if (init == nullptr) return true;
    init = init->IgnoreImplicit();
    if (const auto* cleanups = dyn_cast<ExprWithCleanups>(init)) init = cleanups->getSubExpr()->IgnoreImplicit();
    init = init->IgnoreParenImpCasts();
    // In a = b = 0 the right side is itself an assignment, whose value is that of its own right
    // side, so both a and b are seen as set to zero.
    if (const auto* chained = dyn_cast<BinaryOperator>(init); chained != nullptr && chained->getOpcode() == BO_Assign)
        return is_zero_value(context, chained->getRHS());
    if (isa<ImplicitValueInitExpr>(init)) return true;
    if (const auto* list = dyn_cast<InitListExpr>(init)) {
        // An empty list has no element to fail and is zero; {0, {1}} fails on the inner list.
        for (const Expr* element : list->inits())
            if (!is_zero_value(context, element)) return false;
        return true;
    }
    // Only the arguments are looked at, not the constructor's body: Vec3() and Vec3(0, 0, 0) both
    // count as zero.
    if (const auto* construct = dyn_cast<CXXConstructExpr>(init)) {
        for (const Expr* argument : construct->arguments())
            if (!is_zero_value(context, argument)) return false;
        return true;
    }
    // The evaluator below may not be given an expression that depends on a template parameter, so
    // such expressions leave here as not zero.
    if (init->isValueDependent() || init->isTypeDependent()) return false;
    // A pointer evaluates to an address value, neither an integer nor a float, so the test at the
    // end would miss a null pointer.
    if (init->getType()->isPointerType() || init->getType()->isNullPtrType())
        return init->isNullPointerConstant(context, Expr::NPC_ValueDependentIsNotNull) != Expr::NPCK_NotNull;
    Expr::EvalResult result;
    // An expression that is not a constant, such as a call or an ordinary variable, cannot be
    // evaluated here and counts as not zero. For floats -0.0 is zero too.
    if (!init->EvaluateAsRValue(result, context)) return false;
    const APValue& value = result.Val;
    if (value.isInt()) return value.getInt().isZero();
    if (value.isFloat()) return value.getFloat().isZero();
    return false;
}

namespace {

// The function (or lambda) a statement lies in.
const FunctionDecl* function_around(ASTContext& context, DynTypedNode node) {
    for (int guard = 0; guard < 256; ++guard) {
        const auto parents = context.getParents(node);
        if (parents.empty()) return nullptr;
        node = parents[0];
        // A return inside a lambda belongs to the lambda's call operator, so the climb stops here
        // and does not reach the function the lambda is written in.
        if (const auto* lambda = node.get<LambdaExpr>()) return lambda->getCallOperator();
        if (const auto* function = node.get<FunctionDecl>()) return function;
    }
    return nullptr;
}

// Arithmetic whose result still depends on the value in a way worth following. Compound
// assignments are not in these groups, so x += value ends the climb.
bool carries_value(const BinaryOperator* binary) {
    return binary->isAdditiveOp() || binary->isMultiplicativeOp() || binary->isBitwiseOp() || binary->isShiftOp();
}

} // namespace

// Follows a loaded value up to the first place that tests it or passes it on. In if (hp - 5 > 0)
// the subtraction carries the value and the comparison sets compared; int h = hp sets via to the
// name of h. Each of these returns at once, so at most one is set. An empty Fate means a read
// about which no more is known.
Fate value_fate(ASTContext& context, const Expr* value, const ParameterNamer& namer) {
    Fate fate;
    DynTypedNode node = DynTypedNode::create(*value);
    const Stmt* at = value;
    auto compared = [&fate] {
        fate.compared = true;
        return fate;
    };
    auto handed = [&fate](std::string via) {
        fate.via = std::move(via);
        return fate;
    };
    for (int guard = 0; guard < 64; ++guard) {
        const auto parent = use_parent(context, node);
        if (!parent) return fate;
        if (const auto* up = parent->get<Expr>()) {
            if (const auto* cast = dyn_cast<CastExpr>(up)) {
                switch (cast->getCastKind()) {
                // if (flags) on an integer holds a hidden conversion to bool, and that conversion
                // is the test. A value that is bool already has none and is caught at the if, loop
                // or logical operator instead.
                case CK_IntegralToBoolean:
                case CK_FloatingToBoolean:
                case CK_PointerToBoolean:
                case CK_MemberPointerToBoolean: return compared();
                case CK_ToVoid: return fate;
                default: break; // a conversion carries the value on
                }
            } else if (const auto* unary = dyn_cast<UnaryOperator>(up)) {
                if (unary->getOpcode() == UO_LNot) return compared();
                // Minus, plus and ~ give a value made from this one. The other operators, such as
                // a dereference of a loaded pointer, lead to something else, and the climb ends.
                if (unary->getOpcode() != UO_Minus && unary->getOpcode() != UO_Plus && unary->getOpcode() != UO_Not)
                    return fate;
            } else if (const auto* binary = dyn_cast<BinaryOperator>(up)) {
                if (binary->isComparisonOp() || binary->isLogicalOp()) return compared();
                if (binary->getOpcode() == BO_Comma) {
                    if (binary->getLHS() == at) return fate;
                } else if (binary->getOpcode() == BO_Assign) {
                    // Stored into a local variable: what is done with that variable's value.
                    if (binary->getRHS() != at) return fate;
                    // Only a plain local of this function is named, by value. A parameter, a
                    // global, a member or a reference as the target ends the climb as a simple
                    // read.
                    if (const auto* target = dyn_cast<DeclRefExpr>(binary->getLHS()->IgnoreParens()))
                        if (const auto* variable = dyn_cast<VarDecl>(target->getDecl()))
                            if (variable->isLocalVarDecl() && !variable->getType()->isReferenceType() &&
                                namer.value_local)
                                return handed(namer.value_local(variable));
                    return fate;
                } else if (!carries_value(binary)) {
                    return fate;
                }
            } else if (const auto* conditional = dyn_cast<ConditionalOperator>(up)) {
                // The condition is tested; a value in one of the arms becomes the value of the
                // whole and is followed on.
                if (conditional->getCond() == at) return compared();
            } else if (const auto* call = dyn_cast<CallExpr>(up)) {
                // An argument to a program function's value parameter: what that function does with it.
                const FunctionDecl* callee = call->getDirectCallee();
                // A call through a function pointer has no direct callee, so there is no parameter
                // to name.
                if (callee == nullptr || call->getCallee() == at || !namer.value_parameter) return fate;
                unsigned index = 0;
                while (index < call->getNumArgs() && call->getArg(index) != at) ++index;
                if (index == call->getNumArgs()) return fate;
                // For a member operator argument 0 is the object and is not among the parameters.
                // In a + hp with a member operator+, hp is argument 1 and parameter 0.
                if (isa<CXXOperatorCallExpr>(call) && isa<CXXMethodDecl>(callee)) {
                    if (index == 0) return fate;
                    --index;
                }
                // Variadic arguments lie past the last parameter and have none to follow.
                if (index >= callee->getNumParams() || callee->getParamDecl(index)->getType()->isReferenceType())
                    return fate;
                return handed(namer.value_parameter(callee, index));
            } else if (!isa<ParenExpr>(up) && !isa<FullExpr>(up) && !isa<MaterializeTemporaryExpr>(up) &&
                       !isa<CXXBindTemporaryExpr>(up)) {
                return fate;
            }
            node = *parent;
            at = up;
            continue;
        }
        if (const auto* statement = parent->get<Stmt>()) {
            if (const auto* branch = dyn_cast<IfStmt>(statement)) return branch->getCond() == at ? compared() : fate;
            if (const auto* loop = dyn_cast<WhileStmt>(statement)) return loop->getCond() == at ? compared() : fate;
            if (const auto* loop = dyn_cast<DoStmt>(statement)) return loop->getCond() == at ? compared() : fate;
            if (const auto* loop = dyn_cast<ForStmt>(statement)) return loop->getCond() == at ? compared() : fate;
            if (const auto* choice = dyn_cast<SwitchStmt>(statement))
                return choice->getCond() == at ? compared() : fate;
            // The value becomes the function's result, so the name stands for that result and the
            // caller can look at the call sites. If no function is found around the return, it
            // stays a simple read.
            if (isa<ReturnStmt>(statement) && namer.value_result)
                if (const FunctionDecl* function = function_around(context, *parent))
                    return handed(namer.value_result(function));
            return fate;
        }
        // A local variable's initialiser: what is done with that variable's value.
        if (const auto* variable = parent->get<VarDecl>())
            if (variable->isLocalVarDecl() && !variable->getType()->isReferenceType() && namer.value_local)
                return handed(namer.value_local(variable));
        return fate;
    }
    return fate;
}

namespace {

// Whether an integer made from an address is kept: it goes on (through casts and arithmetic) into
// a variable, an assignment, an argument, a result or a brace list, rather than only compared.
bool integer_kept(ASTContext& context, const Expr* expr) {
    // auto k = (uintptr_t)&x is kept, since the climb ends at a variable's initialiser.
    // (uintptr_t)&x % 16 == 0 is not: the remainder passes the number on and the comparison drops
    // it.
    DynTypedNode node = DynTypedNode::create(*expr);
    const Stmt* at = expr;
    for (int guard = 0; guard < 64; ++guard) {
        const auto parent = use_parent(context, node);
        if (!parent) return false;
        if (const auto* up = parent->get<Expr>()) {
            if (const auto* cast = dyn_cast<CastExpr>(up)) {
                if (cast->getCastKind() == CK_ToVoid) return false;
                if (cast->getCastKind() == CK_IntegralToBoolean) return false;
            } else if (const auto* binary = dyn_cast<BinaryOperator>(up)) {
                if (binary->isComparisonOp() || binary->isLogicalOp()) return false;
                if (binary->getOpcode() == BO_Comma && binary->getLHS() == at) return false;
                // Compound assignments count too: the right side is stored, or mixed into what is
                // stored.
                if (binary->isAssignmentOp()) return binary->getRHS() == at;
            } else if (const auto* conditional = dyn_cast<ConditionalOperator>(up)) {
                if (conditional->getCond() == at) return false;
            } else if (isa<CallExpr>(up) || isa<CXXConstructExpr>(up) || isa<InitListExpr>(up) || isa<CXXNewExpr>(up)) {
                return true;
            } else if (!isa<ParenExpr>(up) && !isa<FullExpr>(up) && !isa<MaterializeTemporaryExpr>(up) &&
                       !isa<UnaryOperator>(up)) {
                return false;
            }
            node = *parent;
            at = up;
            continue;
        }
        if (const auto* statement = parent->get<Stmt>()) return isa<ReturnStmt>(statement);
        return true; // a variable's or member's initialiser
    }
    return false;
}

// The walk's state: the expression reached, whether it is the object itself (an lvalue) or a
// pointer into it, and the type of what is handed out when it leaves as a pointer or reference.
class Walk {
public:
    // START must belong to CONTEXT, and NAMER is held by reference, so it must live as long as the
    // walk.
    Walk(ASTContext& context, const Expr* start, const ParameterNamer& namer)
        : context_(context), node_(DynTypedNode::create(*start)), at_(start), namer_(namer) {
        handed_ = start->getType();
    }
    // Starts from a pointer value: the walk follows the object it points to.
    void from_pointer() {
        // To be called before run(). handed_ becomes the type pointed to, because aggregate_like()
        // must judge the object and not the pointer.
        pointer_ = true;
        if (const PointerType* p = at_->getType()->getAs<PointerType>()) handed_ = p->getPointeeType();
    }

    std::optional<How> run();
    // Name of the place a pointer or reference was passed to; empty when it was not passed on or
    // the namer has no callback for it.
    std::string via_;
    // Name of the place the loaded value was passed to, taken from value_fate.
    std::string value_via_;

private:
    ASTContext& context_;
    DynTypedNode node_;
    const Expr* at_;
    bool pointer_ = false;
    bool pending_ = false; // a non-const member function that returned a part of it was called
    QualType handed_;      // the object's type when its address or a reference to it leaves
    const ParameterNamer& namer_;

    // Handed to a parameter: a program function's is followed to what it does there.
    How to_parameter(const FunctionDecl* function, unsigned index, QualType type) {
        const How how = leave_as(type);
        // The type decides first. A const pointer, a const reference or a copy cannot change the
        // object through that parameter, so only the outcomes listed in handed() ask for a name to
        // follow.
        if (handed(how) && namer_.parameter) via_ = namer_.parameter(function, index);
        return how;
    }
    static bool handed(How how) { return how == How::address || how == How::ref_bind || how == How::escape; }
    // Kept in a local pointer or reference, or bound to a reference at namespace scope: what is
    // done through that variable.
    How to_local(const VarDecl* variable, How how) {
        const bool local = variable->isLocalVarDecl() && !isa<DecompositionDecl>(variable);
        const bool alias = variable->isFileVarDecl() && variable->getType()->isReferenceType();
        // ALIAS covers a reference at namespace scope, which is one more name for the object. A
        // pointer at namespace scope gets no name here, and neither does a structured binding.
        if (handed(how) && (local || alias) && namer_.local) via_ = namer_.local(variable);
        return how;
    }

    // Stored in a pointer field: what is done through that field.
    How to_field(const FieldDecl* field, How how) {
        const Type* held = field->getType()->getBaseElementTypeUnsafe();
        // A record or array stored in a typed pointer field has come out of leave_as as escape and
        // returns here unchanged. What goes on is the address of a single value, or of anything
        // stored in a void* field.
        if (how != How::address || !pointer_ || !held->isPointerType() || !namer_.field) return how;
        // A single number kept in a slot of no type (void*) is a marker there: what is read back
        // through the slot is a record or a buffer, not it.
        if (held->getPointeeType()->isVoidType() && !aggregate_like()) return how;
        via_ = namer_.field(field);
        return how;
    }
    // Handed back as a function's result: what its callers do with it.
    How to_result(const FunctionDecl* function, How how) {
        // A part handed back by a non-const member function: that call reads and changes the
        // object too, whatever the callers do with the part.
        if (handed(how) && !pending_ && function != nullptr && namer_.result) via_ = namer_.result(function);
        return how;
    }

    void step(const Expr* to) {
        // node_ and at_ must move together: the cases in from_expr find out which operand or
        // argument they came from by comparing at_ with the parent's children.
        node_ = DynTypedNode::create(*to);
        at_ = to;
    }
    bool aggregate_like() const {
        const QualType t = handed_.getNonReferenceType();
        return t->isRecordType() || t->isArrayType();
    }
    How handed_out_write(QualType pointee) const {
        // A void* does not say how much of the object may be touched, so it is an address even for
        // a record. Otherwise a record or array is an escape, and a single value is an address for
        // int* and a ref_bind for int&.
        if (pointee->isVoidType()) return How::address;
        return aggregate_like() ? How::escape : (pointer_ ? How::address : How::ref_bind);
    }
    // A pointer or reference to it leaves as TYPE (the parameter, variable, member or result type).
    How leave_as(QualType type) const {
        // For a pointer only the constness of what TYPE points to matters: const int* gives
        // const_pointer. A conversion to bool just tests it, and any other type, such as a class
        // built from the pointer, counts as an address.
        if (pointer_) {
            if (const PointerType* p = type->getAs<PointerType>()) {
                const QualType pointee = p->getPointeeType();
                return pointee.isConstQualified() ? How::const_pointer : handed_out_write(pointee);
            }
            if (type->isBooleanType()) return How::load;
            return How::address;
        }
        if (const ReferenceType* r = type->getAs<ReferenceType>()) {
            const QualType referred = r->getPointeeType();
            return referred.isConstQualified() ? How::const_ref : handed_out_write(referred);
        }
        // Neither a pointer nor a reference, so the receiver gets a copy.
        return How::load;
    }
    std::optional<How> by_role(char role) {
        switch (role) {
        case 'w': return How::address;
        // Reported as if the parameter were const. The iterator type of std::find on an int array
        // is deduced as int*, which leave_as would take for a possible write.
        case 'r': return pointer_ ? How::const_pointer : How::const_ref;
        case 'b': return How::exchanged;
        default: return std::nullopt;
        }
    }
    std::optional<How> member_call(const CXXMethodDecl* method, const Expr* call);
    // The object a member is taken from (a const member function's object is made const first).
    bool object_of_member(const Expr* expr) {
        const auto parent = use_parent(context_, DynTypedNode::create(*expr));
        return parent && parent->get<MemberExpr>() != nullptr;
    }
    std::optional<How> argument(const Expr* call, const FunctionDecl* callee, const FunctionProtoType* proto,
                                unsigned index, bool object_argument);
    const FunctionDecl* function_of_return();
    std::optional<How> element(const InitListExpr* list, bool& done);
    std::optional<How> from_expr(const Expr* parent, bool& done);
    std::optional<How> from_decl(const Decl* parent);
};

std::optional<How> Walk::member_call(const CXXMethodDecl* method, const Expr* call) {
    // A static function called through an object does not touch it. No step is made here, and the
    // callers take that to mean that the walk is over.
    if (method->isStatic()) return std::nullopt;
    // Must come before the operator tests, so that a const operator counts as a read.
    if (method->isConst()) return How::const_call;
    const OverloadedOperatorKind op = method->getOverloadedOperator();
    if (op == OO_Equal) return How::assign;
    if (op == OO_PlusEqual || op == OO_MinusEqual || op == OO_StarEqual || op == OO_SlashEqual ||
        op == OO_PercentEqual || op == OO_AmpEqual || op == OO_PipeEqual || op == OO_CaretEqual ||
        op == OO_LessLessEqual || op == OO_GreaterGreaterEqual)
        return How::compound;
    if (op == OO_PlusPlus || op == OO_MinusMinus) return How::incdec;
    // A call that hands back a part of the object (a container's element, its data) is followed:
    // what happens to that part happens to the object.
    const QualType result = method->getReturnType();
    if (call != nullptr && (result->isReferenceType() || result->isPointerType())) {
        // For items.back() = 0 the walk goes on from the call's result, meets the assignment and
        // reports that. pending_ remembers the call, so that if nothing is done with the result,
        // run() still reports nonconst_call. Moving at_ to the call is also the sign by which
        // callers tell "follow on" from "no use", since both return nothing.
        pending_ = true;
        pointer_ = result->isPointerType();
        step(call);
        return std::nullopt;
    }
    return How::nonconst_call;
}

std::optional<How> Walk::argument(const Expr* call, const FunctionDecl* callee, const FunctionProtoType* proto,
                                  unsigned index, bool object_argument) {
    // The object of a member operator call is handled like the object of a named member call, so
    // v[i] and v.at(i) are followed alike.
    if (object_argument) {
        const auto* method = dyn_cast_or_null<CXXMethodDecl>(callee);
        if (method == nullptr) return How::load;
        return member_call(method, call);
    }
    const std::string_view roles = known_roles(callee);
    if (!roles.empty()) {
        // The predicate of find_if is argument 2, past its two letters, so it gets a dot and falls
        // to the parameter's type below.
        const char role = index < roles.size() ? roles[index] : '.';
        if (role == 'p' || role == 'l') {
            // begin(arr) gives a pointer into arr, move(x) gives x itself; in both cases the use
            // is whatever happens to the result.
            pointer_ = role == 'p';
            step(call);
            return std::nullopt;
        }
        if (role == 'w' || role == 'r' || role == 'b') return by_role(role);
        // Replaced, the old value handed back: read too when that result is used.
        if (role == 'x') return result_used(context_, call) ? How::exchanged : How::address;
    }
    if (callee != nullptr && index < callee->getNumParams())
        return to_parameter(callee, index, callee->getParamDecl(index)->getType());
    // A call through a function pointer has parameter types but no function, so the type decides
    // and there is no name to follow.
    if (proto != nullptr && index < proto->getNumParams()) return leave_as(proto->getParamType(index));
    // A variadic argument: scanf-like functions write through it, the rest read it.
    if (callee != nullptr && callee->getIdentifier() && callee->getName().contains("scanf")) return How::address;
    return pointer_ ? How::const_pointer : How::load;
}

// An element of a brace list: what it initialises (a pointer or reference member, an array
// element) decides. The walk arrives from the list's written form; the conversions the compiler
// adds to the element live in the list's semantic form, and are applied first.
std::optional<How> Walk::element(const InitListExpr* written, bool& done) {
    done = true;
    const InitListExpr* list = written;
    if (!list->isSemanticForm() && list->getSemanticForm() != nullptr) list = list->getSemanticForm();
    const Expr* target = at_;
    // The semantic list holds the bare initialiser, without the .member = around it, so that is
    // what must be searched for.
    if (const auto* designated = dyn_cast<DesignatedInitExpr>(at_)) target = designated->getInit();
    // The position in the semantic list tells which member or element is initialised. Each entry
    // is peeled of its added casts until it is the target or can be peeled no further.
    for (unsigned index = 0; index < list->getNumInits(); ++index) {
        const Expr* at = list->getInit(index);
        while (at != target) {
            if (const auto* cast = dyn_cast<ImplicitCastExpr>(at))
                at = cast->getSubExpr();
            else if (const auto* full = dyn_cast<FullExpr>(at))
                at = full->getSubExpr();
            else
                break;
        }
        if (at != target) continue;
        // Apply the added conversions from the innermost out.
        step(target);
        // Collected from the outside in and applied in reverse. For int* p[] = {arr} the chain
        // holds the decay of arr to a pointer; applying it sets pointer_, and arr then leaves as
        // an int*.
        std::vector<const Expr*> chain;
        for (const Expr* e = list->getInit(index); e != target;) {
            chain.push_back(e);
            if (const auto* implicit = dyn_cast<ImplicitCastExpr>(e))
                e = implicit->getSubExpr();
            else
                e = llvm::cast<FullExpr>(e)->getSubExpr();
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            bool decided = false;
            std::optional<How> how = from_expr(*it, decided);
            // A conversion such as a load settles the use by itself, and the member's type no
            // longer matters.
            if (decided) return how;
        }
        const QualType type = list->getType();
        if (const RecordType* record = type->getAs<RecordType>()) {
            if (record->getDecl()->isUnion()) {
                // A union's list initialises one member, which need not be its first.
                if (const FieldDecl* field = list->getInitializedFieldInUnion()) return leave_as(field->getType());
                return How::load;
            }
            unsigned field_index = 0;
            if (const auto* cxx = dyn_cast<CXXRecordDecl>(record->getDecl())) {
                // An aggregate's bases take the first places in the list. With one base,
                // field_index starts at 1, so list index 1 is matched to the first field.
                if (index < cxx->getNumBases()) return How::load;
                field_index = cxx->getNumBases();
            }
            for (const FieldDecl* field : record->getDecl()->fields()) {
                // An unnamed bit-field takes no initialiser, so counting it would shift every
                // later field by one.
                if (field->isUnnamedBitfield()) continue;
                if (field_index++ == index) return to_field(field, leave_as(field->getType()));
            }
        }
        if (const auto* array = context_.getAsArrayType(type)) return leave_as(array->getElementType());
        return How::load;
    }
    // The element was not found in the semantic form; the answer rests on pointer_ alone.
    return pointer_ ? How::address : How::load;
}

const FunctionDecl* Walk::function_of_return() { return function_around(context_, node_); }

// One step up from the expression reached to its parent expression; `done` once decided.
std::optional<How> Walk::from_expr(const Expr* parent, bool& done) {
    done = false;
    if (isa<ParenExpr>(parent) || isa<FullExpr>(parent) || isa<CXXBindTemporaryExpr>(parent) ||
        isa<SubstNonTypeTemplateParmExpr>(parent) || isa<MaterializeTemporaryExpr>(parent)) {
        step(parent);
        return std::nullopt;
    }
    // From here on a case is final unless it steps and sets done back to false. Nothing returned
    // with done set means that the object is not used at all.
    done = true;
    if (const auto* cast = dyn_cast<ImplicitCastExpr>(parent)) {
        switch (cast->getCastKind()) {
        case CK_LValueToRValue: {
            if (pointer_) return How::load;
            // Started at the cast, which is the loaded value. This is what separates if (hp > 3),
            // a compare, from a read that is merely copied.
            const Fate fate = value_fate(context_, cast, namer_);
            value_via_ = fate.via;
            return fate.compared ? How::compare : How::load;
        }
        case CK_ArrayToPointerDecay:
            if (pointer_) return std::nullopt;
            // Taken before the step, while at_ is still the array: its array type makes a later
            // hand-over an escape of the whole and not the address of one element.
            handed_ = at_->getType();
            pointer_ = true;
            done = false;
            step(parent);
            return std::nullopt;
        case CK_NoOp:
        case CK_BitCast:
        case CK_DerivedToBase:
        case CK_UncheckedDerivedToBase:
        case CK_BaseToDerived:
        case CK_LValueBitCast:
            if (pointer_) {
                // Nothing is written through a pointer to const, so the walk need not go on.
                if (const PointerType* p = cast->getType()->getAs<PointerType>())
                    if (p->getPointeeType().isConstQualified()) return How::const_pointer;
            } else if (cast->getType().isConstQualified() && !object_of_member(cast)) {
                // Calling a const member function first makes its object const. Stopping there
                // would report const_ref; stepping on lets member_call report const_call.
                return How::const_ref;
            }
            done = false;
            step(parent);
            return std::nullopt;
        case CK_PointerToBoolean:
        // Testing an address or turning it into a number reads nothing from the object.
        case CK_PointerToIntegral: return pointer_ ? std::nullopt : std::optional<How>(How::load);
        case CK_ToVoid: return std::nullopt;
        default: return How::load;
        }
    }
    if (const auto* cast = dyn_cast<ExplicitCastExpr>(parent)) {
        if (cast->getCastKind() == CK_ToVoid) return std::nullopt;
        const QualType to = cast->getTypeAsWritten();
        if (pointer_) {
            if (const PointerType* p = to->getAs<PointerType>()) {
                if (p->getPointeeType().isConstQualified()) return How::const_pointer;
                // A cast to another non-const pointer still points at the same bytes, so
                // *(char*)&x = 1 is followed to the assignment.
                done = false;
                step(parent);
                return std::nullopt;
            }
            // An address kept as a number may be read and written through later.
            if (!to->isIntegralType(context_)) return std::nullopt;
            return integer_kept(context_, cast) ? How::kept_address : How::address;
        }
        if (const ReferenceType* r = to->getAs<ReferenceType>()) {
            // The same rule as for pointers: a cast to a const reference settles it, while one to
            // a plain reference is still the object and is followed.
            if (r->getPointeeType().isConstQualified()) return How::const_ref;
            done = false;
            step(parent);
            return std::nullopt;
        }
        return How::load;
    }
    if (const auto* unary = dyn_cast<UnaryOperator>(parent)) {
        switch (unary->getOpcode()) {
        case UO_AddrOf:
            if (pointer_) return std::nullopt;
            // Narrows handed_ to the part whose address is taken: for &player.hp it becomes the
            // type of hp, so passing it to an int* is an address and not an escape of player.
            handed_ = at_->getType();
            pointer_ = true;
            done = false;
            step(parent);
            return std::nullopt;
        case UO_Deref:
            if (!pointer_) return How::load;
            // Undoes an earlier & or decay, so *&hp = 3 is an assignment to hp.
            pointer_ = false;
            done = false;
            step(parent);
            return std::nullopt;
        case UO_PreInc:
        case UO_PreDec:
        case UO_PostInc:
        case UO_PostDec:
            // The pointer is moved; the object it pointed to is not written.
            if (pointer_) return How::load;
            return result_used(context_, unary) ? How::incdec_read : How::incdec;
        case UO_Extension:
        case UO_Real:
        case UO_Imag:
            done = false;
            step(parent);
            return std::nullopt;
        default: return pointer_ ? std::nullopt : std::optional<How>(How::load);
        }
    }
    if (const auto* binary = dyn_cast<BinaryOperator>(parent)) {
        const bool left = binary->getLHS() == at_;
        if (binary->getOpcode() == BO_Comma) {
            // The left side of a comma is dropped, so the object is only named and not used.
            if (left) return std::nullopt;
            done = false;
            step(parent);
            return std::nullopt;
        }
        if (pointer_) {
            if (binary->isAssignmentOp()) {
                // The pointer itself is given a new value, which leaves the object it pointed to
                // untouched.
                if (left) return std::nullopt;
                const How how = leave_as(binary->getType());
                // What the pointer is stored in decides which name is followed: a variable by
                // to_local, a member by to_field, and for other targets only the type counts.
                const Expr* target = binary->getLHS()->IgnoreParens();
                if (const auto* variable_ref = dyn_cast<DeclRefExpr>(target))
                    if (const auto* variable = dyn_cast<VarDecl>(variable_ref->getDecl()))
                        return to_local(variable, how);
                // A pointer field, or an element of an array of pointers held in a field.
                while (const auto* element = dyn_cast<ArraySubscriptExpr>(target))
                    target = element->getBase()->IgnoreParenImpCasts();
                // For table.slots[i] = &hp the subscripts have been taken off, so the name is that
                // of slots, whatever the index.
                if (const auto* member = dyn_cast<MemberExpr>(target))
                    if (const auto* field = dyn_cast<FieldDecl>(member->getMemberDecl())) return to_field(field, how);
                return how;
            }
            // p + 1 still points into the object. The difference of two pointers is an integer and
            // falls to the return below.
            if ((binary->getOpcode() == BO_Add || binary->getOpcode() == BO_Sub) &&
                binary->getType()->isPointerType()) {
                done = false;
                step(parent);
                return std::nullopt;
            }
            return std::nullopt; // an address compared or subtracted
        }
        if (binary->isCompoundAssignmentOp()) {
            if (!left) return How::load;
            // x += 2 alone is a compound; y = (x += 2) reads the new value too and is a
            // compound_read.
            return result_used(context_, binary) ? How::compound_read : How::compound;
        }
        if (binary->isAssignmentOp()) {
            if (!left) return How::load;
            // The right side is looked at only here, so that clearing an object can be told from
            // giving it a value.
            return is_zero_value(context_, binary->getRHS()) ? How::zero_assign : How::assign;
        }
        // In object.*member the result is a part of the object, so what happens to that part is
        // followed.
        if (binary->getOpcode() == BO_PtrMemD && left) {
            done = false;
            step(parent);
            return std::nullopt;
        }
        return How::load;
    }
    if (const auto* conditional = dyn_cast<ConditionalOperator>(parent)) {
        if (conditional->getCond() == at_) return How::load;
        done = false;
        step(parent);
        return std::nullopt;
    }
    if (const auto* subscript = dyn_cast<ArraySubscriptExpr>(parent)) {
        // p[i] is again an object. A reference that serves as the index, or an array that has not
        // decayed, is a read.
        if (pointer_ && subscript->getBase() == at_) {
            pointer_ = false;
            done = false;
            step(parent);
            return std::nullopt;
        }
        return How::load;
    }
    if (const auto* member = dyn_cast<MemberExpr>(parent)) {
        if (member->getBase() != at_) return How::load;
        // An arrow needs a pointer and a dot needs the object. When they disagree, the member is
        // not reached in the object being followed.
        if (member->isArrow() != pointer_) return How::load;
        const ValueDecl* decl = member->getMemberDecl();
        if (isa<FieldDecl>(decl) || isa<IndirectFieldDecl>(decl)) {
            // A use of a member counts as a use of the whole object, and p->x is an object again
            // although p was a pointer.
            pointer_ = false;
            done = false;
            step(parent);
            return std::nullopt;
        }
        if (const auto* method = dyn_cast<CXXMethodDecl>(decl)) {
            const auto up = use_parent(context_, DynTypedNode::create(*parent));
            // Null when the member function is only named and not called, for instance in an
            // unresolved expression; member_call then has no result to follow.
            const Expr* call = up ? up->get<CXXMemberCallExpr>() : nullptr;
            pointer_ = false;
            std::optional<How> how = member_call(method, call);
            // Goes on only if member_call stepped to the call. A static function returns nothing
            // as well, but at_ is unchanged and the use ends here.
            if (!how && call != nullptr && at_ == call) done = false;
            return how;
        }
        return std::nullopt;
    }
    if (const auto* call = dyn_cast<CallExpr>(parent)) {
        // The reference is what is being called, such as a stored function pointer, so it is read.
        if (call->getCallee() == at_) return How::load;
        const FunctionDecl* callee = call->getDirectCallee();
        const FunctionProtoType* proto = nullptr;
        QualType callee_type = call->getCallee()->getType();
        // A named function has decayed to a pointer by now, so one pointer level is taken off
        // before the prototype is asked for.
        if (const PointerType* p = callee_type->getAs<PointerType>()) callee_type = p->getPointeeType();
        proto = callee_type->getAs<FunctionProtoType>();
        unsigned index = 0;
        for (; index < call->getNumArgs(); ++index)
            if (call->getArg(index) == at_) break;
        if (index == call->getNumArgs()) return How::load;
        bool object_argument = false;
        if (isa<CXXOperatorCallExpr>(call) && isa_and_nonnull<CXXMethodDecl>(callee)) {
            if (index == 0)
                object_argument = true;
            else
                --index;
        }
        // INDEX counts parameters by now: for a member operator the object has been set apart and
        // the other arguments moved down by one.
        std::optional<How> how = argument(call, callee, proto, index, object_argument);
        if (!how && at_ == call) done = false; // followed on through the call's result
        return how;
    }
    if (const auto* construct = dyn_cast<CXXConstructExpr>(parent)) {
        const CXXConstructorDecl* constructor = construct->getConstructor();
        for (unsigned index = 0; index < construct->getNumArgs(); ++index)
            if (construct->getArg(index) == at_) {
                // Constructors are named and followed like functions, so a reference kept by a
                // constructor can be traced.
                if (index < constructor->getNumParams())
                    return to_parameter(constructor, index, constructor->getParamDecl(index)->getType());
                return How::load;
            }
        return How::load;
    }
    if (const auto* fresh = dyn_cast<CXXNewExpr>(parent)) {
        // new (buffer) T builds an object in BUFFER, which is a write through its address.
        for (const Expr* placement : fresh->placement_arguments())
            if (placement == at_) return How::address;
        return How::load;
    }
    if (isa<DesignatedInitExpr>(parent)) {
        done = false;
        step(parent);
        return std::nullopt;
    }
    if (const auto* list = dyn_cast<InitListExpr>(parent)) return element(list, done);
    // The operands of sizeof, typeid and noexcept are treated as naming the object without using
    // it.
    if (isa<UnaryExprOrTypeTraitExpr>(parent) || isa<CXXTypeidExpr>(parent) || isa<CXXNoexceptExpr>(parent) ||
        isa<DeclRefExpr>(parent))
        return std::nullopt;
    // In a template that is not instantiated the types are not settled, so no use is reported from
    // these nodes.
    if (isa<CXXDependentScopeMemberExpr>(parent) || isa<UnresolvedMemberExpr>(parent) || isa<ParenListExpr>(parent) ||
        isa<CXXUnresolvedConstructExpr>(parent))
        return std::nullopt;
    // A captured object can be used whenever the lambda runs, so the capture is treated as a
    // hand-over and not as a read.
    if (isa<LambdaExpr>(parent)) return pointer_ ? How::address : How::ref_bind;
    return pointer_ ? std::nullopt : std::optional<How>(How::load);
}

std::optional<How> Walk::from_decl(const Decl* parent) {
    if (const auto* variable = dyn_cast<VarDecl>(parent)) {
        if (variable->getInit() == nullptr) return std::nullopt;
        // The range of a range-based for: what the loop variable may do to each element.
        const auto parents = context_.getParents(*variable);
        if (!parents.empty())
            if (const auto* statement = parents[0].get<DeclStmt>()) {
                const auto up = context_.getParents(*statement);
                if (!up.empty())
                    if (const auto* loop = up[0].get<CXXForRangeStmt>())
                        if (loop->getRangeStmt() == statement) {
                            // The range is held in a hidden variable, and its own type says
                            // nothing about writes. For (int& v : arr) can change arr and is
                            // followed through v; with int v or const int& v the elements are only
                            // read.
                            const VarDecl* each = loop->getLoopVariable();
                            if (const ReferenceType* r = each->getType()->getAs<ReferenceType>())
                                if (!r->getPointeeType().isConstQualified())
                                    return to_local(each, handed_out_write(r->getPointeeType()));
                            return How::const_ref;
                        }
            }
        // For int& r = hp the type gives ref_bind and to_local adds the name of r, so that later
        // writes through r can be laid to hp.
        return to_local(variable, leave_as(variable->getType()));
    }
    if (const auto* field = dyn_cast<FieldDecl>(parent)) return leave_as(field->getType());
    // A constructor's member initialiser: the member's type decides.
    if (const auto* constructor = dyn_cast<CXXConstructorDecl>(parent)) {
        for (const CXXCtorInitializer* init : constructor->inits())
            if (init->getInit() == at_) {
                // A base or a delegated constructor has no member; its initialiser is taken as a
                // read.
                if (const FieldDecl* member = init->getAnyMember()) return leave_as(member->getType());
                return How::load;
            }
    }
    return std::nullopt;
}

std::optional<How> Walk::run() {
    // One parent per turn. from_expr moves node_ when it does not decide, and other kinds of
    // parent end the walk, so the limit of 256 only bounds very deep expressions.
    for (int guard = 0; guard < 256; ++guard) {
        const auto up = use_parent(context_, node_);
        if (!up) return pending_ ? std::optional<How>(How::nonconst_call) : std::nullopt;
        const DynTypedNode& parent = *up;
        if (const auto* expr = parent.get<Expr>()) {
            bool done = false;
            std::optional<How> how = from_expr(expr, done);
            if (done) return how;
            continue;
        }
        if (parent.get<ReturnStmt>() != nullptr) {
            const FunctionDecl* function = function_of_return();
            if (function == nullptr) return pointer_ ? How::address : How::load;
            // The declared result type decides: returning hp as int& is a ref_bind that is
            // followed to the callers, as const int& it is a const_ref.
            return to_result(function, leave_as(function->getReturnType()));
        }
        if (parent.get<Stmt>() != nullptr)
            return pending_ ? std::optional<How>(How::nonconst_call) : std::nullopt; // a discarded value
        if (const auto* decl = parent.get<Decl>()) return from_decl(decl);
        if (const auto* initializer = parent.get<CXXCtorInitializer>()) {
            if (const FieldDecl* member = initializer->getAnyMember()) return leave_as(member->getType());
            return How::load;
        }
        return std::nullopt; // inside a type (decltype) or a template argument
    }
    return std::nullopt;
}

} // namespace

// REFERENCE is the expression that names the object. No result means that the object is named but
// neither read, written nor handed on, as in &x == p.
std::optional<Classified> classify_use(ASTContext& context, const Expr* reference, const ParameterNamer& namer) {
    Walk walk(context, reference, namer);
    const std::optional<How> how = walk.run();
    if (!how) return std::nullopt;
    return Classified{*how, walk.via_, walk.value_via_};
}

// POINTER must be the pointer's value, not the variable that holds it. From the loaded value of p
// in *p = 0 the walk passes the dereference and reports zero_assign; from the variable p itself it
// would stop at the load, because pointer_ is already set, and report load.
std::optional<Classified> classify_pointee(ASTContext& context, const Expr* pointer, const ParameterNamer& namer) {
    Walk walk(context, pointer, namer);
    walk.from_pointer();
    const std::optional<How> how = walk.run();
    if (!how) return std::nullopt;
    return Classified{*how, walk.via_, walk.value_via_};
}

} // namespace orv::census
