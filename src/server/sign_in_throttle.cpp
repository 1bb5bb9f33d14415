/*
 * Counts failures per key under one mutex and turns them into a time before which Wait reports a
 * delay; a success erases the key's entry.
 */
#include "server/sign_in_throttle.h"

#include <algorithm>

namespace lp::server {
namespace {
constexpr size_t kPruneAbove = 100000;
}

int64_t SignInThrottle::Wait(const std::string& key, int64_t now) const {
    std::lock_guard lock(mutex_);
    const auto found = entries_.find(key);
    if (found == entries_.end()) return 0;
    return std::max<int64_t>(0, found->second.blockedUntil - now);
}

void SignInThrottle::Failed(const std::string& key, int64_t now) {
    std::lock_guard lock(mutex_);
    if (entries_.size() > kPruneAbove) Prune(now);
    Entry& entry = entries_[key];
    if (now - entry.last > policy_.window) entry.failures = 0;
    entry.last = now;
    if (++entry.failures >= policy_.freeFailures) {
        // With the defaults the 5th failure waits 30 seconds, the 6th 60, and the 10th 960, cut to
        // 900. Capping the shift at 20 keeps a long run of failures from overflowing.
        const int64_t doublings = std::min<int64_t>(entry.failures - policy_.freeFailures, 20);
        entry.blockedUntil = now + std::min(policy_.firstWait << doublings, policy_.maxWait);
    }
}

void SignInThrottle::Succeeded(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

void SignInThrottle::Prune(int64_t now) {
    // An entry still blocking stays even when its window has passed.
    std::erase_if(entries_, [&](const auto& item) { return now - item.second.last > policy_.window && item.second.blockedUntil <= now; });
}

}  // namespace lp::server
