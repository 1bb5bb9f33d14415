/*
 * Finds stored 256-bit descriptors within a few bits of a query, through hash tables keyed on
 * chosen descriptor bits. Add queues pointers to records, and Build turns the queue into one more
 * book with its own keys and buckets; entry numbers run on from book to book. Queries copy their
 * descriptor into aligned words and go through Probe, which walks one book's matching buckets and
 * leaves the verdict to a callback. The search is approximate: an entry that shares no probed
 * bucket with the query goes unseen, however close. PagesNear writes shared stamps, so its calls
 * must not overlap.
 */
#include "platform/ar/vision/descriptor_index.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>
#include <stdexcept>
#include <thread>

// The scan is the detector's hot loop; on x86 it is worth the hardware bit count.
#if defined(__x86_64__) && defined(__GNUC__)
#define LP_HAMMING_TARGET __attribute__((target("popcnt")))
#else
#define LP_HAMMING_TARGET
#endif

namespace lp::vision {
namespace {

constexpr int kDescriptorBits = DescriptorIndex::kDescriptorBytes * 8;
// Below this many entries a job is done on the calling thread alone.
constexpr size_t kThreadedEntries = 20000;

// `a` must be aligned for 64-bit reads; `b` may start at any byte, since it is copied out first.
LP_HAMMING_TARGET inline int Hamming(const uint64_t* a, const uint8_t* b) {
    uint64_t w[4];
    std::memcpy(w, b, sizeof w);
    return std::popcount(a[0] ^ w[0]) + std::popcount(a[1] ^ w[1]) + std::popcount(a[2] ^ w[2]) +
           std::popcount(a[3] ^ w[3]);
}

inline void Prefetch(const void* at) {
#if defined(__GNUC__)
    __builtin_prefetch(at);
#endif
}

// Bits count from the lowest of byte 0, so b = 9 is the second lowest bit of byte 1.
int Bit(const uint8_t* descriptor, int b) { return (descriptor[b >> 3] >> (b & 7)) & 1; }

// Runs job(i) for i in [0, count) on up to the machine's cores (`work` entries in all: few run
// on the calling thread alone), each thread taking the next i as it is free.
template <class Job>
void Share(size_t count, size_t work, Job&& job) {
    // hardware_concurrency may return 0, and clamp needs an upper limit no lower than its lower
    // one, hence the 1s.
    const size_t threads =
        work < kThreadedEntries ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::max<size_t>(count, 1));
    std::atomic<size_t> next{0};
    const auto run = [&] {
        for (size_t i; (i = next++) < count;) job(i);
    };
    // Declared after `next` and `run`, so the workers are joined before what they refer to goes
    // away, and Share returns with the jobs done. An exception leaving a job on a worker would end
    // the program.
    std::vector<std::jthread> workers;
    for (size_t i = 1; i < threads; ++i) workers.emplace_back(run);
    run();
}

// total() counts elements, which are bytes here because Add accepts just single-channel 8-bit
// rows. `previous` must be continuous too, which Build has checked by then.
bool IsBlockAfter(const cv::Mat& previous, const cv::Mat& next) {
    return next.isContinuous() && next.data == previous.data + previous.total();
}

// The voting descriptors of `records`, and an even sample of them for choosing keys.
struct Voting {
    size_t count = 0;
    std::vector<const uint8_t*> sample;
};

// The sample points into the records' own rows, so it must not outlive them.
Voting VotingOf(std::span<const TargetRecord* const> records, bool skipShared) {
    constexpr size_t kSample = 4000;
    Voting v;
    for (const TargetRecord* r : records)
        for (size_t i = 0; i < size_t(r->descriptors.rows); ++i) v.count += !(skipShared && !Votes(r->keypoints[i]));
    // Whole division lets the sample grow to nearly twice kSample: 7999 voting entries give step 1
    // and 7999 samples, 8000 give step 2 and 4000.
    const size_t step = std::max<size_t>(1, v.count / kSample);
    size_t n = 0;
    for (const TargetRecord* r : records)
        for (int i = 0; i < r->descriptors.rows; ++i) {
            if (skipShared && !Votes(r->keypoints[size_t(i)])) continue;
            if (n++ % step == 0) v.sample.push_back(r->descriptors.ptr(i));
        }
    return v;
}

}  // namespace

DescriptorIndex::DescriptorIndex(const IndexOptions& options) : options_(options) {
    options_.tables = std::max(1, options_.tables);
    // Noted before the clamp, which turns 0 into 4 and would hide that the width is to follow the
    // entry count.
    autoKeyBits_ = options_.keyBits <= 0;
    options_.keyBits = std::clamp(options_.keyBits, 4, 24);
}

// Aims at two to four buckets per voting entry: 100000 entries give ceil(16.6) + 1 = 18 bits, or
// 262144 buckets. Up to 1024 entries the floor of 12 bits takes over, above 2097152 the cap of 22.
// Zero counts as one, since log2(0) is not finite.
int DescriptorIndex::KeyBitsFor(size_t voting) const {
    if (!autoKeyBits_) return options_.keyBits;
    return std::clamp(int(std::ceil(std::log2(double(std::max<size_t>(voting, 1))))) + 1, 12, 22);
}

// Each table's key bits are picked one at a time, each time the bit that splits the current
// buckets most evenly (on a sample of the voting descriptors): descriptor bits are neither even
// nor independent, and picked at random they leave a few buckets holding most entries.
// Every table draws its candidates from its own random half of the bits.
IndexKeys DescriptorIndex::ChooseBits(const std::vector<const uint8_t*>& sample, const IndexOptions& options, int keyBits) {
    std::mt19937 rng(options.seed);
    std::vector<int> all(kDescriptorBits);
    std::iota(all.begin(), all.end(), 0);
    // bucket[s] is where sample s falls by the bits chosen so far in the current table.
    std::vector<int> bucket(sample.size()), ones, relabel;
    IndexKeys keys;
    keys.tables.assign(size_t(std::max(1, options.tables)), {});
    for (auto& bits : keys.tables) {
        std::shuffle(all.begin(), all.end(), rng);
        // 128 candidates against at most 24 key bits: they cannot run out, and erasing the chosen
        // one keeps a bit from being used twice in a table.
        std::vector<int> candidates(all.begin(), all.begin() + kDescriptorBits / 2);
        std::fill(bucket.begin(), bucket.end(), 0);
        int buckets = 1;
        for (int k = 0; k < keyBits; ++k) {
            int bestBit = -1;
            double bestLoad = 0;
            std::vector<int> count(size_t(buckets), 0);
            for (int id : bucket) ++count[size_t(id)];
            for (int b : candidates) {
                ones.assign(size_t(buckets), 0);
                for (size_t s = 0; s < sample.size(); ++s) ones[size_t(bucket[s])] += Bit(sample[s], b);
                double load = 0;
                for (int id = 0; id < buckets; ++id) {
                    const double on = ones[size_t(id)], off = count[size_t(id)] - on;
                    // The sum of squares is smallest for even splits: a bucket of 8 adds 32 when
                    // cut 4 and 4, but 64 when the bit leaves it whole.
                    load += on * on + off * off;
                }
                // Ties keep the earlier candidate in shuffled order; with an empty sample every
                // load is 0, so the shuffle alone decides.
                if (bestBit < 0 || load < bestLoad) {
                    bestBit = b;
                    bestLoad = load;
                }
            }
            bits.push_back(bestBit);
            candidates.erase(std::find(candidates.begin(), candidates.end(), bestBit));
            // Split the buckets by the chosen bit, numbering the non-empty ones afresh.
            relabel.assign(size_t(buckets) * 2, -1);
            // Numbering just the buckets in use keeps their count within the sample size, where k
            // bits could otherwise need 2^k counters.
            int next = 0;
            for (size_t s = 0; s < sample.size(); ++s) {
                int& id = relabel[size_t(bucket[s] * 2 + Bit(sample[s], bestBit))];
                if (id < 0) id = next++;
                bucket[s] = id;
            }
            buckets = std::max(1, next);
        }
    }
    return keys;
}

// Gives the keys Build would choose for the same records in the same order, so they can be worked
// out beforehand and handed to it.
IndexKeys DescriptorIndex::ChooseKeys(std::span<const TargetRecord> records, const IndexOptions& options) {
    std::vector<const TargetRecord*> pointers;
    for (const TargetRecord& r : records) pointers.push_back(&r);
    // Holds no entries; it lends its constructor's limits and KeyBitsFor, so the key width agrees
    // with the one Build checks.
    const DescriptorIndex sizing(options);
    const Voting voting = VotingOf(pointers, options.skipShared);
    return ChooseBits(voting.sample, sizing.options_, sizing.KeyBitsFor(voting.count));
}

// The options stay. Numbering restarts at 0, so entry numbers handed out earlier no longer hold.
void DescriptorIndex::Clear() {
    queued_.clear();
    books_.clear();
    entries_ = 0;
    targetFirst_.clear();
    pageStamp_.clear();
    pageSlot_.clear();
    stamp_ = 0;
}

// Keeps a pointer, not a copy: the record must stay in place and unchanged until Build has run. A
// page without descriptors is passed over and gets no entries.
void DescriptorIndex::Add(int target, const TargetRecord& record) {
    const cv::Mat& d = record.descriptors;
    if (d.empty()) return;
    if (d.type() != CV_8U || d.cols != kDescriptorBytes)
        throw std::invalid_argument("page '" + record.name + "': descriptors are not 32-byte binary rows");
    if (static_cast<size_t>(d.rows) != record.keypoints.size())
        throw std::invalid_argument("page '" + record.name + "': descriptor and keypoint counts differ");
    queued_.emplace_back(target, &record);
}

// Bit j of the key is descriptor bit bits[j]: with bits {3, 9}, a first byte of 0x08 and a second
// of 0x02, the key is 3.
uint32_t DescriptorIndex::Key(const std::vector<int>& bits, const uint8_t* descriptor) {
    uint32_t key = 0;
    for (size_t j = 0; j < bits.size(); ++j) key |= static_cast<uint32_t>(Bit(descriptor, bits[j])) << j;
    return key;
}

// Earlier books keep their keys, buckets and entry numbers. Given `keys` that do not fit are
// replaced by a fresh choice, without an error.
void DescriptorIndex::Build(const IndexKeys* keys) {
    std::vector<const TargetRecord*> records;
    for (const auto& [target, record] : queued_) records.push_back(record);
    Book book;
    book.firstEntry = entries_;
    std::vector<uint8_t> voting;
    bool oneBlock = true;
    const cv::Mat* previous = nullptr;
    for (const auto& [target, record] : queued_) {
        if (size_t(target) >= targetFirst_.size()) targetFirst_.resize(size_t(target) + 1, -1);
        // Numbered across books: in a book starting at 500, a record that follows 120 rows starts
        // at 620, and entry 625 is its row 5.
        targetFirst_[size_t(target)] = book.firstEntry + int(book.target.size());
        for (int i = 0; i < record->descriptors.rows; ++i) {
            book.target.push_back(target);
            voting.push_back(!(options_.skipShared && !Votes(record->keypoints[size_t(i)])));
        }
        oneBlock = oneBlock && record->descriptors.isContinuous() && (!previous || IsBlockAfter(*previous, record->descriptors));
        previous = &record->descriptors;
    }
    book.entries = int(book.target.size());
    // An empty book is not stored, so no two books share a first entry, which BookOf's search
    // relies on.
    if (book.entries == 0) {
        queued_.clear();
        return;
    }
    if (oneBlock) {
        // The book reads the records' own memory from here on, so that memory must outlive the
        // book, not just this call.
        book.descriptors = queued_.front().second->descriptors.data;
    } else {
        book.copied.resize(size_t(book.entries) * kWords);
        uint8_t* to = reinterpret_cast<uint8_t*>(book.copied.data());
        for (const TargetRecord* r : records)
            for (int i = 0; i < r->descriptors.rows; ++i, to += kDescriptorBytes) std::memcpy(to, r->descriptors.ptr(i), kDescriptorBytes);
        book.descriptors = reinterpret_cast<const uint8_t*>(book.copied.data());
    }

    const Voting chosen = VotingOf(records, options_.skipShared);
    book.keyBits = KeyBitsFor(chosen.count);
    // The width must match because the bucket starts are laid out for 2^keyBits buckets; a bit
    // above 255 would read past the descriptor.
    const auto fits = [&](const IndexKeys& k) {
        if (k.tables.size() != size_t(options_.tables)) return false;
        for (const auto& bits : k.tables) {
            if (bits.size() != size_t(book.keyBits)) return false;
            for (int b : bits)
                if (b < 0 || b >= kDescriptorBits) return false;
        }
        return true;
    };
    book.keys = keys && fits(*keys) ? *keys : ChooseBits(chosen.sample, options_, book.keyBits);
    LayOut(book, voting);
    entries_ += book.entries;
    // Moving hands over the buffer of `copied`, so `descriptors` may go on pointing into it; a
    // member-by-member copy would still point into the old book's buffer.
    books_.push_back(std::move(book));
    queued_.clear();

    // Sized for the targets of all books so far. With everything at 0, the next PagesNear counts
    // up to 1 and finds no page already stamped.
    pageStamp_.assign(targetFirst_.size(), 0);
    pageSlot_.assign(targetFirst_.size(), 0);
    stamp_ = 0;
}

// Each table's buckets by a counting sort of the voting entries' keys; the tables are
// independent, so they are shared out between threads.
void DescriptorIndex::LayOut(Book& book, const std::vector<uint8_t>& voting) {
    const size_t tables = book.keys.tables.size(), n = size_t(book.entries);
    const size_t voters = size_t(std::count(voting.begin(), voting.end(), uint8_t{1}));
    book.starts.assign(tables, {});
    book.buckets.assign(tables, {});
    // Work is counted over all tables, so 5000 voters in 4 tables are enough for threads. A job
    // writes just its own table's slots, sized above, and needs no lock.
    Share(tables, voters * tables, [&](size_t t) {
        const std::vector<int>& bits = book.keys.tables[t];
        // Sort asks more than once per entry, so the answer must not change between calls.
        // Non-voters get -1 and stay out of the buckets but keep their entry numbers.
        book.starts[t].Sort(book.keyBits, n, [&](size_t i) {
            return voting[i] ? long(Key(bits, book.descriptors + i * kDescriptorBytes)) : -1L;
        }, book.buckets[t]);
    });
}

const DescriptorIndex::Book& DescriptorIndex::BookOf(int entry) const {
    // Finds the first book starting after `entry` and steps back one: with starts 0, 500 and 900,
    // entry 500 lands in the second. `entry` must be a number the index has given out.
    const auto after = std::upper_bound(books_.begin(), books_.end(), entry,
                                        [](int e, const Book& b) { return e < b.firstEntry; });
    return *(after - 1);
}

DescriptorIndex::Entry DescriptorIndex::entry(int i) const {
    const Book& book = BookOf(i);
    const int target = book.target[size_t(i - book.firstEntry)];
    return {target, i - targetFirst_[size_t(target)]};
}

const uint8_t* DescriptorIndex::descriptor(int i) const {
    const Book& book = BookOf(i);
    return book.descriptors + size_t(i - book.firstEntry) * kDescriptorBytes;
}

// Calls visit(entry, target, distance) for every voting entry in the query's buckets of `book`,
// where distance() gives the bits it differs in, until a visit returns true (then so does
// Probe). Entries turn up once per table they share with the query. The buckets a query looks
// in lie far apart in memory: each table's are all asked for before any is read, and then their
// entries' descriptors, so the memory fetches them together rather than one after another.
template <class Visit>
LP_HAMMING_TARGET bool DescriptorIndex::Probe(const Book& book, const uint64_t* query, Visit&& visit) const {
    constexpr int kMostProbes = 25;  // a key and its neighbours, at most 24 bits
    // With 18 key bits and neighbours on, 19 buckets are read per table, so an entry one key bit
    // away from the query is still met.
    const int probes = 1 + (options_.probeNeighbours ? std::min(book.keyBits, kMostProbes - 1) : 0);
    uint32_t keys[kMostProbes], first[kMostProbes], last[kMostProbes];
    for (size_t t = 0; t < book.keys.tables.size(); ++t) {
        const uint32_t key = Key(book.keys.tables[t], reinterpret_cast<const uint8_t*>(query));
        const BucketStarts& starts = book.starts[t];
        const uint32_t* bucket = book.buckets[t].data();
        for (int p = 0; p < probes; ++p) {
            // p = 1 flips key bit 0, p = 2 bit 1 and so on; the keys all differ, so an entry turns
            // up at most once per table.
            keys[p] = p == 0 ? key : key ^ (1u << (p - 1));
            starts.Prefetch(keys[p]);
        }
        for (int p = 0; p < probes; ++p) {
            first[p] = starts[keys[p]];
            // For the highest key this reads the start at 2^bits, which BucketStarts keeps as the
            // end.
            last[p] = starts[keys[p] + 1];
            if (first[p] < last[p]) Prefetch(&bucket[first[p]]);
        }
        for (int p = 0; p < probes; ++p)
            for (uint32_t i = first[p]; i < last[p]; ++i) {
                // The flag must come off first, or a muted entry's number would point outside the
                // book.
                const uint32_t local = bucket[i] & ~kMuted;
                Prefetch(book.descriptors + size_t{local} * kDescriptorBytes);
                Prefetch(&book.target[local]);
            }
        for (int p = 0; p < probes; ++p)
            for (uint32_t i = first[p]; i < last[p]; ++i) {
                const uint32_t local = bucket[i];
                if (local & kMuted) continue;
                // The distance goes in as a function, so a visit can turn an entry down by its
                // page without paying for the bit count.
                if (visit(book.firstEntry + static_cast<int>(local), book.target[local],
                          [&] { return Hamming(query, book.descriptors + size_t{local} * kDescriptorBytes); }))
                    return true;
            }
    }
    return false;
}

// Gives one hit per page, its nearest entry, in the order pages were first met; equal distances
// keep the earlier entry. `skip`, if given, must have a slot for each page number in the index.
void DescriptorIndex::PagesNear(const uint8_t* query, int maxDistance, const std::vector<uint8_t>* skip,
                                std::vector<PageHit>& pages) {
    uint64_t q[kWords];
    std::memcpy(q, query, kDescriptorBytes);
    pages.clear();
    // When the counter wraps to 0, stamps left from old queries could match again, so they are
    // wiped and counting restarts at 1.
    if (++stamp_ == 0) {
        std::fill(pageStamp_.begin(), pageStamp_.end(), 0);
        stamp_ = 1;
    }
    for (const Book& book : books_)
        Probe(book, q, [&](int e, int page, auto distance) {
            if (skip && (*skip)[static_cast<size_t>(page)]) return false;
            const int d = distance();
            if (d > maxDistance) return false;
            uint32_t& seen = pageStamp_[static_cast<size_t>(page)];
            uint32_t& slot = pageSlot_[static_cast<size_t>(page)];
            // A slot means something just while its page's stamp is current, so the stamp is
            // tested before the slot is used. This saves clearing both arrays for each query.
            if (seen != stamp_) {
                seen = stamp_;
                slot = static_cast<uint32_t>(pages.size());
                pages.push_back({page, d, e});
            } else if (d < pages[slot].distance) {
                pages[slot].distance = d;
                pages[slot].entry = e;
            }
            return false;
        });
}

// Keeps no state in the index, unlike PagesNear, and searches `pages` in line instead, which suits
// a small `most`.
void DescriptorIndex::PagesWithin(const uint8_t* query, int maxDistance, size_t most, std::vector<PageHit>& pages) const {
    uint64_t q[kWords];
    std::memcpy(q, query, kDescriptorBytes);
    pages.clear();
    for (const Book& book : books_)
        if (Probe(book, q, [&](int e, int page, auto distance) {
                const int d = distance();
                if (d > maxDistance) return false;
                const auto known = std::find_if(pages.begin(), pages.end(), [&](const PageHit& h) { return h.page == page; });
                if (known == pages.end())
                    pages.push_back({page, d, e});
                else if (d < known->distance)
                    *known = {page, d, e};
                // Stops at page most + 1, so a result longer than `most` means too many pages; its
                // distances may then not be the smallest.
                return pages.size() > most;
            }))
            return;
}

// An entry is listed once for each table in which it is met, so `found` can hold repeats.
void DescriptorIndex::Near(const uint8_t* query, int maxDistance, std::vector<std::pair<int, int>>& found) const {
    uint64_t q[kWords];
    std::memcpy(q, query, kDescriptorBytes);
    found.clear();
    for (const Book& book : books_)
        Probe(book, q, [&](int e, int, auto distance) {
            const int d = distance();
            if (d <= maxDistance) found.emplace_back(e, d);
            return false;
        });
}

// `accept` runs before the distance is known, so it is also asked about pages whose entry is too
// far, and repeatedly about the same page.
bool DescriptorIndex::AnyNear(const uint8_t* query, int maxDistance, const std::function<bool(int)>& accept) const {
    uint64_t q[kWords];
    std::memcpy(q, query, kDescriptorBytes);
    for (const Book& book : books_)
        if (Probe(book, q, [&](int, int page, auto distance) { return accept(page) && distance() <= maxDistance; })) return true;
    return false;
}

// Returns entries from both sides of a match, with repeats. Asking entries include muted and
// non-voting ones, while those found are voting and unmuted.
std::vector<int> DescriptorIndex::SharedWithEarlierBooks(int maxDistance) const {
    if (books_.size() < 2) return {};
    const Book& last = books_.back();
    const int earlier = last.firstEntry;
    // The fewer entries ask, the more are asked: a query costs about the same in any book.
    const bool lastAsks = last.entries <= earlier;
    // Numbering starts at 0, so `earlier` is both the last book's first entry and the count of
    // entries before it.
    const int firstAsking = lastAsks ? last.firstEntry : 0, asking = lastAsks ? last.entries : earlier;
    constexpr int kChunk = 4096;
    // Rounds up: 10000 asking entries make chunks of 4096, 4096 and 1808.
    const size_t chunks = size_t((asking + kChunk - 1) / kChunk);
    std::vector<std::vector<int>> found(chunks);
    Share(chunks, size_t(asking), [&](size_t c) {
        uint64_t q[kWords];
        for (int e = firstAsking + int(c) * kChunk, end = std::min(firstAsking + asking, e + kChunk); e < end; ++e) {
            std::memcpy(q, descriptor(e), kDescriptorBytes);
            bool shared = false;
            const auto visit = [&](int other, int, auto distance) {
                if (distance() > maxDistance) return false;
                found[c].push_back(other);
                shared = true;
                return false;
            };
            if (lastAsks) {
                for (size_t p = 0; p + 1 < books_.size(); ++p) Probe(books_[p], q, visit);
            } else {
                Probe(last, q, visit);
            }
            if (shared) found[c].push_back(e);
        }
    });
    std::vector<int> all;
    // Joined in chunk order, so the result does not depend on which thread finished first.
    for (const auto& f : found) all.insert(all.end(), f.begin(), f.end());
    return all;
}

// Flags the entry in place rather than removing it, so bucket starts and entry numbers stay valid.
// Must not run alongside queries, which read the same buckets.
void DescriptorIndex::Mute(int entry) {
    const Book& found = BookOf(entry);
    // BookOf gives a const book; its position leads to the writable one.
    Book& book = books_[size_t(&found - books_.data())];
    const uint32_t local = static_cast<uint32_t>(entry - book.firstEntry);
    const uint8_t* descriptor = book.descriptors + size_t{local} * kDescriptorBytes;
    for (size_t t = 0; t < book.keys.tables.size(); ++t) {
        const uint32_t key = Key(book.keys.tables[t], descriptor);
        auto& bucket = book.buckets[t];
        // An entry that did not vote is in no bucket, and one already muted no longer equals
        // `local`, so both are left as they are.
        for (uint32_t i = book.starts[t][key], end = book.starts[t][key + 1]; i < end; ++i)
            if (bucket[i] == local) bucket[i] |= kMuted;
    }
}

// Only `a` needs copying for alignment; Hamming copies `b` itself.
int DescriptorIndex::Distance(const uint8_t* a, const uint8_t* b) {
    uint64_t x[kWords];
    std::memcpy(x, a, kDescriptorBytes);
    return Hamming(x, b);
}

}  // namespace lp::vision
