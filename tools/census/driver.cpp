/*
 * Runs clang over the chosen units of a compilation database and collects what scan_unit finds in
 * each. For every unit a factory makes an action, the action makes a consumer, and the consumer
 * hands the finished syntax tree to scan_unit; all three only pass on references to the root and
 * to one Facts, which must outlive the run. run_census shares the units among threads that each
 * merge into a Facts of their own, and joins those at the end. scan_code sends a single text
 * through the same action, without a database or threads.
 */
#include "census/driver.h"

#include "census/paths.h"
#include "census/scan.h"

#include <clang/AST/ASTConsumer.h>
#include <clang/Basic/Diagnostic.h>
#include <clang/Frontend/CompilerInstance.h>
#include <clang/Frontend/FrontendAction.h>
#include <clang/Tooling/CompilationDatabase.h>
#include <clang/Tooling/JSONCompilationDatabase.h>
#include <clang/Tooling/Tooling.h>
#include <llvm/ADT/SmallString.h>
#include <llvm/Support/Path.h>
#include <llvm/Support/VirtualFileSystem.h>
#include <llvm/Support/raw_ostream.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace orv::census {

using namespace clang;

namespace {

// Bodies of functions outside the tree (the standard library, test and other dependencies) are
// not parsed: nothing there is read, and clang still parses the ones it needs (constexpr, deduced
// result types).
class ScanConsumer : public ASTConsumer {
public:
    ScanConsumer(CompilerInstance& compiler, const std::string& root, Facts& out)
        : compiler_(compiler), root_(root), out_(out) {}
    void HandleTranslationUnit(ASTContext& context) override { scan_unit(context, root_, out_); }
    // Decides by the file that holds the declaration; a name made by a macro counts where the
    // macro is used. The dots are removed first, so that "/work/orv/../lib/x.h" becomes
    // "/work/lib/x.h" and no longer matches the root "/work/orv/". A location without a file entry
    // counts as outside. The answer is kept per FileID, since the question comes up for function
    // after function of the same header.
    bool shouldSkipFunctionBody(Decl* decl) override {
        const SourceManager& sources = compiler_.getSourceManager();
        const SourceLocation at = sources.getFileLoc(decl->getLocation());
        const FileID id = sources.getFileID(at);
        auto it = outside_.find(id.getHashValue());
        if (it != outside_.end()) return it->second;
        bool outside = true;
        if (const FileEntry* entry = sources.getFileEntryForID(id)) {
            llvm::SmallString<256> path(entry->getName());
            llvm::sys::path::remove_dots(path, /*remove_dot_dot=*/true);
            outside = !path.str().startswith(root_);
        }
        outside_.emplace(id.getHashValue(), outside);
        return outside;
    }

private:
    CompilerInstance& compiler_;
    const std::string& root_;
    Facts& out_;
    std::unordered_map<unsigned, bool> outside_;
};

class ScanAction : public ASTFrontendAction {
public:
    ScanAction(const std::string& root, Facts& out) : root_(root), out_(out) {}
    std::unique_ptr<ASTConsumer> CreateASTConsumer(CompilerInstance& compiler, llvm::StringRef) override {
        // Clang consults shouldSkipFunctionBody only when this option is on. It reads the option
        // as the parse begins, after the consumer has been made, so setting it here is in time.
        compiler.getFrontendOpts().SkipFunctionBodies = true;
        return std::make_unique<ScanConsumer>(compiler, root_, out_);
    }

private:
    const std::string& root_;
    Facts& out_;
};

class ScanFactory : public tooling::FrontendActionFactory {
public:
    ScanFactory(const std::string& root, Facts& out) : root_(root), out_(out) {}
    std::unique_ptr<FrontendAction> create() override { return std::make_unique<ScanAction>(root_, out_); }

private:
    const std::string& root_;
    Facts& out_;
};

// Counts a unit's errors and keeps the first one's text.
class ErrorCounter : public DiagnosticConsumer {
public:
    unsigned errors = 0;
    std::string first;
    void HandleDiagnostic(DiagnosticsEngine::Level level, const Diagnostic& info) override {
        // Fatal errors rank above Error and are counted too; notes, remarks and warnings are
        // dropped.
        if (level < DiagnosticsEngine::Error) return;
        if (errors++ == 0) {
            llvm::SmallString<256> text;
            info.FormatDiagnostic(text);
            first = text.str().str();
            // Some errors, such as those about the command line, have no place in a source file;
            // their text then stands without a position.
            if (info.getLocation().isValid() && info.hasSourceManager())
                first = info.getLocation().printToString(info.getSourceManager()) + ": " + first;
        }
    }
};

bool starts_with(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

namespace {
// The unit's path below the build folder (a unity batch) or the root.
std::string unit_path(const std::string& file, const std::string& root, const std::string& build_dir) {
    std::string relative;
    const std::string build = build_dir.empty() || build_dir.back() == '/' ? build_dir : build_dir + "/";
    // The build folder is tried first because it may lie inside the root. With root "/work/orv/"
    // and build "/work/orv/build", a batch "/work/orv/build/src/u.cxx" must give "src/u.cxx"; the
    // root would give "build/src/u.cxx", which census_unit refuses. A file below neither gives an
    // empty path.
    if (!build.empty() && starts_with(file, build))
        relative = file.substr(build.size());
    else if (starts_with(file, root))
        relative = file.substr(root.size());
    return relative;
}
} // namespace

bool census_unit(const std::string& file, const std::string& root, const std::string& build_dir) {
    const std::string relative = unit_path(file, root, build_dir);
    return starts_with(relative, "src/") || starts_with(relative, "tests/") || starts_with(relative, "tools/fixtures/");
}

bool scan_code(const std::string& code, const std::string& file_name,
               const std::vector<std::pair<std::string, std::string>>& mapped,
               const std::vector<std::string>& arguments, const std::string& root, const std::string& resource_dir,
               Facts& facts, std::string& error) {
    std::vector<std::string> args{"-w", "-resource-dir=" + resource_dir};
    args.insert(args.end(), arguments.begin(), arguments.end());
    tooling::FileContentMappings files(mapped.begin(), mapped.end());
    ErrorCounter errors;
    // The action's diagnostics reach the counter through a wrapping factory of our own.
    class CountingAction : public ScanAction {
    public:
        CountingAction(const std::string& root_in, Facts& out, ErrorCounter& counter)
            : ScanAction(root_in, out), counter_(counter) {}
        bool BeginSourceFileAction(CompilerInstance& compiler) override {
            // Done here because the compiler's diagnostics exist by now and the parse has not
            // begun. The counter is a local of scan_code, so the engine must not own it: it would
            // delete an object on the stack.
            compiler.getDiagnostics().setClient(&counter_, /*ShouldOwnClient=*/false);
            return true;
        }

    private:
        ErrorCounter& counter_;
    };
    const bool ran =
        tooling::runToolOnCodeWithArgs(std::make_unique<CountingAction>(root, facts, errors), code, args, file_name,
                                       "orv-census", std::make_shared<PCHContainerOperations>(), files);
    // This also clears any older text in error when the parse had no errors. Facts gathered before
    // a failure are not taken back.
    error = errors.first;
    return ran && errors.errors == 0;
}

bool run_census(const RunOptions& options, Facts& facts, std::string& error) {
    std::unique_ptr<tooling::CompilationDatabase> database = tooling::JSONCompilationDatabase::loadFromFile(
        options.build_dir + "/compile_commands.json", error, tooling::JSONCommandLineSyntax::AutoDetect);
    // The one way to fail. Errors inside units are recorded in the facts and leave the result
    // true.
    if (!database) return false;
    std::vector<std::string> files;
    for (const std::string& file : database->getAllFiles()) {
        if (!census_unit(file, options.root, options.build_dir)) continue;
        bool wanted = options.only.empty();
        // The text may match anywhere in the path, folders included, and one match among several
        // is enough.
        for (const std::string& part : options.only) wanted = wanted || file.find(part) != std::string::npos;
        if (wanted) files.push_back(file);
    }
    // The sanitizer and GCC-only options mean nothing to a syntax-only parse.
    const std::string resource = "-resource-dir=" + options.resource_dir;
    tooling::ArgumentsAdjuster adjust = [resource](const tooling::CommandLineArguments& arguments, llvm::StringRef) {
        tooling::CommandLineArguments kept;
        for (const std::string& argument : arguments) {
            if (starts_with(argument, "-fsanitize") || starts_with(argument, "-fno-sanitize") ||
                starts_with(argument, "-Wno-subobject-linkage"))
                continue;
            kept.push_back(argument);
        }
        // Both options go in right behind the compiler's name, since words after a "--" would be
        // taken as file names. The second insertion lands before the first: "clang++ -c a.cpp"
        // becomes "clang++ -resource-dir=... -w -c a.cpp". The size test also keeps begin() + 1
        // within the list.
        if (kept.size() > 1) {
            kept.insert(kept.begin() + 1, "-w");
            kept.insert(kept.begin() + 1, resource);
        }
        return kept;
    };
    const unsigned jobs = std::max(1u, options.jobs);
    // One slot for each worker: no two threads write to the same Facts, so merging needs no lock.
    std::vector<Facts> results(jobs);
    std::atomic<size_t> next{0};
    std::mutex print;
    auto work = [&](unsigned worker) {
        // fetch_add gives each index to one worker only, and a slow unit holds up no other worker.
        // With 3 files and 2 workers, 0, 1 and 2 are handed out, and 3 and 4 end the loops.
        for (size_t index; (index = next.fetch_add(1)) < files.size();) {
            Facts unit_facts;
            ErrorCounter errors;
            // A file system of its own: a tool on the real one changes the process's working
            // folder for each unit, which the other threads share.
            tooling::ClangTool tool(
                *database, {files[index]}, std::make_shared<PCHContainerOperations>(),
                llvm::IntrusiveRefCntPtr<llvm::vfs::FileSystem>(llvm::vfs::createPhysicalFileSystem().release()));
            // Appended, so it runs after the tool's own adjusters, which among other things turn
            // the command into a syntax-only one.
            tool.appendArgumentsAdjuster(adjust);
            tool.setDiagnosticConsumer(&errors);
            ScanFactory factory(options.root, unit_facts);
            tool.run(&factory);
            if (errors.errors > 0) {
                ++unit_facts.units_with_errors;
                if (starts_with(unit_path(files[index], options.root, options.build_dir), "src/"))
                    ++unit_facts.program_units_with_errors;
                unit_facts.error_samples.push_back(files[index] + ": " + std::to_string(errors.errors) +
                                                   " errors, first: " + errors.first);
            }
            results[worker].merge(std::move(unit_facts));
            if (options.progress) {
                std::lock_guard<std::mutex> lock(print);
                std::cerr << "[census] " << index + 1 << "/" << files.size() << " " << files[index] << "\n";
            }
        }
    };
    std::vector<std::thread> threads;
    // The calling thread serves as worker 0, so one job starts no thread at all.
    for (unsigned worker = 1; worker < jobs; ++worker) threads.emplace_back(work, worker);
    work(0);
    // The slots may be read only once every worker has finished; the locals that work refers to
    // must also live until then.
    for (std::thread& thread : threads) thread.join();
    for (Facts& result : results) facts.merge(std::move(result));
    return true;
}

} // namespace orv::census
