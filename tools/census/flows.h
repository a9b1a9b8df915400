// The program's pointer flows, context-free: where the value of a pointer or reference expression
// can come from, as nodes of Facts::flows. Used to find the records the program lays over the save
// area that the save layer loads whole.
#pragma once

#include "census/unit.h"

#include <clang/AST/Expr.h>

#include <set>
#include <string>

namespace orv::census {

class Flows {
public:
    explicit Flows(Unit& unit) : unit_(unit) {}

    // The nodes whose storage an lvalue expression lies in.
    std::set<std::string> object_sources(const clang::Expr* expr);
    // The nodes a pointer value (or the object a reference binds to) comes from.
    std::set<std::string> value_sources(const clang::Expr* expr);
    // The nodes of the pointer or reference an lvalue holds.
    std::set<std::string> held_nodes(const clang::Expr* expr);

    // A function's name with its parameter count (overloads apart).
    std::string function_key(const clang::FunctionDecl* function);
    std::string parameter_node(const clang::FunctionDecl* function, unsigned index);
    std::string result_node(const clang::FunctionDecl* function);
    std::string held_node(const clang::ValueDecl* decl);
    std::string storage_node(const clang::ValueDecl* decl);
    // The sources of an expression that initialises or is assigned to something of TYPE.
    std::set<std::string> sources_for(clang::QualType type, const clang::Expr* expr);
    void flow(const std::string& target, const std::set<std::string>& sources);

private:
    Unit& unit_;
    bool in_tree(const clang::Decl* decl);
};

} // namespace orv::census
