#include "platform/ar/vision/bucket_starts.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace lp::vision {
namespace {

// Entries sorted into their buckets, each bucket's in order, with every start where a plain
// count puts it: for fewer buckets than a block holds, for many, for entries without a bucket,
// and for a block holding more entries than 16 bits count (then starts are kept plain).
TEST(BucketStarts, SortsEntriesIntoTheirBucketsAndFindsEachStart) {
    struct Case {
        const char* what;
        int bits;
        size_t entries;
        int crowded;  // out of 100: entries in bucket 5, the rest spread at random
    };
    const Case cases[] = {
        {"fewer buckets than a block", 4, 300, 0},
        {"many blocks", 12, 5000, 0},
        {"one bucket holding most", 10, 3000, 90},
        {"a block beyond 16 bits", 8, 80000, 99},  // some 71,000 in bucket 5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 rng(7);
        const size_t buckets = size_t{1} << c.bits;
        std::vector<long> bucketOf(c.entries);
        for (long& b : bucketOf) {
            if (rng() % 10 == 0) b = -1;  // no bucket: left out
            else b = int(rng() % 100) < c.crowded ? 5 : long(rng() % buckets);
        }
        BucketStarts starts;
        std::vector<uint32_t> sorted;
        starts.Sort(c.bits, c.entries, [&](size_t i) { return bucketOf[i]; }, sorted);

        std::vector<uint32_t> expected;
        std::vector<size_t> expectedStart(buckets + 1, 0);
        for (size_t b = 0; b < buckets; ++b) {
            expectedStart[b] = expected.size();
            for (size_t i = 0; i < c.entries; ++i)
                if (bucketOf[i] == long(b)) expected.push_back(uint32_t(i));
        }
        expectedStart[buckets] = expected.size();
        ASSERT_EQ(sorted, expected);
        for (size_t b = 0; b <= buckets; ++b) ASSERT_EQ(starts[b], expectedStart[b]) << "bucket " << b;
    }
}

}  // namespace
}  // namespace lp::vision
