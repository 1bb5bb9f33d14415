#pragma once
// BucketStarts: where each of a hash table's buckets starts among its entries, sorted by bucket,
// in about two bytes a bucket instead of four: a 32-bit start for each block of 64 buckets, and
// each bucket's start within its block in 16 bits. A block holding more entries than 16 bits
// count (only ever a pathological book) makes the table keep plain 32-bit starts.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lp::vision {

class BucketStarts {
public:
    // Sorts the entries i < n that have a bucket (bucketOf(i) >= 0, below 2^bits) into `sorted`,
    // bucket by bucket, each bucket's in the order of i.
    template <class BucketOf>
    void Sort(int bits, size_t n, BucketOf&& bucketOf, std::vector<uint32_t>& sorted);

    // The first place in `sorted` of bucket `b`; b = 2^bits gives the end.
    uint32_t operator[](size_t b) const { return plain_.empty() ? block_[b >> kBlockBits] + within_[b] : plain_[b]; }
    // Asks the memory for bucket b's start (and the next's), to be read soon.
    void Prefetch(size_t b) const {
#if defined(__GNUC__)
        if (plain_.empty()) {
            __builtin_prefetch(&within_[b]);
            __builtin_prefetch(&block_[b >> kBlockBits]);
        } else {
            __builtin_prefetch(&plain_[b]);
        }
#endif
    }

private:
    static constexpr int kBlockBits = 6;
    static constexpr size_t kBlockMask = (size_t{1} << kBlockBits) - 1;

    std::vector<uint32_t> block_;   // per block, and one for the end
    std::vector<uint16_t> within_;  // per bucket, and one for the end
    std::vector<uint32_t> plain_;   // instead of both, when a block overflows 16 bits
};

template <class BucketOf>
void BucketStarts::Sort(int bits, size_t n, BucketOf&& bucketOf, std::vector<uint32_t>& sorted) {
    const size_t buckets = size_t{1} << bits, blocks = (buckets >> kBlockBits) + 1;
    block_.assign(blocks + 1, 0);
    within_.assign(buckets + 1, 0);
    plain_.clear();
    size_t total = 0;
    for (size_t i = 0; i < n; ++i) {
        const long b = bucketOf(i);
        if (b < 0) continue;
        ++within_[size_t(b)];  // may wrap: then its block is too full, as checked next
        ++block_[(size_t(b) >> kBlockBits) + 1];
        ++total;
    }
    bool wide = false;
    for (size_t k = 1; k <= blocks; ++k) wide = wide || block_[k] > UINT16_MAX;
    sorted.resize(total);
    if (wide) {
        block_.clear();
        within_.clear();
        plain_.assign(buckets + 1, 0);
        for (size_t i = 0; i < n; ++i)
            if (const long b = bucketOf(i); b >= 0) ++plain_[size_t(b) + 1];
        for (size_t k = 1; k <= buckets; ++k) plain_[k] += plain_[k - 1];
        for (size_t i = 0; i < n; ++i)
            if (const long b = bucketOf(i); b >= 0) sorted[plain_[size_t(b)]++] = uint32_t(i);
        for (size_t k = buckets; k > 0; --k) plain_[k] = plain_[k - 1];
        plain_[0] = 0;
        return;
    }
    // Counts to starts: within each block, and of the blocks.
    uint16_t run = 0;
    for (size_t k = 0; k <= buckets; ++k) {
        if ((k & kBlockMask) == 0) run = 0;
        const uint16_t count = within_[k];
        within_[k] = run;
        run = uint16_t(run + count);
    }
    for (size_t k = 1; k <= blocks; ++k) block_[k] += block_[k - 1];
    // Filling moves each start on to its bucket's end, the next bucket's start within the block.
    for (size_t i = 0; i < n; ++i)
        if (const long b = bucketOf(i); b >= 0) sorted[block_[size_t(b) >> kBlockBits] + within_[size_t(b)]++] = uint32_t(i);
    for (size_t k = buckets; k > 0; --k) within_[k] = (k & kBlockMask) ? within_[k - 1] : 0;
    within_[0] = 0;
}

}  // namespace lp::vision
