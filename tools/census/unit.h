// One translation unit's view of the tree: the place and side of a source location, the census
// name of a record, field, variable or method, and whether a field or variable is tracked.
#pragma once

#include "census/facts.h"

#include <clang/AST/ASTContext.h>
#include <clang/AST/Decl.h>
#include <clang/AST/DeclCXX.h>

#include <optional>
#include <string>
#include <unordered_map>

namespace orv::census {

class Unit {
public:
    Unit(clang::ASTContext& context, std::string root, Facts& out);

    clang::ASTContext& context;
    clang::SourceManager& sources;
    Facts& out;

    // The file (relative to the root) that holds a location, macro uses at their expansion;
    // empty outside the root.
    const std::string& file_at(clang::SourceLocation location);
    std::optional<Place> place_at(clang::SourceLocation location);
    std::optional<Side> side_at(clang::SourceLocation location);

    // The census name of a tracked field or variable, null when it is not tracked. The entry is
    // created on first sight.
    const std::string* tracked(const clang::ValueDecl* decl);
    // The name of any field or variable for the pointer flows (tracked or not).
    std::string node_name(const clang::ValueDecl* decl);
    std::string record_name(const clang::RecordDecl* record);
    std::string method_name(const clang::CXXMethodDecl* method);
    std::string function_name(const clang::FunctionDecl* function);
    // The record a type holds in place (through arrays), or null.
    static const clang::RecordDecl* held_record(clang::QualType type);
    // The record a pointer type (or array of pointers) refers to, or null.
    static const clang::RecordDecl* pointed_record(clang::QualType type);
    // Records the shape of a record (its tracked fields, the records it holds and refers to).
    void note_shape(const clang::RecordDecl* record);
    bool is_zero(const clang::Expr* init);

private:
    std::string root_;
    std::unordered_map<unsigned, std::string> files_; // FileID -> relative name
    std::unordered_map<const clang::Decl*, const std::string*> tracked_;
    std::unordered_map<const clang::Decl*, bool> shaped_;
    const std::string empty_;

    const clang::FieldDecl* pattern_field(const clang::FieldDecl* field);
    std::string scope_prefix(const clang::Decl* decl, const clang::DeclContext* context, bool internal);
    std::string record_part(const clang::RecordDecl* record);
};

} // namespace orv::census
