/*
 * Holds the one table behind services(); installing assigns over it, so references to it stay
 * valid.
 */
#include "port/core/services.h"

namespace hmts {

namespace {

Services& table() {
    static Services s = standin_services();
    return s;
}

} // namespace

Services& services() { return table(); }

void install_services(Services replacement) { table() = std::move(replacement); }

} // namespace hmts
