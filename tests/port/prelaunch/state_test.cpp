// The pre-launch state: the remembered image at start, the disc dialog's outcomes, accepting an
// image into the settings, and continue at risk through to the next run.
#include "prelaunch_fixture.h"

#include "framework/file_select/file_select.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/modal.h"
#include "port/config/settings.h"
#include "port/prelaunch/prelaunch_screen.h"
#include "port/prelaunch/test_script.h"
#include "port/ui/catalog.h"
#include "support/log_capture.h"

#include <fstream>

namespace {

using namespace hmts::ui;
using hmts::DiscVerificationState;
namespace disc = hmts::disc;
using orv::test::LogCapture;

// Images reach the pre-launch state here by several routes: a path remembered in the settings, a
// direct accept, the file dialog, a command line report and a dropped file. Each route is judged
// by what it leaves in the shared object behind prelaunch_state(), in the stored backend settings
// and in active_verification, which is non-null while a background job waits to be collected.
// Within one run the state is read from the settings once and then kept. A test must therefore set
// the remembered values before its first prelaunch_state() call, and new_run() separates one run
// from the next.
class PrelaunchState_ : public orv_test::PrelaunchTest {};

TEST_F(PrelaunchState_, TheRememberedImageAtStart) {
    // Must be installed before the loop, because the "never verified" row starts a background job
    // that would otherwise use the real verification.
    set_verify_function(check_.function());
    const std::string accepted = write_disc("accepted.iso");
    const std::string other_game = write_disc("other.iso", "QZZE01");
    // Nothing is ever written at this path, so opening it fails and the row expects kIoError
    // although the stored state is success.
    const std::string missing = (dir_.path() / "missing.iso").string();
    struct Case {
        const char* name;
        std::string path;
        // The stored state alone does not make an image ready. With success stored, the good image
        // is ready, while the other game and the missing file are not.
        DiscVerificationState stored;
        bool ready;
        disc::VerificationResult result;
        bool verifies; // a background verification starts
    } const cases[] = {
        {"no image", "", DiscVerificationState::success, false, disc::kUnknown, false},
        {"verified", accepted, DiscVerificationState::success, true, disc::kVerified, false},
        {"accepted at risk", accepted, DiscVerificationState::hash_mismatch, true, disc::kHashMismatch, false},
        {"never verified", accepted, DiscVerificationState::unknown, false, disc::kUnknown, true},
        {"replaced by another game", other_game, DiscVerificationState::success, false, disc::kWrongGame, false},
        {"gone", missing, DiscVerificationState::success, false, disc::kIoError, false},
    };
    for (const Case& c : cases) {
        // The new run comes first so that the state is built afresh from this row's settings and
        // not kept from the previous row.
        new_run();
        remember(c.path, c.stored);
        PrelaunchState& state = prelaunch_state();
        EXPECT_TRUE(state.initialized) << c.name;
        EXPECT_EQ(state.disc_path, c.path) << c.name;
        // The chosen path keeps even a rejected image; the dialog test relies on this for its
        // starting folder.
        EXPECT_EQ(state.chosen_path, c.path) << c.name;
        EXPECT_EQ(state.ready, c.ready) << c.name;
        EXPECT_EQ(state.result, c.result) << c.name;
        // The identity is filled only for a ready image. The other game's image can be read, yet
        // its QZZE01 must not appear here.
        EXPECT_EQ(state.disc.game_id, c.ready ? "QHWE01" : "") << c.name;
        EXPECT_EQ(state.chosen_disc.game_id, c.ready ? "QHWE01" : "") << c.name;
        EXPECT_EQ(active_verification != nullptr, c.verifies) << c.name;
        if (active_verification) EXPECT_EQ(active_verification->path, c.path) << c.name;
        // A rejected image gives no message.
        EXPECT_TRUE(state.error_text.empty()) << c.name;
        // Later calls read nothing again.
        remember("", DiscVerificationState::unknown);
        // The settings were just blanked, so a state that read them again would lose the row's
        // path.
        EXPECT_EQ(prelaunch_state().disc_path, c.path) << c.name;
    }
}

TEST_F(PrelaunchState_, AcceptingStoresTheImageAndLogsOnlyAChange) {
    const std::string path = write_disc("accepted.iso");
    disc::DiscIdentity identity;
    identity.game_id = "QHWE01";
    LogCapture log;
    accept_disc(path, identity, disc::kVerified);
    // A repeat with the same path and result. It must leave the state alone and add no second log
    // line, which the count below checks.
    accept_disc(path, identity, disc::kVerified);
    const PrelaunchState& state = prelaunch_state();
    EXPECT_TRUE(state.ready);
    EXPECT_EQ(state.disc_path, path);
    EXPECT_EQ(state.chosen_path, path);
    EXPECT_EQ(state.chosen_disc.game_id, "QHWE01");
    auto& backend = hmts::config::settings().backend;
    EXPECT_EQ(backend.discPath.get(), path);
    EXPECT_EQ(backend.discVerification.get(), DiscVerificationState::success);
    // Counts exact matches, since a plain contains check would also pass if the line had been
    // logged twice.
    int lines = 0;
    for (const std::string& text : log.texts())
        lines += text == "Disc verification status: verified (path: " + path + ")";
    EXPECT_EQ(lines, 1);
    // The file on disk has the image (the first save wrote it; the second found nothing to write).
    std::ifstream in(dir_.path() / "data" / "config.json");
    // The empty braces become a default stream iterator, which marks the end of the stream, so the
    // whole file is read into the string.
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(saved.find("backend.discPath"), std::string::npos) << saved;

    // The path is the same but the result differs, and that counts as a change: the stored success
    // is overwritten and a new line is logged.
    accept_disc(path, identity, disc::kHashMismatch);
    EXPECT_EQ(backend.discVerification.get(), DiscVerificationState::hash_mismatch);
    EXPECT_TRUE(log.contains("Disc verification status: hash mismatch (path: " + path + ")"));
}

TEST_F(PrelaunchState_, ResultAndStoredStateMappings) {
    EXPECT_EQ(result_from_state(DiscVerificationState::success), disc::kVerified);
    EXPECT_EQ(result_from_state(DiscVerificationState::hash_mismatch), disc::kHashMismatch);
    EXPECT_EQ(result_from_state(DiscVerificationState::unknown), disc::kUnknown);
    // A value outside the three named states falls back to unknown, so it can never make an image
    // count as verified.
    EXPECT_EQ(result_from_state(DiscVerificationState(9)), disc::kUnknown);
    // Only codes 6 and 7 are settled and have a stored state of their own. The others collapse to
    // unknown, so the mapping is lossy: code 3 is stored as unknown and would be read back as
    // kUnknown.
    for (int code = 0; code < 9; ++code) {
        const auto result = disc::VerificationResult(code);
        const DiscVerificationState expected = code == 7   ? DiscVerificationState::success
                                               : code == 6 ? DiscVerificationState::hash_mismatch
                                                           : DiscVerificationState::unknown;
        EXPECT_EQ(state_from_result(result), expected) << code;
        EXPECT_EQ(is_settled_result(result), code == 6 || code == 7) << code;
    }
}

TEST_F(PrelaunchState_, TheDiscDialogsOutcomes) {
    set_verify_function(check_.function());
    const std::string rejected = (dir_.path() / "rejected.iso").string();
    remember(rejected, DiscVerificationState::success);
    // Called for its effect: it builds the state from the remembered path. No file exists there,
    // so the image is rejected before the dialog opens.
    prelaunch_state();

    // The dialog starts in the current image, also when it was rejected, with the two filters.
    std::string started_in;
    std::vector<std::string> patterns;
    nimbrel::file_select::Backend seen = file_dialog_answering("");
    // The replacement records what it was asked for and answers at once, inside the call. The
    // captured locals are thus already filled when select_disc() returns.
    seen.show_open_file = [&](nimbrel::file_select::Completion done, void* context, SDL_Window*,
                              const nimbrel::file_select::DialogFilter* filters, int count, const char* location,
                              bool many) {
        // The location may be null, and building a std::string from a null pointer is undefined.
        started_in = location ? location : "";
        for (int i = 0; i < count; ++i) patterns.push_back(filters[i].pattern);
        EXPECT_FALSE(many);
        // A list holding only the null terminator, with a count of 0, is how the user's cancel is
        // reported.
        const char* none[] = {nullptr};
        done(context, none, 0);
    };
    nimbrel::file_select::set_backend(seen);
    select_disc();
    EXPECT_EQ(started_in, rejected);
    EXPECT_EQ(patterns, (std::vector<std::string>{"iso;tsm;ciso;tsz;nfs;rvz;wbfs;wia;tts", "*"}));
    const auto filters = disc_file_filters();
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].name, translate("prelaunch.file_filter.disc_images"));
    EXPECT_EQ(filters[1].name, translate("prelaunch.file_filter.all_files"));
    // Cancelled: nothing.
    EXPECT_EQ(active_verification, nullptr);
    EXPECT_TRUE(prelaunch_state().error_text.empty());

    using nimbrel::file_select::Status;
    LogCapture log;
    // A selection without paths is treated like a cancel, and a busy picker is ignored. Neither
    // starts a job, sets a message or logs a failure.
    on_disc_file_selected({Status::selected, {}, ""});
    on_disc_file_selected({Status::busy, {}, "Another file dialog is already open"});
    EXPECT_EQ(active_verification, nullptr);
    EXPECT_TRUE(prelaunch_state().error_text.empty());
    EXPECT_FALSE(log.contains("File selection failed"));

    // No picker: the message is titled for what happened and tells the other ways to give a disc.
    for (Status status : {Status::unsupported, Status::failed}) {
        // Cleared on each pass so that the second status has to set the text itself and cannot
        // pass on what the first one left.
        prelaunch_state().error_text.clear();
        on_disc_file_selected({status, {}, "File selection is not supported on this platform"});
        EXPECT_EQ(prelaunch_state().error_title,
                  nimbrel::ui::escape_rml(translate("prelaunch.file_picker_unavailable_title")));
        EXPECT_EQ(prelaunch_state().error_text,
                  nimbrel::ui::escape_rml(translate("prelaunch.file_picker_unavailable")));
    }
    // Pins the wording of the catalog text: it must name both other ways to give a disc.
    for (const char* way : {"drop", "command line"})
        EXPECT_NE(translate("prelaunch.file_picker_unavailable").find(way), std::string::npos) << way;
    EXPECT_TRUE(log.contains("File selection failed: File selection is not supported on this platform"));

    // Accepted with paths: the first is verified.
    nimbrel::file_select::set_backend(file_dialog_answering("/picked/first.iso"));
    select_disc();
    ASSERT_NE(active_verification, nullptr);
    EXPECT_EQ(active_verification->path, "/picked/first.iso");
    // The state changes only when the job ends.
    EXPECT_EQ(prelaunch_state().disc_path, rejected);
}

// The full path with the real verification: a picked image whose digest is not the accepted
// one, continued at risk, is ready at once on the next run without a full read.
TEST_F(PrelaunchState_, ContinueAtRiskAndTheNextRun) {
    // No verify function is set in this test before the pick, so the file's digest is really
    // computed and gives a hash mismatch.
    const std::string path = write_disc("picked.iso");
    push_prelaunch();
    nimbrel::file_select::set_backend(file_dialog_answering(path));
    select_disc();
    // The job ends on its own thread, and its result reaches the state only as frames run. The
    // modal is waited for separately because it may follow in a later frame.
    ASSERT_TRUE(frames_until([] { return !prelaunch_state().pending_path.empty(); }));
    // Looks up the top document on each call and gives null while that is not a modal, so no
    // pointer is held across frames.
    auto modal = [] { return dynamic_cast<nimbrel::ui::Modal*>(nimbrel::ui::top_document()); };
    ASSERT_TRUE(frames_until([&] { return modal() != nullptr; }));
    EXPECT_EQ(prelaunch_state().pending_result, disc::kHashMismatch);
    EXPECT_FALSE(prelaunch_state().ready);
    // Turns the pending image into the accepted one: the pending path is emptied, and the image
    // becomes ready with its mismatch result kept.
    continue_at_risk(*modal());
    {
        const PrelaunchState& state = prelaunch_state();
        EXPECT_TRUE(state.ready);
        EXPECT_EQ(state.result, disc::kHashMismatch);
        EXPECT_EQ(state.disc_path, path);
        EXPECT_EQ(state.chosen_disc.game_id, "QHWE01");
        EXPECT_TRUE(state.pending_path.empty());
        EXPECT_TRUE(state.error_text.empty());
    }
    // This stored value is what carries the user's decision over to the next run.
    EXPECT_EQ(hmts::config::settings().backend.discVerification.get(), DiscVerificationState::hash_mismatch);

    new_run();
    // From here the counting function replaces the real one, so zero calls at the end proves that
    // the next run started no verification.
    set_verify_function(check_.function());
    const PrelaunchState& next = prelaunch_state();
    EXPECT_TRUE(next.ready);
    EXPECT_EQ(next.result, disc::kHashMismatch);
    EXPECT_EQ(active_verification, nullptr);
    EXPECT_EQ(check_.calls, 0);
}

// A disc refused on the command line: the screen says why, with the image's path and the cause;
// one whose digest alone differs is offered as a picked one is. A dropped file is verified.
TEST_F(PrelaunchState_, ARefusedCommandLineDiscAndADroppedFile) {
    set_verify_function(check_.function());
    using nimbrel::ui::escape_rml;
    // One reference serves the whole test, because each report writes to the same shared object.
    PrelaunchState& state = prelaunch_state();
    const std::string lead = escape_rml(translate("prelaunch.command_line_refused"));
    disc::DiscIdentity other;
    other.game_id = "QZZE01";
    // The angle brackets here and the ampersand in the first path show that such text is escaped
    // before it goes into markup.
    other.title = "Other <Game>";
    disc::DiscIdentity cut;
    cut.message = "Damaged RVZ image: group 3 lies outside the image";
    struct Case {
        std::string path;
        disc::VerificationResult result;
        disc::DiscIdentity disc;
        // Held unescaped. The expected text escapes the path and the cause separately and joins
        // them with line breaks that must stay markup.
        std::string cause;
    } const cases[] = {
        {"/discs/a&b.iso", disc::kWrongGame, other,
         translate("prelaunch.verification.error.wrong_game") + " (QZZE01 \"Other <Game>\")"},
        {"/discs/cut.rvz", disc::kDamaged, cut,
         translate("prelaunch.verification.error.damaged") + " (Damaged RVZ image: group 3 lies outside the image)"},
        {"/discs/gone.iso", disc::kIoError, {}, translate("prelaunch.verification.error.io")},
    };
    for (const Case& c : cases) {
        report_refused_disc(c.path, c.result, c.disc);
        EXPECT_EQ(state.error_title, escape_rml(translate("prelaunch.verification.error_title"))) << c.path;
        EXPECT_EQ(state.error_text, lead + "<br/>" + escape_rml(c.path) + "<br/><br/>" + escape_rml(c.cause));
        EXPECT_TRUE(state.pending_path.empty()) << c.path;
    }
    disc::DiscIdentity ours;
    ours.game_id = "QHWE01";
    // Unlike the three refusals above, a mismatch fills the pending fields for the user to decide
    // on, and the image is not ready until then.
    report_refused_disc("/discs/mine.iso", disc::kHashMismatch, ours);
    // The loop left a title behind, so an empty one shows that this report clears it.
    EXPECT_TRUE(state.error_title.empty()) << "the continue-at-risk modal's own title";
    EXPECT_EQ(state.pending_path, "/discs/mine.iso");
    EXPECT_EQ(state.pending_result, disc::kHashMismatch);
    EXPECT_EQ(state.pending_disc.game_id, "QHWE01");
    EXPECT_FALSE(state.ready);

    open_dropped_disc("/discs/dropped.rvz");
    ASSERT_NE(active_verification, nullptr);
    EXPECT_EQ(active_verification->path, "/discs/dropped.rvz");
}

} // namespace
