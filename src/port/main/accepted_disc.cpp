/*
 * Gathers the build-time ORV_ macros into the config from which disc_status.cpp makes its built-in
 * list.
 */
#include "port/main/accepted_disc.h"

namespace hmts::disc {

AcceptedDiscConfig build_accepted_disc() {
    return {ORV_ACCEPTED_DISC_ID, ORV_ACCEPTED_DISC_NUMBER, ORV_ACCEPTED_DISC_VERSION, ORV_ACCEPTED_DISC_DIGEST,
            ORV_OTHER_RELEASE_IDS};
}

} // namespace hmts::disc
