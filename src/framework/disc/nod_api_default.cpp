// Verification reads images through the disc-image reader, so every container kind hashes its
// decoded disc.
#include "console/discimage/verification_api.h"
#include "framework/disc/nod_api.h"

namespace nimbrel::disc {

const NodApi& nod_api() { return vantor::discimage::verification_api(); }

} // namespace nimbrel::disc
