/*
 * Computes SHA-1 digests in one call to libcrypto's EVP interface and compares them with stored
 * ones.
 */
#include "console/discimage/sha1.h"

#include "console/discimage/error.h"

#include <openssl/evp.h>

#include <cstring>

namespace vantor::discimage {

Sha1Digest sha1(std::span<const uint8_t> bytes) {
    Sha1Digest out{};
    unsigned int size = 0;
    // A digest of any length but 20 bytes counts as a failure too, so the zero-filled `out` is not
    // returned as a result.
    if (!EVP_Digest(bytes.data(), bytes.size(), out.data(), &size, EVP_sha1(), nullptr) || size != out.size())
        fail_other("SHA-1 digest could not be computed");
    return out;
}

bool sha1_matches(std::span<const uint8_t> bytes, const uint8_t* stored) {
    const Sha1Digest digest = sha1(bytes);
    return std::memcmp(digest.data(), stored, digest.size()) == 0;
}

} // namespace vantor::discimage
