#pragma once
// Back-off after failed attempts, per key (an e-mail, a client address): while failures come
// within `window` of each other, from the `freeFailures`-th on the key waits a time that doubles
// from `firstWait` up to `maxWait`. Kept in memory: a restart forgives, a flood cannot grow it
// without bound (keys past their window are dropped once it is large).
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lp::server {

class SignInThrottle {
public:
    struct Policy {
        int64_t freeFailures = 5;
        int64_t window = 15 * 60;
        int64_t firstWait = 30;
        int64_t maxWait = 15 * 60;
    };
    explicit SignInThrottle(Policy policy) : policy_(policy) {}

    // Seconds `key` must still wait at `now`; 0 when it may try.
    int64_t Wait(const std::string& key, int64_t now) const;
    void Failed(const std::string& key, int64_t now);
    void Succeeded(const std::string& key);

private:
    struct Entry {
        int64_t failures = 0, last = 0, blockedUntil = 0;
    };
    void Prune(int64_t now);

    Policy policy_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace lp::server
