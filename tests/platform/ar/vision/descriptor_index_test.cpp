#include "platform/ar/vision/descriptor_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace lp::vision {
namespace {

// Pages of random descriptors, every third feature marked shared; unrelated random
// descriptors lie about 128 bits apart, so only planted copies come near each other.
TargetRecord RandomPage(int features, uint64_t seed) {
    cv::RNG rng(seed);
    TargetRecord page;
    page.name = "page" + std::to_string(seed);
    page.descriptors.create(features, DescriptorIndex::kDescriptorBytes, CV_8UC1);
    rng.fill(page.descriptors, cv::RNG::UNIFORM, 0, 256);
    for (int i = 0; i < features; ++i) {
        cv::KeyPoint k(cv::Point2f(static_cast<float>(i), static_cast<float>(i)), 31);
        if (i % 3 == 2) k.class_id = kSharedFeature;
        page.keypoints.push_back(k);
    }
    return page;
}

// `from` with `flips` of its bits turned over.
std::vector<uint8_t> Near(const uint8_t* from, int flips, cv::RNG& rng) {
    std::vector<uint8_t> d(from, from + DescriptorIndex::kDescriptorBytes);
    for (int f = 0; f < flips; ++f) {
        const int bit = rng.uniform(0, 256);
        d[size_t(bit / 8)] ^= uint8_t(1u << (bit % 8));
    }
    return d;
}

std::vector<std::pair<int, int>> Pages(DescriptorIndex& index, const uint8_t* query) {
    std::vector<DescriptorIndex::PageHit> hits;
    index.PagesNear(query, 60, nullptr, hits);
    std::vector<std::pair<int, int>> pages;
    for (const auto& h : hits) pages.emplace_back(h.page, h.distance);
    std::sort(pages.begin(), pages.end());
    return pages;
}

DescriptorIndex Indexed(const std::vector<TargetRecord>& pages, const IndexKeys* keys) {
    DescriptorIndex index(VotingIndexOptions());
    for (size_t t = 0; t < pages.size(); ++t) index.Add(int(t), pages[t]);
    index.Build(keys);
    return index;
}

// The keys a book's tracker data keeps lay out the index that choosing them anew would; keys
// that do not fit these options or features are not used, and the index still finds its pages.
TEST(DescriptorIndex, KeptKeysLayOutTheIndexChoosingThemWould) {
    const std::vector<TargetRecord> pages{RandomPage(900, 1), RandomPage(700, 2), RandomPage(800, 3)};
    const IndexKeys kept = DescriptorIndex::ChooseKeys(pages, VotingIndexOptions());
    ASSERT_EQ(kept.tables.size(), 8u);
    IndexKeys fewerTables = kept, shorter = kept;
    fewerTables.tables.pop_back();
    for (auto& bits : shorter.tables) bits.pop_back();
    DescriptorIndex chosen = Indexed(pages, nullptr);

    struct Case {
        const char* what;
        const IndexKeys* keys;
    };
    for (const Case& c : {Case{"the kept keys", &kept}, Case{"keys of fewer tables", &fewerTables},
                          Case{"keys of fewer bits", &shorter}}) {
        SCOPED_TRACE(c.what);
        DescriptorIndex index = Indexed(pages, c.keys);
        cv::RNG rng(7);
        int found = 0;
        for (int q = 0; q < 300; ++q) {
            const int page = q % 3, feature = rng.uniform(0, pages[size_t(page)].descriptors.rows);
            const std::vector<uint8_t> query = Near(pages[size_t(page)].descriptors.ptr(feature), 12, rng);
            const auto hits = Pages(index, query.data());
            ASSERT_EQ(hits, Pages(chosen, query.data())) << "query " << q;
            const bool voting = !IsShared(pages[size_t(page)].keypoints[size_t(feature)]);
            const bool hit = std::any_of(hits.begin(), hits.end(), [&](const auto& h) { return h.first == page; });
            if (!voting) {
                EXPECT_FALSE(hit) << "a shared feature votes for no page";
            }
            found += voting && hit;
        }
        EXPECT_GT(found, 150) << "of about 200 voting features, 12 bits off";
    }
}

// Books are added one at a time and searched together; what a later book shows alike with an earlier one is
// found across them (and only there), and once muted is found no more.
TEST(DescriptorIndex, BooksAreSearchedTogetherAndWhatTheyShareIsFoundAcrossThem) {
    std::vector<TargetRecord> pages{RandomPage(600, 11), RandomPage(600, 12), RandomPage(600, 13)};
    cv::RNG rng(5);
    // Page 2 (the second book) prints 40 of page 0's voting features nearly alike.
    std::vector<std::pair<int, int>> planted;  // (page 0's feature, page 2's)
    for (int i = 0; i < 40; ++i) {
        const int from = 3 * i, to = 3 * i + 1;
        const std::vector<uint8_t> copy = Near(pages[0].descriptors.ptr(from), 6, rng);
        std::copy(copy.begin(), copy.end(), pages[2].descriptors.ptr(to));
        planted.emplace_back(from, to);
    }
    DescriptorIndex index(VotingIndexOptions());
    index.Add(0, pages[0]);
    index.Add(1, pages[1]);
    index.Build();
    EXPECT_TRUE(index.SharedWithEarlierBooks(32).empty()) << "one book shares with none";
    index.Add(2, pages[2]);
    index.Build();
    ASSERT_EQ(index.size(), 1800u);

    std::set<std::pair<int, int>> shared;  // (page, feature)
    for (const int e : index.SharedWithEarlierBooks(32)) shared.emplace(index.entry(e).target, index.entry(e).keypoint);
    std::set<std::pair<int, int>> expected;
    for (const auto& [from, to] : planted) {
        expected.emplace(0, from);
        expected.emplace(2, to);
    }
    EXPECT_EQ(shared, expected);

    const auto votesFor = [&](int page, int feature) {
        const auto hits = Pages(index, pages[size_t(page)].descriptors.ptr(feature));
        return std::any_of(hits.begin(), hits.end(), [&](const auto& h) { return h.first == page; });
    };
    EXPECT_TRUE(votesFor(2, 0)) << "a page of the later book is found";
    EXPECT_TRUE(votesFor(0, planted[0].first));
    for (int e = 0; e < int(index.size()); ++e)
        if (shared.contains({index.entry(e).target, index.entry(e).keypoint})) index.Mute(e);
    for (const auto& [from, to] : planted) {
        EXPECT_FALSE(votesFor(0, from));
        EXPECT_FALSE(votesFor(2, to));
    }
    std::vector<std::pair<int, int>> near;
    index.Near(pages[2].descriptors.ptr(planted[0].second), 32, near);
    EXPECT_TRUE(near.empty()) << "muted entries are found no more";
    EXPECT_TRUE(votesFor(2, 0)) << "what is not shared still votes";
}

}  // namespace
}  // namespace lp::vision
