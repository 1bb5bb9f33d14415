/*
 * Draws kernel random bytes in batches of 64 and maps them to letters and digits until the id is
 * long enough.
 */
#include "platform/backend/random_id.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace lp::backend {

std::string RandomAlphanumeric(size_t length) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned kLetters = sizeof kAlphabet - 1;  // 62
    std::string id;
    id.reserve(length);
    unsigned char bytes[64];
    while (id.size() < length) {
        ssize_t n = ::getrandom(bytes, sizeof bytes, 0);
        // A signal can interrupt the call, so it is tried again; other failures throw, so no
        // caller gets a short id.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("the system's random generator failed");
        // 248 = 4 * 62: a byte below it maps evenly onto the alphabet; the rest are drawn again.
        for (ssize_t i = 0; i < n && id.size() < length; ++i)
            if (bytes[i] < 4 * kLetters) id += kAlphabet[bytes[i] % kLetters];
    }
    return id;
}

}  // namespace lp::backend
