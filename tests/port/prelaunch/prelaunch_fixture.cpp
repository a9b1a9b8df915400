#include "prelaunch_fixture.h"

#include "framework/file_select/file_select.h"
#include "framework/ui/document_stack.h"
#include "port/config/settings.h"
#include "port/core/services.h"
#include "port/main/disc_status.h"
#include "port/ui/catalog.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace orv_test {

hmts::ui::VerifyFunction DrivenCheck::function() {
    return [this](const std::string&, nimbrel::disc::VerifyProgress& progress, hmts::disc::DiscIdentity& disc) {
        ++calls;
        if (throws) throw std::runtime_error("reader exploded");
        // Size and progress are copied again on each pass, about once a millisecond, so a test can
        // move them while the check is held here.
        while (!release && !progress.cancel_requested) {
            progress.bytes_total = total.load();
            progress.bytes_done = done.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A release wins over a cancel: with both set, the check returns the chosen result and is
        // not counted as cancelled.
        if (progress.cancel_requested && !release) {
            ++cancelled;
            return hmts::disc::VerificationResult(hmts::disc::kCanceled);
        }
        disc.game_id = "QHWE01";
        disc.revision = 0;
        return hmts::disc::VerificationResult(result.load());
    };
}

void PrelaunchTest::SetUp() {
    PortUiTest::SetUp();
    hmts::Services services = hmts::standin_services();
    services.audio_set_master_volume = [](int) {};
    hmts::install_services(std::move(services));
    hmts::ui::load_catalogs();
    std::filesystem::create_directories(dir_.path() / "data");
    hmts::config::load_settings(dir_.path() / "data", {});
    // No request leaves the machine unless a test points the feed at its loopback server.
    hmts::config::settings().backend.checkForUpdates.set(false, true);
    accept(nimbrel::disc::Digest{1});
    new_run();
}

hmts::ui::Prelaunch* PrelaunchTest::push_prelaunch() {
    auto* screen = static_cast<hmts::ui::Prelaunch*>(
        nimbrel::ui::push_document(std::make_unique<hmts::ui::Prelaunch>(), true, false));
    frame();
    return screen;
}

void PrelaunchTest::TearDown() {
    hmts::ui::stop_verification();
    check_.release = true;
    hmts::ui::update_task = {};
    hmts::ui::update_result.reset();
    hmts::ui::set_verify_function({});
    hmts::ui::reset_prelaunch_state();
    // The expected images are registered by pointer to a member of this fixture, so the pointer
    // has to go before the fixture does.
    hmts::disc::set_expected_images(nullptr);
    nimbrel::file_select::set_backend({});
    hmts::config::shutdown_settings();
    PortUiTest::TearDown();
}

std::string PrelaunchTest::write_disc(const std::string& name, const std::string& game_id) {
    orv::fixtures::DiscSpec spec;
    spec.game_id = game_id;
    spec.files = {{"/COPYDATE", orv::fixtures::pattern_bytes(1, 0x3C), std::nullopt}};
    const orv::fixtures::Bytes bytes = orv::fixtures::build_disc_image(spec);
    const std::filesystem::path path = dir_.path() / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

void PrelaunchTest::accept(const nimbrel::disc::Digest& digest) {
    // Both values are members, not locals, because the registered pointer must stay good until the
    // teardown clears it.
    accepted_ = {{"QHWE01", 0, 0, digest}};
    images_ = {accepted_, {}};
    hmts::disc::set_expected_images(&images_);
}

void PrelaunchTest::remember(const std::string& path, hmts::DiscVerificationState state) {
    auto& backend = hmts::config::settings().backend;
    backend.discPath.set(path, true);
    backend.discVerification.set(state, true);
}

void PrelaunchTest::new_run() {
    // Joining the job first keeps it from running on into the state that is reset below.
    hmts::ui::stop_verification();
    hmts::ui::verification_modal_open = false;
    hmts::ui::reset_prelaunch_state();
}

} // namespace orv_test
