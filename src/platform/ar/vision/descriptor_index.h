#pragma once
// DescriptorIndex: one index over the binary descriptors of every loaded page, so finding the
// pages a camera frame shows costs about the same for one page as for a thousand. Locality-
// sensitive hashing: each table keys a descriptor by a fixed sample of its bits; a query looks
// in its own bucket and in the buckets one bit away, in every table.
// Built for voting: which pages have features like this one, fast, for any number of pages.
// Pages come a book at a time, every book with keys of its own: a book's keys are chosen when
// its tracker data is made, and adding a book lays out its buckets alone.
#include <opencv2/core.hpp>

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "platform/ar/vision/bucket_starts.h"
#include "platform/ar/vision/target_record.h"

namespace lp::vision {

struct IndexOptions {
    int tables = 8;
    // 0: chosen from the number of entries of a book, so a bucket holds about half an entry
    // whether one page is loaded or a thousand.
    int keyBits = 0;
    bool probeNeighbours = true;  // also the buckets whose key differs in one bit
    bool skipShared = false;      // leave out the features that do not vote (Votes: shared, far)
    uint32_t seed = 0x5eed;
};

// The detector's own index: what pages share is kept out of the vote. A book's tracker data
// keeps the keys this index chooses for it.
inline IndexOptions VotingIndexOptions() {
    IndexOptions o;
    o.skipShared = true;
    return o;
}

class DescriptorIndex {
public:
    static constexpr int kDescriptorBytes = 32;

    // Every feature of every page added has an entry, numbered in the order added; the tables
    // hold those that vote (with skipShared, not the shared ones, and none muted).
    struct Entry {
        int target = -1;
        int keypoint = -1;
    };

    explicit DescriptorIndex(const IndexOptions& options = {});

    void Clear();
    // Queues a page's descriptors under `target` (each target once); Build() makes them
    // searchable. Throws std::invalid_argument for descriptors that are not 32-byte binary rows.
    void Add(int target, const TargetRecord& record);
    // Makes the pages queued since the last Build searchable, as one book. `keys`, when they are
    // keys these options would give so many features (ChooseKeys), are used instead of choosing
    // anew. The pages' descriptors are read where they lie when they are one block (as a book
    // read from its file holds them), else copied: the records must outlive the index either way.
    void Build(const IndexKeys* keys = nullptr);
    // The keys Build would choose for `records`.
    static IndexKeys ChooseKeys(std::span<const TargetRecord> records, const IndexOptions& options);

    size_t size() const { return size_t(entries_); }
    Entry entry(int i) const;
    const uint8_t* descriptor(int i) const;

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
    // Whether the tables find an entry within `maxDistance` of `query` on a page `accept` takes,
    // asking no further once one is found. Safe to call from several threads at once.
    bool AnyNear(const uint8_t* query, int maxDistance, const std::function<bool(int page)>& accept) const;

    // Features two books show alike: the voting entries of the last book within `maxDistance` of
    // an entry of an earlier book, and those of the earlier books near one of the last; each at
    // least once, in no order. Each entry of the smaller side is looked up among the voting
    // entries of the other, so a voting entry of the smaller side that resembles only features
    // the other book keeps out of its vote stays voting.
    std::vector<int> SharedWithEarlierBooks(int maxDistance) const;
    // The entry votes no more, and Near finds it no more.
    void Mute(int entry);

    static int Distance(const uint8_t* a, const uint8_t* b);

private:
    static constexpr int kWords = kDescriptorBytes / 8;
    static constexpr uint32_t kMuted = 0x80000000u;  // on a bucket's entry number

    struct Book {
        int firstEntry = 0, entries = 0;
        int keyBits = 0;
        IndexKeys keys;
        std::vector<BucketStarts> starts;            // per table
        std::vector<std::vector<uint32_t>> buckets;  // per table: the book's voting entries, by bucket
        std::vector<int> target;                     // per entry of the book
        const uint8_t* descriptors = nullptr;        // the book's entries', kDescriptorBytes each
        std::vector<uint64_t> copied;                // holding them, when they were not one block
    };

    int KeyBitsFor(size_t voting) const;
    static uint32_t Key(const std::vector<int>& bits, const uint8_t* descriptor);
    static IndexKeys ChooseBits(const std::vector<const uint8_t*>& sample, const IndexOptions& options, int keyBits);
    void LayOut(Book& book, const std::vector<uint8_t>& voting);
    const Book& BookOf(int entry) const;
    template <class Visit>
    bool Probe(const Book& book, const uint64_t* query, Visit&& visit) const;

    IndexOptions options_;
    bool autoKeyBits_ = false;
    std::vector<std::pair<int, const TargetRecord*>> queued_;
    std::vector<Book> books_;
    int entries_ = 0;
    std::vector<int> targetFirst_;     // per page: the entry of its first feature
    std::vector<uint32_t> pageStamp_;  // per page: the query that last found it
    std::vector<uint32_t> pageSlot_;   // per page: its place in that query's hits
    uint32_t stamp_ = 0;
};

}  // namespace lp::vision
