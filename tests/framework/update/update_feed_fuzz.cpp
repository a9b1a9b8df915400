// Feeds replies of the update feed (a release record or a list of releases) to the update
// check, in both of its modes.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/update/update.h"
#include "support/fuzz_input.h"

namespace {

const std::vector<std::string> kSamples = {
    R"([{"tag_name":"v2.0.0","draft":true},{"tag_name":"v1.1.0","name":"N","html_url":"u","body":"b",)"
    R"("assets":[{"name":"a.zip","browser_download_url":"d","digest":"sha256:1"},7,{"name":5}]}])",
    R"({"tag_name":"v1.1.0-rc.1","prerelease":true,"assets":[{"name":"x.tar.gz","browser_download_url":"e"}]})",
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    nimbrel::http::Result reply;
    reply.status = 200;
    reply.body = orv::fuzz::patched_sample(kSamples, data, size);
    for (bool list : {true, false}) nimbrel::update::evaluate(reply, "v1.0.0", list);
    return 0;
}
