/*
 * Turns pointer and reference expressions into the names of the nodes they may come from.
 * object_sources answers where an lvalue lies and value_sources where a pointer value comes from;
 * the two call each other, changing over at an address-of, array decay, dereference, subscript or
 * arrow, until a variable, field or function result names a node. Asking has effects: storage_node
 * notes record types in the unit's facts, and object_sources can add a flow edge for a field it
 * passes. A load stops at the node that holds the pointer, so longer paths show up when the edges
 * are followed over all the facts.
 */
#include "census/flows.h"

#include "census/uses.h"

#include <clang/AST/DeclCXX.h>
#include <clang/AST/ExprCXX.h>

namespace orv::census {

using namespace clang;

bool Flows::in_tree(const Decl* decl) { return !unit_.file_at(decl->getLocation()).empty(); }

std::string Flows::function_key(const FunctionDecl* function) {
    return unit_.function_name(function) + "/" + std::to_string(function->getNumParams());
}

// The report cuts the function key out between "p:" and the last '#' to look it up among the
// defined functions, so the shape must stay: "p:draw/2#0" gives "draw/2".
std::string Flows::parameter_node(const FunctionDecl* function, unsigned index) {
    return "p:" + function_key(function) + "#" + std::to_string(index);
}

// Built from the name without the parameter count, so overloads that the unit names alike share
// one result node.
std::string Flows::result_node(const FunctionDecl* function) { return "r:" + unit_.function_name(function); }

// A parameter is named by its position, not its own name, so declarations that spell it
// differently still meet in one node, the one that parameter_node gives for the same index.
std::string Flows::held_node(const ValueDecl* decl) {
    if (const auto* parameter = dyn_cast<ParmVarDecl>(decl))
        if (const auto* function = dyn_cast<FunctionDecl>(parameter->getDeclContext()))
            return parameter_node(function, parameter->getFunctionScopeIndex());
    return "v:" + unit_.node_name(decl);
}

std::string Flows::storage_node(const ValueDecl* decl) {
    std::string node = "o:" + unit_.node_name(decl);
    if (const RecordDecl* record = Unit::held_record(decl->getType())) {
        // The first request for a node fills in its record and place; later ones find the entry
        // and leave it alone. The shape is noted at the same time because a credit on this record
        // later needs its field list.
        auto [it, added] = unit_.out.storage_records.try_emplace(node);
        if (added) {
            it->second.first = unit_.record_name(record);
            if (auto place = unit_.place_at(decl->getLocation())) it->second.second = *place;
            unit_.note_shape(record);
        }
    }
    return node;
}

// Adds to what the target already has, so several assignments to one pointer pile up their
// sources. A source equal to the target is dropped: p = p + 1 would yield an edge from p to
// itself, which says nothing.
void Flows::flow(const std::string& target, const std::set<std::string>& sources) {
    if (sources.empty()) return;
    auto& into = unit_.out.flows[target];
    for (const std::string& source : sources)
        if (source != target) into.insert(source);
}

// A reference takes the place of the object itself, a pointer copies an address, and a value of
// another type carries no flow.
std::set<std::string> Flows::sources_for(QualType type, const Expr* expr) {
    if (type->isReferenceType()) return object_sources(expr);
    if (type->isPointerType()) return value_sources(expr);
    return {};
}

std::set<std::string> Flows::held_nodes(const Expr* expr) {
    expr = expr->IgnoreParens();
    if (const auto* cast = dyn_cast<ImplicitCastExpr>(expr)) {
        if (cast->getCastKind() == CK_NoOp || cast->getCastKind() == CK_ArrayToPointerDecay)
            return held_nodes(cast->getSubExpr());
        // A load ends the search too: for an element reached through a pointer to pointers, the
        // array behind it is not known here, so no node is named.
        return {};
    }
    if (const auto* ref = dyn_cast<DeclRefExpr>(expr))
        if (isa<VarDecl>(ref->getDecl())) return {held_node(ref->getDecl())};
    if (const auto* member = dyn_cast<MemberExpr>(expr))
        if (isa<FieldDecl>(member->getMemberDecl())) return {held_node(member->getMemberDecl())};
    // An element of an array of pointers holds what the array holds.
    if (const auto* subscript = dyn_cast<ArraySubscriptExpr>(expr)) return held_nodes(subscript->getBase());
    return {};
}

std::set<std::string> Flows::object_sources(const Expr* expr) {
    expr = expr->IgnoreParens();
    if (const auto* cast = dyn_cast<CastExpr>(expr)) {
        switch (cast->getCastKind()) {
        case CK_NoOp:
        case CK_DerivedToBase:
        case CK_UncheckedDerivedToBase:
        case CK_BaseToDerived:
        case CK_LValueBitCast: return object_sources(cast->getSubExpr());
        default: return {};
        }
    }
    if (const auto* ref = dyn_cast<DeclRefExpr>(expr)) {
        const auto* variable = dyn_cast<VarDecl>(ref->getDecl());
        if (variable == nullptr) return {};
        // A reference has no storage node of its own here; the node it holds leads on to whatever
        // it was bound to.
        if (variable->getType()->isReferenceType()) return {held_node(variable)};
        return {storage_node(variable)};
    }
    if (const auto* member = dyn_cast<MemberExpr>(expr)) {
        const auto* field = dyn_cast<FieldDecl>(member->getMemberDecl());
        if (field == nullptr) return {};
        const std::set<std::string> base =
            member->isArrow() ? value_sources(member->getBase()) : object_sources(member->getBase());
        if (field->getType()->isReferenceType()) return {held_node(field)};
        const std::string node = storage_node(field);
        // The field lies inside its base, so the base flows into it. For a.b.c this leaves the
        // edges a to b and b to c and returns the node of c alone. A field has one node for all
        // objects of its record.
        flow(node, base);
        return {node};
    }
    // The base is a pointer by now. A real array arrives as a decay cast, which value_sources
    // turns back into the array's own storage.
    if (const auto* subscript = dyn_cast<ArraySubscriptExpr>(expr)) return value_sources(subscript->getBase());
    if (const auto* unary = dyn_cast<UnaryOperator>(expr)) {
        if (unary->getOpcode() == UO_Deref) return value_sources(unary->getSubExpr());
        return {};
    }
    if (const auto* conditional = dyn_cast<ConditionalOperator>(expr)) {
        std::set<std::string> both = object_sources(conditional->getTrueExpr());
        both.merge(object_sources(conditional->getFalseExpr()));
        return both;
    }
    if (const auto* binary = dyn_cast<BinaryOperator>(expr)) {
        if (binary->getOpcode() == BO_Comma) return object_sources(binary->getRHS());
        if (binary->isAssignmentOp()) return object_sources(binary->getLHS());
        return {};
    }
    if (const auto* call = dyn_cast<CallExpr>(expr)) return value_sources(call);
    return {};
}

std::set<std::string> Flows::value_sources(const Expr* expr) {
    expr = expr->IgnoreParens();
    if (const auto* cast = dyn_cast<CastExpr>(expr)) {
        switch (cast->getCastKind()) {
        case CK_ArrayToPointerDecay: return object_sources(cast->getSubExpr());
        // Loading a pointer yields the node that holds it, not what was stored there; the edges
        // into that node tell the rest.
        case CK_LValueToRValue: return held_nodes(cast->getSubExpr());
        case CK_NoOp:
        case CK_BitCast:
        case CK_DerivedToBase:
        case CK_UncheckedDerivedToBase:
        case CK_BaseToDerived:
        case CK_LValueBitCast:
        case CK_ReinterpretMemberPointer:
        case CK_IntegralToPointer:
        case CK_PointerToIntegral:
            // A cast applied to an lvalue that is not a pointer, such as a record viewed as
            // another type, is about the object's place and not about a loaded value.
            if (cast->getSubExpr()->isGLValue() && !cast->getSubExpr()->getType()->isPointerType())
                return object_sources(cast->getSubExpr());
            return value_sources(cast->getSubExpr());
        default: return {};
        }
    }
    if (const auto* unary = dyn_cast<UnaryOperator>(expr)) {
        if (unary->getOpcode() == UO_AddrOf) return object_sources(unary->getSubExpr());
        return {};
    }
    if (const auto* binary = dyn_cast<BinaryOperator>(expr)) {
        if (binary->getOpcode() == BO_Comma) return value_sources(binary->getRHS());
        if (binary->isAssignmentOp()) return value_sources(binary->getRHS());
        if (binary->getOpcode() == BO_Add || binary->getOpcode() == BO_Sub) {
            // Moving a pointer keeps it in the same object, so p + 4 has the sources of p,
            // whichever side of the plus the pointer stands on.
            if (binary->getLHS()->getType()->isPointerType()) return value_sources(binary->getLHS());
            if (binary->getRHS()->getType()->isPointerType()) return value_sources(binary->getRHS());
        }
        return {};
    }
    if (const auto* conditional = dyn_cast<ConditionalOperator>(expr)) {
        std::set<std::string> both = value_sources(conditional->getTrueExpr());
        both.merge(value_sources(conditional->getFalseExpr()));
        return both;
    }
    if (const auto* call = dyn_cast<CallExpr>(expr)) {
        const FunctionDecl* callee = call->getDirectCallee();
        if (callee == nullptr) return {};
        // The body is not entered: one result node stands for the function wherever it is called
        // from.
        if (in_tree(callee)) return {result_node(callee)};
        // A library call that hands back a part of its object or argument (a container's data or
        // element, std::begin) lies where that object lies.
        if (const auto* member = dyn_cast<CXXMemberCallExpr>(call)) {
            const QualType result = callee->getReturnType();
            if (result->isPointerType() || result->isReferenceType())
                return object_sources(member->getImplicitObjectArgument());
            return {};
        }
        if (isa<CXXOperatorCallExpr>(call) && isa<CXXMethodDecl>(callee) && call->getNumArgs() > 0)
            return object_sources(call->getArg(0));
        // The first role letter decides how the first argument is taken: as an object that the
        // result lies in ('p') or as a pointer value that it continues ('l').
        const std::string_view roles = known_roles(callee);
        if (!roles.empty() && (roles[0] == 'p' || roles[0] == 'l') && call->getNumArgs() > 0)
            return roles[0] == 'p' ? object_sources(call->getArg(0)) : value_sources(call->getArg(0));
        return {};
    }
    // A reference bound straight to an lvalue.
    if (expr->isGLValue()) return object_sources(expr);
    return {};
}

} // namespace orv::census
