/*
 * Exercises the choice of the data folder on real temporary folders. Apart from the system path
 * query, the tests build an Env, write descriptors or old data into it, construct a DataLocation
 * and call initialize, which settles the active root and runs pending migrations. Later choices
 * only rewrite the descriptor and the configured root; the active root stays until another
 * DataLocation is initialized, so a new object on the same folders plays the part of the next
 * launch. Permission cases run through a helper without root's rights, because root could write to
 * read-only folders.
 */
#include "framework/data/data_location.h"

#include "support/as_nobody.h"
#include "support/log_capture.h"
#include "support/test_paths.h"
#include "tree.h"

#include <SDL3/SDL_stdinc.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace nimbrel::data;
namespace stdfs = std::filesystem;
using orv::test::get;
using orv::test::put;

// Gives a test its own set of folders. The temporary folder must be declared first, since the
// other paths are built from it while the members are initialised in order.
struct Env {
    orv::test::TempDir dir{"dataloc"};
    stdfs::path exe = dir / "exe";
    stdfs::path pref = dir / "pref";
    stdfs::path home = dir / "home";
    stdfs::path legacy = dir / "legacy";

    // Only the executable and home folders are created. The preference and legacy folders stay
    // absent on purpose, so tests can see whether the code creates them.
    Env() {
        stdfs::create_directories(exe);
        stdfs::create_directories(home);
    }
    SystemPaths paths() const { return {pref, exe, home, {legacy}}; }
    // With no arguments the executable folder is the preferred default and portable mode is off,
    // because an empty portable folder disables it. Migration is limited to the folder "save" and
    // the file "config.json"; other names must be left where they are.
    static LocationOptions options(bool exe_default = true, stdfs::path portable = {}) {
        LocationOptions o;
        o.executable_dir_default = exe_default;
        o.portable_dir = std::move(portable);
        o.migration.dir_names = {"save"};
        o.migration.file_names = {"config.json"};
        return o;
    }
};

// A malformed descriptor makes parse throw, which fails the calling test.
nlohmann::json read_json(const stdfs::path& p) { return nlohmann::json::parse(get(p)); }

// Marks a folder append-only for its lifetime: files can be created in it but not removed.
// Needs a filesystem with the attribute and the right to set it; `ok` tells.
class AppendOnlyFolder {
public:
    // The original flags are read first, both to add the new one to them and to restore them
    // later. Any failure, such as a filesystem without these attributes, leaves ok false and the
    // folder unchanged.
    explicit AppendOnlyFolder(const stdfs::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
        int append = flags_ | FS_APPEND_FL;
        ok = ::ioctl(fd_, FS_IOC_SETFLAGS, &append) == 0;
    }
    // The flags go back before the descriptor is closed. While the attribute is set nothing inside
    // can be deleted, so this object must be destroyed before the temporary folder is cleaned up.
    ~AppendOnlyFolder() {
        if (ok) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        if (fd_ >= 0) ::close(fd_);
    }
    AppendOnlyFolder(const AppendOnlyFolder&) = delete;
    AppendOnlyFolder& operator=(const AppendOnlyFolder&) = delete;
    bool ok = false;

private:
    int fd_;
    int flags_ = 0;
};

TEST(DataLocation, DefaultRootIsTheWritableExecutableFolderElseThePreferenceFolder) {
    Env env;
    DataLocation loc(env.paths(), Env::options());
    // Before initialize there is no root yet, so even uses_default answers false although no
    // descriptor exists.
    EXPECT_FALSE(loc.restart_pending());
    EXPECT_FALSE(loc.uses_default());
    ASSERT_TRUE(loc.initialize().ok());
    EXPECT_EQ(loc.active_root(), env.exe);
    EXPECT_EQ(loc.roots().second, env.pref);
    EXPECT_EQ(loc.mode(), DataMode::default_root);
    EXPECT_TRUE(loc.uses_default());
    // Running on the default is not recorded: a descriptor appears only once something has been
    // chosen.
    EXPECT_FALSE(stdfs::exists(env.exe / "data_location.json"));
    EXPECT_FALSE(stdfs::exists(env.pref / "data_location.json"));
    EXPECT_EQ(orv::test::tree(env.exe).size(), 0u); // the write probe leaves nothing

    // Without the executable folder as default the preference folder is used even though the
    // former is writable.
    DataLocation pref_only(env.paths(), Env::options(false));
    ASSERT_TRUE(pref_only.initialize().ok());
    EXPECT_EQ(pref_only.active_root(), env.pref);

    // A read-only executable folder (checked without root's override; its mode also holds for an
    // owner without root).
    ::chmod(env.dir.path().c_str(), 0755);
    ::chmod(env.exe.c_str(), 0555);
    ::chmod(env.pref.c_str(), 0777);
    // The different return values tell which step failed: 1 for the wrong root, 2 for the wrong
    // warning and 3 for a warning that was not repeated.
    int rc = orv::test::run_unprivileged([&] {
        orv::test::LogCapture log;
        DataLocation ro(env.paths(), Env::options());
        if (!ro.initialize().ok() || ro.active_root() != env.pref) return 1;
        std::string warning =
            "Executable directory '" + env.exe.string() + "' is not writable; using '" + env.pref.string() + "'";
        if (log.texts() != std::vector<std::string>{warning}) return 2;
        ro.uses_default(); // evaluated afresh, so warned again
        return log.texts().size() == 2 ? 0 : 3;
    });
    ::chmod(env.exe.c_str(), 0755);
    EXPECT_EQ(rc, 0);
}

TEST(DataLocation, DescriptorVariants) {
    // One descriptor text with its expected outcome: either it is usable and gives the custom
    // root, or it is ignored with a warning and the default applies.
    struct Case {
        const char* name;
        std::string text;
        const char* warning; // expected start of the warning, or null for a usable one
    };
    // Some rows pin down how lenient the reading is. A version of true passes as 1 and text after
    // the closing brace is ignored, whereas a string version, a comment or a capitalised mode
    // makes the descriptor unusable.
    const Case cases[] = {
        {"custom", R"({"version":1,"mode":"custom","customPath":"CUSTOM"})", nullptr},
        {"version 2", R"({"version":2,"mode":"default"})", "with unsupported format"},
        {"array", R"([1,2])", "with unsupported format"},
        {"no version", R"({"mode":"default"})", "with unsupported format"},
        {"boolean version", R"({"version":true,"mode":"custom","customPath":"CUSTOM"})", nullptr},
        {"string version", R"({"version":"1","mode":"default"})", "Ignoring data location descriptor '"},
        {"capital mode", R"({"version":1,"mode":"Custom","customPath":"CUSTOM"})", "with unknown mode 'Custom'"},
        {"numeric path", R"({"version":1,"mode":"custom","customPath":5})", "Ignoring custom data location descriptor"},
        {"comment", "// hi\n{\"version\":1,\"mode\":\"default\"}", "Ignoring data location descriptor '"},
        {"not json", "{", "Ignoring data location descriptor '"},
        {"trailing text", R"({"version":1,"mode":"custom","customPath":"CUSTOM"} junk)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Env env;
        std::string text = c.text;
        // CUSTOM stands for a path that is known only once this round's temporary folder exists; 6
        // is the length of that word. Rows without it are used unchanged.
        if (auto pos = text.find("CUSTOM"); pos != std::string::npos)
            text.replace(pos, 6, (env.dir / "custom").string());
        put(env.exe / "data_location.json", text);
        orv::test::LogCapture log;
        DataLocation loc(env.paths(), Env::options());
        ASSERT_TRUE(loc.initialize().ok());
        if (c.warning) {
            EXPECT_EQ(loc.mode(), DataMode::default_root);
            EXPECT_EQ(loc.active_root(), env.exe);
            // Exactly one warning, so an ignored descriptor is reported once and not again while
            // the root is being settled. The ASSERT protects the access to the first text.
            ASSERT_EQ(log.texts().size(), 1u);
            EXPECT_NE(log.texts()[0].find(c.warning), std::string::npos) << log.texts()[0];
        } else {
            EXPECT_EQ(loc.mode(), DataMode::custom);
            EXPECT_EQ(loc.active_root(), env.dir / "custom");
            // The custom folder did not exist before, so initialize must have created it.
            EXPECT_TRUE(stdfs::is_directory(env.dir / "custom"));
            EXPECT_TRUE(log.texts().empty());
        }
    }
}

// Descriptors are looked for in the executable folder, then the preference folder, then the legacy
// ones. All three exist here: the first has an unknown mode, so c1 from the second must win over
// c2 from the third.
TEST(DataLocation, SearchOrderAndPortableMode) {
    Env env;
    put(env.exe / "data_location.json", R"({"version":1,"mode":"nope"})");
    put(env.pref / "data_location.json",
        nlohmann::json{{"version", 1}, {"mode", "custom"}, {"customPath", (env.dir / "c1").string()}}.dump());
    put(env.legacy / "data_location.json",
        nlohmann::json{{"version", 1}, {"mode", "custom"}, {"customPath", (env.dir / "c2").string()}}.dump());
    DataLocation loc(env.paths(), Env::options());
    ASSERT_TRUE(loc.initialize().ok());
    EXPECT_EQ(loc.active_root(), env.dir / "c1"); // the unusable one is skipped, the next wins

    Env p;
    // The same descriptor is read twice below, first by an application without a portable folder
    // and then by one that has it.
    put(p.exe / "data_location.json", R"({"version":1,"mode":"portable"})");
    {
        orv::test::LogCapture log;
        DataLocation disabled(p.paths(), Env::options());
        ASSERT_TRUE(disabled.initialize().ok());
        EXPECT_EQ(disabled.mode(), DataMode::default_root);
        EXPECT_EQ(disabled.active_root(), p.exe);
        EXPECT_TRUE(log.contains("Ignoring portable data mode because this application disables it"));
        // Choosing portable mode is refused for the same reason that the descriptor was ignored:
        // no portable folder is configured.
        EXPECT_EQ(disabled.choose_portable().code, StatusCode::unsupported);
    }
    // The portable folder is given as a relative name and is resolved against the executable
    // folder, not the current directory.
    DataLocation enabled(p.paths(), Env::options(true, "portable-data"));
    ASSERT_TRUE(enabled.initialize().ok());
    EXPECT_EQ(enabled.mode(), DataMode::portable);
    EXPECT_EQ(enabled.active_root(), p.exe / "portable-data");
}

TEST(DataLocation, ChooseResetAndPendingRestart) {
    Env env;
    DataLocation loc(env.paths(), Env::options(false));
    // Choices need the active root to compare with, so they are refused until initialize has
    // succeeded.
    EXPECT_EQ(loc.choose(env.dir / "x").code, StatusCode::not_initialized);
    EXPECT_EQ(loc.reset_to_default().code, StatusCode::not_initialized);
    ASSERT_TRUE(loc.initialize().ok());

    // Choosing the active root itself: a custom descriptor without "previousPath".
    ASSERT_TRUE(loc.choose(env.pref).ok());
    EXPECT_FALSE(loc.restart_pending());
    // Compares the exact text: keys in alphabetical order, four spaces of indentation and a final
    // newline. No previousPath appears because there is nothing to move from a folder to itself.
    EXPECT_EQ(get(env.pref / "data_location.json"), "{\n    \"customPath\": \"" + env.pref.string() +
                                                        "\",\n    \"mode\": \"custom\",\n    \"version\": 1\n}\n");

    stdfs::path custom = env.dir / "Données" / "My Data";
    // The path is normalised before it is stored, so "sub/.." disappears. The active root is still
    // the preference folder and now differs from the configured one, which is what makes a restart
    // pending.
    ASSERT_TRUE(loc.choose(custom / "sub/..").ok());
    EXPECT_EQ(loc.configured_root(), custom);
    EXPECT_EQ(loc.mode(), DataMode::custom);
    EXPECT_TRUE(loc.restart_pending());
    auto j = read_json(env.pref / "data_location.json");
    EXPECT_EQ(j["customPath"], custom.string());
    // The folder in use is recorded so that the next launch knows where to fetch the data from.
    EXPECT_EQ(j["previousPath"], env.pref.string());
    EXPECT_NE(get(env.pref / "data_location.json").find("Données"), std::string::npos); // not escaped

    ASSERT_TRUE(loc.reset_to_default().ok());
    EXPECT_FALSE(loc.restart_pending());
    EXPECT_TRUE(loc.uses_default());
    // Going back to the folder that is still active cancels the move, so previousPath must be gone
    // as well; otherwise the next launch would try to migrate.
    EXPECT_EQ(read_json(env.pref / "data_location.json"), (nlohmann::json{{"version", 1}, {"mode", "default"}}));

    // Failures of the chosen folder.
    put(env.dir / "file", "x");
    // A regular file stands at the chosen path, so no folder can be created there. The status must
    // name the path and carry the system's error.
    Status on_file = loc.choose(env.dir / "file");
    EXPECT_EQ(on_file.code, StatusCode::create_failed);
    EXPECT_EQ(on_file.path, env.dir / "file");
    EXPECT_TRUE(on_file.error);
    EXPECT_EQ(loc.choose("").code, StatusCode::empty_path);
    EXPECT_EQ(loc.configured_root(), env.pref); // failed configurations change nothing

    // The descriptor cannot be written (a folder stands at its name).
    stdfs::remove(env.pref / "data_location.json");
    // The nested folder keeps the obstacle non-empty, so it cannot simply be removed to make room
    // for the file.
    stdfs::create_directories(env.pref / "data_location.json/x");
    DataLocation blocked(env.paths(), Env::options(false));
    ASSERT_TRUE(blocked.initialize().ok());
    // The chosen folder itself is fine; only saving the choice fails. The status therefore names
    // the descriptor, and the configured root must stay as it was.
    Status save = blocked.choose(env.dir / "elsewhere");
    EXPECT_EQ(save.code, StatusCode::save_failed);
    EXPECT_EQ(save.path, env.pref / "data_location.json");
    EXPECT_FALSE(blocked.restart_pending());
}

TEST(DataLocation, ChoosingAReadOnlyFolderIsNotWritable) {
    Env env;
    stdfs::create_directories(env.pref);
    stdfs::create_directories(env.dir / "readonly");
    ::chmod(env.dir.path().c_str(), 0755);
    ::chmod((env.dir / "readonly").c_str(), 0555);
    // The folder exists already, so creating it is no obstacle and the failure must come from
    // trying to write. It shows up as a stream error rather than a system one, since the probe
    // file cannot be opened.
    int rc = orv::test::run_unprivileged([&] {
        DataLocation loc(env.paths(), Env::options(false));
        if (!loc.initialize().ok()) return 1;
        Status s = loc.choose(env.dir / "readonly");
        return s.code == StatusCode::not_writable && s.path == env.dir / "readonly" &&
                       s.error == std::make_error_code(std::io_errc::stream)
                   ? 0
                   : 2;
    });
    EXPECT_EQ(rc, 0);
}

// A root passed to initialize beats the descriptor, here one that points to "c". Because it holds
// for this run only, nothing may be saved, migrated or created elsewhere.
TEST(DataLocation, OverrideFixesTheRootForTheRun) {
    Env env;
    put(env.exe / "data_location.json",
        nlohmann::json{{"version", 1}, {"mode", "custom"}, {"customPath", (env.dir / "c").string()}}.dump());
    // Its name is on the migration list, so a run without the override would move it; that makes
    // its survival below meaningful.
    put(env.legacy / "config.json", "legacy");
    DataLocation loc(env.paths(), Env::options());
    ASSERT_TRUE(loc.initialize(env.dir / "cli/./root").ok());
    EXPECT_EQ(loc.active_root(), env.dir / "cli/root");
    EXPECT_TRUE(loc.override_active());
    EXPECT_EQ(loc.mode(), DataMode::custom);
    EXPECT_FALSE(loc.restart_pending());
    // Choices are refused while the override is active, as they could not take effect in this run.
    EXPECT_EQ(loc.choose(env.dir / "y").code, StatusCode::override_active);
    EXPECT_EQ(loc.reset_to_default().code, StatusCode::override_active);
    EXPECT_EQ(loc.choose_portable().code, StatusCode::unsupported); // portable mode is off
    EXPECT_TRUE(stdfs::exists(env.legacy / "config.json"));         // nothing migrated
    EXPECT_FALSE(stdfs::exists(env.pref)) << "nothing is created outside the chosen folder";

    DataLocation on_file(env.paths(), Env::options());
    // An override that names a regular file fails like any other folder that cannot be created;
    // there is no silent return to the default.
    EXPECT_EQ(on_file.initialize(env.exe / "data_location.json").code, StatusCode::create_failed);

    // The preference path is required even when the override would make it unnecessary for the
    // data itself.
    DataLocation no_pref(SystemPaths{{}, env.exe, env.home, {}}, Env::options());
    EXPECT_EQ(no_pref.initialize(env.dir / "cli").code, StatusCode::system_path_unavailable);
}

// The system's folders are named, not created: a run may keep its data elsewhere, and legacy
// names are only looked at.
TEST(DataLocation, SystemPathsAreNamedWithoutCreatingThem) {
    orv::test::TempDir dir{"dataloc-xdg"};
    const char* old_xdg = SDL_getenv("XDG_DATA_HOME");
    // The value is copied because the pointer from SDL_getenv need not survive the change of the
    // variable that follows.
    const std::string saved = old_xdg ? old_xdg : "";
    SDL_setenv_unsafe("XDG_DATA_HOME", (dir / "share").c_str(), 1);
    LocationOptions options;
    options.legacy_identities = {{"", "OldName"}, {"Studio", "Older"}};
    // The variable is read during this call, so it is restored immediately afterwards, before any
    // check can fail.
    const SystemPaths paths = query_system_paths(AppIdentity{"", "Probe"}, options);
    if (old_xdg)
        SDL_setenv_unsafe("XDG_DATA_HOME", saved.c_str(), 1);
    else
        SDL_unsetenv_unsafe("XDG_DATA_HOME");
    // An empty organisation adds no path level, giving share/Probe, while "Studio" gives
    // share/Studio/Older.
    EXPECT_EQ(paths.preference, dir / "share" / "Probe");
    EXPECT_EQ(paths.legacy, (std::vector<stdfs::path>{dir / "share" / "OldName", dir / "share" / "Studio" / "Older"}));
    EXPECT_FALSE(stdfs::exists(dir / "share"));
}

// Three launches on the same folders. The previousPath entry in the descriptor marks the migration
// as pending and may go only when nothing is left to move.
TEST(DataLocation, PendingMigrationResumesUntilComplete) {
    Env env;
    stdfs::path old_root = env.dir / "old";
    put(old_root / "config.json", "cfg");
    put(old_root / "save/a.dat", "a");
    put(old_root / "save/b.dat", "b");
    // This file exists on both sides. The migration must neither overwrite it nor drop the old
    // copy, so it becomes the conflict that holds up the second launch.
    put(env.pref / "save/b.dat", "b already here");
    put(env.pref / "data_location.json",
        nlohmann::json{{"version", 1}, {"mode", "default"}, {"previousPath", old_root.string()}}.dump());

    // First launch: a copy fails halfway and one target already exists.
    {
        DataLocation loc(env.paths(), Env::options(false));
        MigrationIo io = default_migration_io();
        // Plain renames fail as if the folders were on different filesystems, which forces the
        // copying path. Renaming a finished temporary copy to its final name still works, so only
        // the copy itself can be at fault.
        io.rename = [](const stdfs::path& from, const stdfs::path& to) {
            if (from.filename().string().ends_with(".nimbrel-migrate.tmp"))
                return default_migration_io().rename(from, to);
            return std::make_error_code(std::errc::cross_device_link);
        };
        // Leaves half-written content behind and then reports an error, as a full or failing disk
        // might.
        io.copy = [](const stdfs::path&, const stdfs::path& to) {
            put(to, "partial");
            return std::make_error_code(std::errc::io_error);
        };
        loc.set_migration_io(io);
        Status s = loc.initialize();
        EXPECT_EQ(s.code, StatusCode::migration_incomplete);
        EXPECT_EQ(s.path, old_root);
        // An incomplete migration does not stop the launch: the new root is active although
        // initialize returned a failure code.
        EXPECT_EQ(loc.active_root(), env.pref);
        // The partial text must not appear under the real name, or the next launch would take it
        // for a finished file and treat it as a conflict.
        EXPECT_FALSE(stdfs::exists(env.pref / "config.json"));
        EXPECT_EQ(read_json(env.pref / "data_location.json")["previousPath"], old_root.string());
    }
    // Next launch: the files move, the conflict stays and keeps the migration pending.
    {
        DataLocation loc(env.paths(), Env::options(false));
        // This object uses the ordinary file operations, so everything without a conflict gets
        // through; the result is still incomplete because of b.dat.
        EXPECT_EQ(loc.initialize().code, StatusCode::migration_incomplete);
        EXPECT_EQ(get(env.pref / "config.json"), "cfg");
        EXPECT_EQ(get(env.pref / "save/a.dat"), "a");
        EXPECT_EQ(get(env.pref / "save/b.dat"), "b already here");
        EXPECT_TRUE(read_json(env.pref / "data_location.json").contains("previousPath"));
    }
    // The user resolves the conflict: the migration completes and the record goes.
    stdfs::remove(old_root / "save/b.dat");
    {
        DataLocation loc(env.paths(), Env::options(false));
        EXPECT_TRUE(loc.initialize().ok());
        EXPECT_EQ(read_json(env.pref / "data_location.json"), (nlohmann::json{{"version", 1}, {"mode", "default"}}));
        // Once the last file is gone, the emptied old folder is removed as well.
        EXPECT_FALSE(stdfs::exists(old_root));
    }
}

// Legacy folders are examined without any descriptor entry asking for it. Only listed names move,
// so keep.txt stays and does not make the result incomplete.
TEST(DataLocation, LegacyRootsMigrateAtEveryLaunch) {
    Env env;
    put(env.legacy / "config.json", "legacy cfg");
    put(env.legacy / "keep.txt", "mine");
    DataLocation loc(env.paths(), Env::options(false));
    ASSERT_TRUE(loc.initialize().ok());
    EXPECT_EQ(get(env.pref / "config.json"), "legacy cfg");
    EXPECT_TRUE(stdfs::exists(env.legacy / "keep.txt"));

    // The file turns up again in the legacy folder while the first one already sits in the target.
    // The next launch finds a conflict and names the legacy folder in its status.
    put(env.legacy / "config.json", "again");
    DataLocation next(env.paths(), Env::options(false));
    Status s = next.initialize();
    EXPECT_EQ(s.code, StatusCode::migration_incomplete);
    EXPECT_EQ(s.path, env.legacy);
}

TEST(DataLocation, OpeningFoldersAndDisplayText) {
    Env env;
    DataLocation loc(env.paths(), Env::options(false));
    // With no opener set and nothing initialised the request is answered as unsupported, still
    // naming the folder concerned.
    Status early = loc.open_folder(env.home);
    EXPECT_EQ(early.code, StatusCode::unsupported);
    EXPECT_EQ(early.path, env.home);
    ASSERT_TRUE(loc.initialize().ok());

    std::vector<std::string> urls;
    // The replacement opener records the address instead of starting a file manager, and its
    // return value decides between success and open_failed.
    loc.set_url_opener([&](const std::string& url, std::string&) {
        urls.push_back(url);
        return true;
    });
    stdfs::create_directories(env.dir / "My Data é");
    EXPECT_TRUE(loc.open_folder(env.dir / "My Data é").ok());
    EXPECT_TRUE(loc.open_active_folder().ok());
    ASSERT_EQ(urls.size(), 2u);
    // Percent-encoding works on UTF-8 bytes: the space becomes %20 and é becomes its two bytes C3
    // A9, while slashes stay as separators.
    EXPECT_EQ(urls[0], "file://" + env.dir.path().string() + "/My%20Data%20%C3%A9");
    EXPECT_EQ(urls[1], "file://" + env.pref.string());

    loc.set_url_opener([](const std::string&, std::string& error) {
        error = "no handler";
        return false;
    });
    orv::test::LogCapture log;
    // The path is normalised before use, so "x/.." gives the temporary folder itself, both in the
    // status and in the log, although x does not exist.
    Status failed = loc.open_folder(env.dir / "x/..");
    EXPECT_EQ(failed.code, StatusCode::open_failed);
    EXPECT_EQ(failed.path, env.dir.path());
    EXPECT_TRUE(log.contains("Failed to open folder '" + env.dir.path().string() + "': no handler"));

    // Backslashes turn into slashes, and a path starting with a drive letter gets a leading slash,
    // which makes three after "file:".
    EXPECT_EQ(folder_url("C:\\My Data"), "file:///C:/My%20Data");
    EXPECT_EQ(loc.home_relative(env.home), "~");
    EXPECT_EQ(loc.home_relative(env.home / "Saves/Town"), "~/Saves/Town");
    // A path outside the home folder is shown in full.
    EXPECT_EQ(loc.home_relative(env.exe), env.exe.string());
    EXPECT_EQ(loc.executable_path("portable"), env.exe / "portable");
    // Without a known executable folder the relative name comes back unchanged.
    EXPECT_EQ(DataLocation(SystemPaths{}, {}).executable_path("p"), "p");
    // A value outside the enumeration falls back to "default" instead of returning null.
    EXPECT_STREQ(mode_name(static_cast<DataMode>(7)), "default");
}

// Validating a folder means writing a small probe file and deleting it. In an append-only folder
// the write works but the deletion does not, which must count as a failure of its own kind.
TEST(DataLocation, ProbeThatCannotBeRemovedFailsValidation) {
    Env env;
    stdfs::path folder = env.dir / "append_only";
    stdfs::create_directories(folder);
    DataLocation loc(env.paths(), Env::options(false));
    ASSERT_TRUE(loc.initialize().ok());
    Status s;
    {
        // The inner scope ends the append-only state before the checks and the cleanup. Skipping
        // leaves the test from here, and the destructor then still closes the descriptor.
        AppendOnlyFolder append_only(folder);
        if (!append_only.ok) GTEST_SKIP() << "append-only folders are not available here";
        s = loc.choose(folder);
    }
    EXPECT_EQ(s.code, StatusCode::validation_failed);
    // The status names the probe file rather than the folder, so the user can find what was left
    // behind.
    EXPECT_EQ(s.path.parent_path(), folder);
    EXPECT_TRUE(s.path.filename().string().starts_with(".nimbrel-write-probe-")) << s.path;
    EXPECT_EQ(s.error, std::errc::operation_not_permitted);
    EXPECT_EQ(get(s.path), "nimbrel");   // written, then kept by the folder
    EXPECT_FALSE(loc.restart_pending()); // nothing was configured
    EXPECT_FALSE(stdfs::exists(env.pref / "data_location.json"));
}

// A root that stops being a folder between its creation and the check after it: another
// thread keeps swapping the name between a link to a folder and a link to a file. Whatever
// the moment, the root is a folder or the answer is a failure naming it.
TEST(DataLocation, RootThatStopsBeingAFolderIsNotADirectory) {
    Env env;
    // The root is always a symbolic link; only its target alternates between the folder and the
    // file.
    const stdfs::path folder = env.dir / "folder", file = env.dir / "file", root = env.dir / "root";
    stdfs::create_directories(folder);
    put(file, "x");
    stdfs::create_directory_symlink(folder, root);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const stdfs::path staged = env.dir / "staged";
        for (bool to_file = true; !stop.load(); to_file = !to_file) {
            ::unlink(staged.c_str());
            // The new link is made under another name and then renamed over the root. A rename
            // replaces its target in one step, so the root never goes missing in between.
            if (::symlink((to_file ? file : folder).c_str(), staged.c_str()) == 0)
                ::rename(staged.c_str(), root.c_str());
        }
    });
    int not_directory = 0, other = 0;
    // The moment cannot be forced, so many attempts are made until one falls between creation and
    // check. A fresh object is needed each time because a successful initialize would settle its
    // root.
    for (int attempt = 0; attempt < 200000 && not_directory == 0; ++attempt) {
        DataLocation loc(env.paths(), Env::options(false));
        Status s = loc.initialize(root);
        if (s.code == StatusCode::not_directory) {
            ++not_directory;
            EXPECT_EQ(s.path, root);
            // The check found something that is not a folder, but no system call failed, so there
            // is no error code to report.
            EXPECT_FALSE(s.error);
            EXPECT_FALSE(loc.override_active()); // not initialised
        } else if (s.code != StatusCode::ok && s.code != StatusCode::create_failed) {
            ++other;
        }
    }
    // The flag must be set before join, as the swapping thread would otherwise loop forever.
    // Joining also has to precede the removal of the folders it works in.
    stop = true;
    swapper.join();
    // The loop stops at the first hit, so the count is 0 or 1; 0 means that no attempt met the
    // critical moment.
    EXPECT_EQ(not_directory, 1);
    EXPECT_EQ(other, 0);
}

} // namespace
