#pragma once
// DescriptorIndex: one index over the binary descriptors of every loaded page, so finding the
// pages a camera frame shows costs about the same for one page as for a thousand. Locality-
// sensitive hashing: each table keys a descriptor by a fixed sample of its bits; a query looks
// in its own bucket and in the buckets one bit away, in every table.
// Built for voting: which pages have features like this one, fast, for any number of pages.
#include <opencv2/core.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace lp::vision {

struct TargetRecord;

struct IndexOptions {
    int tables = 8;
    // 0: chosen from the number of entries at Build, so a bucket holds about half an entry
    // whether one page is loaded or a thousand.
    int keyBits = 0;
    bool probeNeighbours = true;  // also the buckets whose key differs in one bit
    bool skipShared = false;      // leave out the features other pages share (kSharedFeature)
    uint32_t seed = 0x5eed;
};

class DescriptorIndex {
public:
    static constexpr int kDescriptorBytes = 32;

    struct Entry {
        int target = -1;
        int keypoint = -1;
    };

    explicit DescriptorIndex(const IndexOptions& options = {});

    void Clear();
    // Queues a page's descriptors under `target`; Build() makes them searchable. Throws
    // std::invalid_argument for descriptors that are not 32-byte binary rows.
    void Add(int target, const TargetRecord& record);
    void Build();

    size_t size() const { return entries_.size(); }
    const Entry& entry(int i) const { return entries_[static_cast<size_t>(i)]; }
    const uint8_t* descriptor(int i) const {
        return reinterpret_cast<const uint8_t*>(&words_[static_cast<size_t>(i) * kWords]);
    }

    struct PageHit {
        int page = -1;
        int distance = 256;  // of the page's nearest entry
        int entry = -1;      // that entry
    };
    // The pages with an entry within `maxDistance` of `query`, each once with its nearest;
    // `skip` (optional, one flag per page) hides pages.
    void PagesNear(const uint8_t* query, int maxDistance, const std::vector<uint8_t>* skip, std::vector<PageHit>& pages);
    // The pages with an entry within `maxDistance` of `query`, each once with the nearest of
    // its entries found; the search stops once more than `most` pages are found, so what many
    // pages share costs no more than what few do. Safe to call from several threads at once.
    void PagesWithin(const uint8_t* query, int maxDistance, size_t most, std::vector<PageHit>& pages) const;
    // Every entry within `maxDistance` that the tables find, as (entry, distance); an entry
    // found in several tables is listed as often. Safe to call from several threads at once.
    void Near(const uint8_t* query, int maxDistance, std::vector<std::pair<int, int>>& found) const;

    static int Distance(const uint8_t* a, const uint8_t* b);

private:
    static constexpr int kWords = kDescriptorBytes / 8;

    void ChooseBits();
    uint32_t Key(int table, const uint64_t* words) const;
    template <class Visit>
    void Probe(const uint64_t* query, Visit&& visit) const;

    IndexOptions options_;
    std::vector<std::vector<int>> bits_;              // per table: the sampled bit positions
    std::vector<std::vector<uint32_t>> offsets_;      // per table: bucket starts, 2^keyBits + 1
    std::vector<std::vector<uint32_t>> buckets_;      // per table: entry numbers, by bucket
    std::vector<uint64_t> words_;                     // descriptors, kWords words each
    std::vector<Entry> entries_;
    std::vector<uint32_t> pageStamp_;                 // per page: the query that last found it
    std::vector<uint32_t> pageSlot_;                  // per page: its place in that query's hits
    uint32_t stamp_ = 0;
    bool autoKeyBits_ = false;
};

}  // namespace lp::vision
