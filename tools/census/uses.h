// How one reference to a field or variable uses it: the reference is followed up through the
// sub-object accesses that contain it (a.b.c, a.arr[i], *arr, the reference-returning member
// calls of a container) to the expression that decides: a load, an assignment, an address handed
// out, a reference bound, a member function called, ...
#pragma once

#include "census/facts.h"

#include <clang/AST/ASTContext.h>
#include <clang/AST/Expr.h>
#include <clang/AST/ParentMapContext.h>

#include <functional>
#include <optional>
#include <string>

namespace orv::census {

// The node of a program function's parameter ("p:..."), empty for a function outside the tree; of
// a local pointer or reference variable ("l:..."); of a pointer field ("f:..."), empty for one
// outside the tree; and of a function's result ("q:..."), empty for one outside the tree.
struct ParameterNamer {
    std::function<std::string(const clang::FunctionDecl*, unsigned)> parameter;
    std::function<std::string(const clang::VarDecl*)> local;
    std::function<std::string(const clang::FieldDecl*)> field;
    std::function<std::string(const clang::FunctionDecl*)> result;
    // The node of the value a program function's parameter, a local variable or a program
    // function's result holds ("n:..."), empty outside the tree.
    std::function<std::string(const clang::FunctionDecl*, unsigned)> value_parameter;
    std::function<std::string(const clang::VarDecl*)> value_local;
    std::function<std::string(const clang::FunctionDecl*)> value_result;
};

struct Classified {
    How how;
    std::string via;       // the program parameter or local variable its address or reference went to
    std::string value_via; // a loaded value: the local, value parameter or result it went on to
};

// Where a loaded value goes, followed through conversions, arithmetic and a conditional's
// branches: compared (a comparison's operand, a condition, a truth test), or handed on into a
// local variable, a program function's value parameter or the function's result (its node).
struct Fate {
    bool compared = false;
    std::string via;
};
Fate value_fate(clang::ASTContext& context, const clang::Expr* value, const ParameterNamer& namer);

// Whether an expression gives the zero value (0, false, null, an empty brace list); through a
// chained assignment (`a = b = 0`), the value stored.
bool is_zero_value(clang::ASTContext& context, const clang::Expr* value);

// The parent an expression's use goes on to. An element of a brace list has two: the list (from
// the list as written) and the conversion the compiler adds to it in the list's semantic form;
// the conversion is taken. Empty when there is none.
std::optional<clang::DynTypedNode> use_parent(clang::ASTContext& context, const clang::DynTypedNode& node);

// Null: neither read nor written (an address compared, a discarded value, a dependent use).
std::optional<Classified> classify_use(clang::ASTContext& context, const clang::Expr* reference,
                                       const ParameterNamer& namer);
// What is done to the object a loaded pointer value points to.
std::optional<Classified> classify_pointee(clang::ASTContext& context, const clang::Expr* pointer,
                                           const ParameterNamer& namer);

// What a call does through its arguments when its own parameter types do not say it (C library
// byte functions and deduced standard algorithms): 'w' writes through the argument, 'r' reads
// through it, 'p' passes it on as the call's result pointer, 'l' as the call's result reference,
// 'b' reads and writes it (swapped), 'x' replaces it and hands the old value back, '.' anything
// else. Empty for other functions.
std::string_view known_roles(const clang::FunctionDecl* function);

// Whether the value of an expression goes on to something: not discarded as a statement of its
// own, a for loop's step, the left of a comma or a cast to void.
bool result_used(clang::ASTContext& context, const clang::Expr* expr);

} // namespace orv::census
