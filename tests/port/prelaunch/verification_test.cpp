// The background verification: its outcome applied to the shared state, the progress modal,
// cancelling, a new pick while a job runs, a throwing worker, and a modal destroyed mid-job.
#include "prelaunch_fixture.h"

#include "framework/crash/crash.h"
#include "framework/fs/location.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/modal.h"
#include "port/ui/catalog.h"
#include "support/log_capture.h"
#include "support/wait_for.h"

namespace {

using namespace hmts::ui;
namespace disc = hmts::disc;
using nimbrel::ui::escape_rml;
using orv::test::LogCapture;

class Verification : public orv_test::PrelaunchTest {
protected:
    DiscVerificationModal* modal() { return dynamic_cast<DiscVerificationModal*>(nimbrel::ui::top_document()); }
    nimbrel::ui::Modal* message_modal() { return dynamic_cast<nimbrel::ui::Modal*>(nimbrel::ui::top_document()); }
    static std::string inner(Rml::Element* element) { return element ? element->GetInnerRML() : std::string(); }
    // The screen, a driven job for `path` and the modal the next frame pushes for it.
    DiscVerificationModal* verify_over_screen(const std::string& path) {
        set_verify_function(check_.function());
        push_prelaunch();
        start_verification(path);
        frame();
        return modal();
    }
};

TEST_F(Verification, FormatSizeThresholds) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},         {1023, "1023 B"},         {1024, "1 KiB"},          {1048575, "1024 KiB"},
        {1048576, "1 MiB"}, {1073741823, "1024 MiB"}, {1073741824, "1.00 GiB"}, {1503238554, "1.40 GiB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(format_size(bytes), text) << bytes;
}

TEST_F(Verification, AFinishedJobUpdatesTheSharedState) {
    disc::DiscIdentity earlier;
    earlier.game_id = "QHWE01";
    disc::DiscIdentity picked;
    picked.game_id = "QHWE01";
    picked.revision = 1;
    struct Case {
        disc::VerificationResult result;
        const char* key; // text left for the next modal; null: none
        bool pending;
        bool takes_the_pick;
    } const cases[] = {
        {disc::kVerified, nullptr, false, true},
        {disc::kHashMismatch, "prelaunch.verification.error.hash_mismatch", true, false},
        {disc::kCanceled, "prelaunch.verification.error.canceled", false, false},
        {disc::kIoError, "prelaunch.verification.error.io", false, false},
        {disc::kInvalidImage, "prelaunch.verification.error.invalid_image", false, false},
        {disc::kDamaged, "prelaunch.verification.error.damaged", false, false},
        {disc::kWrongGame, "prelaunch.verification.error.wrong_game", false, false},
        {disc::kWrongVersion, "prelaunch.verification.error.wrong_version", false, false},
        {disc::kUnknown, "prelaunch.verification.error.unknown", false, false},
        {42, "prelaunch.verification.error.unknown", false, false},
    };
    for (const Case& c : cases) {
        new_run();
        // An earlier ready disc, and a stale report.
        PrelaunchState& state = prelaunch_state();
        accept_disc("/earlier.iso", earlier, disc::kVerified);
        state.error_text = "stale";
        state.pending_path = "/stale.iso";
        store_verification_result({"/picked.iso", picked, c.result});
        EXPECT_EQ(state.error_text, c.key ? escape_rml(translate(c.key)) : "") << int(c.result);
        EXPECT_EQ(state.pending_path, c.pending ? "/picked.iso" : "") << int(c.result);
        EXPECT_EQ(state.pending_result, c.pending ? disc::kHashMismatch : disc::kUnknown) << int(c.result);
        EXPECT_EQ(state.pending_disc.revision, c.pending ? 1 : 0) << int(c.result);
        EXPECT_TRUE(state.ready) << int(c.result);
        EXPECT_EQ(state.disc_path, c.takes_the_pick ? "/picked.iso" : "/earlier.iso") << int(c.result);
        EXPECT_EQ(state.chosen_path, state.disc_path) << int(c.result);
    }
    EXPECT_EQ(verification_result_key(disc::kVerified), translate("prelaunch.verification.success"));
}

TEST_F(Verification, TheModalShowsProgressAndCancels) {
    DiscVerificationModal* shown = verify_over_screen("/images/big.iso");
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(verification_modal_open);
    // Size not known yet.
    ASSERT_TRUE(frames_until([&] { return check_.calls == 1; }));
    frame();
    EXPECT_EQ(inner(shown->file_line), nimbrel::fs::display_location("/images/big.iso"));
    EXPECT_EQ(inner(shown->detail_line), escape_rml(translate("prelaunch.verification.opening")));
    EXPECT_EQ(shown->progress_bar->GetAttribute<float>("value", -1), 0.0f);
    // Halfway, then past the end.
    check_.total = 4u << 20;
    check_.done = 2u << 20;
    ASSERT_TRUE(frames_until([&] { return inner(shown->detail_line) == "2 MiB / 4 MiB (50%)"; }));
    EXPECT_FLOAT_EQ(shown->progress_bar->GetAttribute<float>("value", -1), 0.5f);
    check_.done = 5u << 20;
    ASSERT_TRUE(frames_until([&] { return inner(shown->detail_line) == "5 MiB / 4 MiB (100%)"; }));
    EXPECT_FLOAT_EQ(shown->progress_bar->GetAttribute<float>("value", -1), 1.0f);

    // Left and right are swallowed; back cancels, and cancelling again changes nothing.
    Rml::Event event = orv_test::nav_event(nullptr);
    EXPECT_TRUE(shown->handle_nav(event, nimbrel::ui::NavLeft));
    EXPECT_TRUE(shown->handle_nav(event, nimbrel::ui::NavRight));
    EXPECT_FALSE(shown->handle_nav(event, nimbrel::ui::NavDown));
    EXPECT_TRUE(shown->handle_nav(event, nimbrel::ui::NavBack));
    EXPECT_TRUE(shown->cancel_requested);
    EXPECT_EQ(shown->cancel_button->label(), translate("prelaunch.verification.cancelling"));
    EXPECT_TRUE(shown->cancel_button->disabled());
    shown->cancel();
    EXPECT_TRUE(shown->handle_nav(event, nimbrel::ui::NavMenu));

    // The worker ends with canceled: the modal closes and the error modal follows, once.
    ASSERT_TRUE(frames_until([&] { return message_modal() != nullptr; }));
    EXPECT_EQ(check_.cancelled, 1);
    EXPECT_EQ(active_verification, nullptr);
    EXPECT_FALSE(verification_modal_open);
    EXPECT_EQ(prelaunch_state().error_text, escape_rml(translate("prelaunch.verification.error.canceled")));
    EXPECT_FALSE(prelaunch_state().ready);
    // OK returns to the screen with the previous state; the text is not shown again.
    nimbrel::ui::Modal* error = message_modal();
    ASSERT_EQ(error->actions().size(), 1u);
    Rml::Event back = orv_test::nav_event(nullptr);
    error->handle_nav(back, nimbrel::ui::NavBack);
    ASSERT_TRUE(frames_until([&] { return dynamic_cast<Prelaunch*>(nimbrel::ui::top_document()) != nullptr; }));
    EXPECT_TRUE(prelaunch_state().error_text.empty());
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_NE(dynamic_cast<Prelaunch*>(nimbrel::ui::top_document()), nullptr);
}

TEST_F(Verification, ANewPickReplacesTheRunningJob) {
    DiscVerificationModal* shown = verify_over_screen("/images/first.iso");
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(frames_until([&] { return check_.calls == 1; }));
    const size_t documents = nimbrel::ui::stack_size();

    start_verification("/images/second.iso");
    // The old job was cancelled and joined before the new one started.
    EXPECT_EQ(check_.cancelled, 1);
    ASSERT_NE(active_verification, nullptr);
    EXPECT_EQ(active_verification->path, "/images/second.iso");
    frame();
    // The open modal goes on with the new job; no second modal.
    EXPECT_EQ(modal(), shown);
    EXPECT_EQ(nimbrel::ui::stack_size(), documents);
    EXPECT_EQ(inner(shown->file_line), nimbrel::fs::display_location("/images/second.iso"));

    check_.release = true;
    ASSERT_TRUE(frames_until([&] { return prelaunch_state().ready; }));
    EXPECT_EQ(prelaunch_state().disc_path, "/images/second.iso");
    EXPECT_EQ(check_.calls, 2);
    EXPECT_EQ(active_verification, nullptr);
    // Starting nothing does nothing.
    start_verification("");
    EXPECT_EQ(active_verification, nullptr);
}

TEST_F(Verification, AThrowingWorkerGivesTheUnknownText) {
    check_.throws = true;
    set_verify_function(check_.function());
    LogCapture log;
    start_verification("/images/broken.iso");
    ASSERT_TRUE(orv::test::wait_for([] { return active_verification->finished.load(); }));
    std::optional<FinishedVerification> done = take_finished_verification();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->result, disc::kUnknown);
    EXPECT_EQ(done->path, "/images/broken.iso");
    EXPECT_TRUE(log.contains("Disc verification failed for '/images/broken.iso': reader exploded"));
    store_verification_result(*done);
    EXPECT_EQ(prelaunch_state().error_text, escape_rml(translate("prelaunch.verification.error.unknown")));
    EXPECT_FALSE(take_finished_verification());
}

// The job's thread has its alternate signal stack, so a fault while reading the image is reported.
TEST_F(Verification, TheJobRunsWithItsCrashStack) {
    std::atomic<int> prepared{-1};
    set_verify_function([&](const std::string&, nimbrel::disc::VerifyProgress&, disc::DiscIdentity&) {
        prepared = nimbrel::crash::thread_prepared() ? 1 : 0;
        return disc::kVerified;
    });
    start_verification("/images/any.iso");
    ASSERT_TRUE(orv::test::wait_for([] { return active_verification->finished.load(); }));
    EXPECT_EQ(prepared.load(), 1);
    stop_verification();
}

// A modal closed by the framework while its job runs hands the job to a new modal on the next
// frame over the screen, so the job's result is taken and the screen does not stay verifying.
TEST_F(Verification, AModalDestroyedMidJobIsReplaced) {
    set_verify_function(check_.function());
    Prelaunch* screen = push_prelaunch();
    start_verification("/images/slow.iso");
    frame();
    DiscVerificationModal* first = modal();
    ASSERT_NE(first, nullptr);
    first->hide_now(true);
    // The framework drops it at its next update; the screen is on top again and pushes a new one.
    frame();
    EXPECT_EQ(nimbrel::ui::top_document(), screen);
    EXPECT_FALSE(verification_modal_open);
    ASSERT_NE(active_verification, nullptr);
    ASSERT_TRUE(frames_until([&] { return modal() != nullptr; }));
    check_.release = true;
    ASSERT_TRUE(frames_until([] { return prelaunch_state().ready; }));
    EXPECT_EQ(active_verification, nullptr);
    EXPECT_FALSE(verification_modal_open);
}

} // namespace
