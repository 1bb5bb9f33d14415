#include "platform/ar/vision/descriptor_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <random>
#include <stdexcept>

#include "platform/ar/vision/target_record.h"

// The scan is the detector's hot loop; on x86 it is worth the hardware bit count.
#if defined(__x86_64__) && defined(__GNUC__)
#define LP_HAMMING_TARGET __attribute__((target("popcnt")))
#else
#define LP_HAMMING_TARGET
#endif

namespace lp::vision {
namespace {

LP_HAMMING_TARGET inline int Hamming(const uint64_t* a, const uint64_t* b) {
    return std::popcount(a[0] ^ b[0]) + std::popcount(a[1] ^ b[1]) + std::popcount(a[2] ^ b[2]) +
           std::popcount(a[3] ^ b[3]);
}

}  // namespace

DescriptorIndex::DescriptorIndex(const IndexOptions& options) : options_(options) {
    options_.tables = std::max(1, options_.tables);
    autoKeyBits_ = options_.keyBits <= 0;
    options_.keyBits = autoKeyBits_ ? 12 : std::clamp(options_.keyBits, 4, 24);
    Clear();
}

// Each table's key bits are picked one at a time, each time the bit that splits the current
// buckets most evenly (on a sample of the loaded descriptors): descriptor bits are neither even
// nor independent, and picked at random they leave a few buckets holding most entries.
// Every table draws its candidates from its own random half of the bits.
void DescriptorIndex::ChooseBits() {
    constexpr int kBits = kDescriptorBytes * 8;
    constexpr size_t kSample = 4000;
    const size_t n = entries_.size(), step = std::max<size_t>(1, n / kSample);
    std::vector<size_t> sample;
    for (size_t i = 0; i < n; i += step) sample.push_back(i);
    auto bitOf = [&](size_t entry, int b) { return int((words_[entry * kWords + size_t(b >> 6)] >> (b & 63)) & 1u); };

    std::mt19937 rng(options_.seed);
    std::vector<int> all(kBits);
    std::iota(all.begin(), all.end(), 0);
    std::vector<int> bucket(sample.size()), ones, relabel;
    bits_.assign(size_t(options_.tables), {});
    for (auto& bits : bits_) {
        std::shuffle(all.begin(), all.end(), rng);
        std::vector<int> candidates(all.begin(), all.begin() + kBits / 2);
        std::fill(bucket.begin(), bucket.end(), 0);
        int buckets = 1;
        for (int k = 0; k < options_.keyBits; ++k) {
            int bestBit = -1;
            double bestLoad = 0;
            std::vector<int> count(size_t(buckets), 0);
            for (int id : bucket) ++count[size_t(id)];
            for (int b : candidates) {
                ones.assign(size_t(buckets), 0);
                for (size_t s = 0; s < sample.size(); ++s) ones[size_t(bucket[s])] += bitOf(sample[s], b);
                double load = 0;
                for (int id = 0; id < buckets; ++id) {
                    const double on = ones[size_t(id)], off = count[size_t(id)] - on;
                    load += on * on + off * off;
                }
                if (bestBit < 0 || load < bestLoad) {
                    bestBit = b;
                    bestLoad = load;
                }
            }
            bits.push_back(bestBit);
            candidates.erase(std::find(candidates.begin(), candidates.end(), bestBit));
            // Split the buckets by the chosen bit, numbering the non-empty ones afresh.
            relabel.assign(size_t(buckets) * 2, -1);
            int next = 0;
            for (size_t s = 0; s < sample.size(); ++s) {
                int& id = relabel[size_t(bucket[s] * 2 + bitOf(sample[s], bestBit))];
                if (id < 0) id = next++;
                bucket[s] = id;
            }
            buckets = std::max(1, next);
        }
    }
}

void DescriptorIndex::Clear() {
    words_.clear();
    entries_.clear();
    Build();
}

void DescriptorIndex::Add(int target, const TargetRecord& record) {
    const cv::Mat& d = record.descriptors;
    if (d.empty()) return;
    if (d.type() != CV_8U || d.cols != kDescriptorBytes)
        throw std::invalid_argument("page '" + record.name + "': descriptors are not 32-byte binary rows");
    if (static_cast<size_t>(d.rows) != record.keypoints.size())
        throw std::invalid_argument("page '" + record.name + "': descriptor and keypoint counts differ");
    const size_t first = entries_.size();
    words_.resize((first + static_cast<size_t>(d.rows)) * kWords);
    size_t added = 0;
    for (int i = 0; i < d.rows; ++i) {
        if (options_.skipShared && IsShared(record.keypoints[size_t(i)])) continue;
        std::memcpy(&words_[(first + added++) * kWords], d.ptr(i), kDescriptorBytes);
        entries_.push_back({target, i});
    }
    words_.resize((first + added) * kWords);
}

uint32_t DescriptorIndex::Key(int table, const uint64_t* words) const {
    uint32_t key = 0;
    const auto& bits = bits_[static_cast<size_t>(table)];
    for (size_t j = 0; j < bits.size(); ++j) key |= static_cast<uint32_t>((words[bits[j] >> 6] >> (bits[j] & 63)) & 1u) << j;
    return key;
}

void DescriptorIndex::Build() {
    if (autoKeyBits_)
        options_.keyBits = std::clamp(int(std::ceil(std::log2(double(std::max<size_t>(entries_.size(), 1))))) + 1, 12, 22);
    ChooseBits();
    const size_t buckets = size_t{1} << options_.keyBits;
    const size_t n = entries_.size();
    offsets_.resize(bits_.size());
    buckets_.resize(bits_.size());
    std::vector<uint32_t> keys(n);
    for (size_t t = 0; t < bits_.size(); ++t) {
        auto& offsets = offsets_[t];
        offsets.assign(buckets + 1, 0);
        for (size_t i = 0; i < n; ++i) {
            keys[i] = Key(static_cast<int>(t), &words_[i * kWords]);
            ++offsets[keys[i] + 1];
        }
        std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
        auto& bucket = buckets_[t];
        bucket.resize(n);
        std::vector<uint32_t> fill(offsets.begin(), offsets.end() - 1);
        for (size_t i = 0; i < n; ++i) bucket[fill[keys[i]]++] = static_cast<uint32_t>(i);
    }
    int pages = 0;
    for (const Entry& e : entries_) pages = std::max(pages, e.target + 1);
    pageStamp_.assign(size_t(pages), 0);
    pageSlot_.assign(size_t(pages), 0);
    stamp_ = 0;
}

// Calls visit(entry, distance) for every entry in the query's buckets, until it returns false;
// `distance` gives the bits it differs by, when asked. Entries turn up once per table they
// share with the query.
// The buckets lie scattered over tables far larger than the caches: each group of tables first
// asks for every bucket bound it will read, then for every bucket's entries, then for their
// descriptors, so that the memory waits overlap instead of following one another.
template <class Visit>
LP_HAMMING_TARGET void DescriptorIndex::Probe(const uint64_t* query, Visit&& visit) const {
    if (entries_.empty()) return;
    constexpr size_t kGroup = 8, kMaxProbes = 25, kMaxEntries = 512;
    const size_t probes = options_.probeNeighbours ? size_t(options_.keyBits) + 1 : 1;
    uint32_t keys[kGroup * kMaxProbes];
    uint32_t found[kMaxEntries];
    for (size_t first = 0; first < bits_.size(); first += kGroup) {
        const size_t tables = std::min(kGroup, bits_.size() - first);
        for (size_t t = 0; t < tables; ++t) {
            const uint32_t key = Key(static_cast<int>(first + t), query);
            const uint32_t* offsets = offsets_[first + t].data();
            for (size_t p = 0; p < probes; ++p) {
                const uint32_t k = p == 0 ? key : key ^ (1u << (p - 1));
                keys[t * probes + p] = k;
                __builtin_prefetch(offsets + k);
            }
        }
        for (size_t t = 0; t < tables; ++t) {
            const uint32_t* offsets = offsets_[first + t].data();
            const uint32_t* bucket = buckets_[first + t].data();
            for (size_t p = 0; p < probes; ++p)
                if (const uint32_t k = keys[t * probes + p]; offsets[k] != offsets[k + 1]) __builtin_prefetch(bucket + offsets[k]);
        }
        size_t n = 0;
        for (size_t t = 0; t < tables; ++t) {
            const uint32_t* offsets = offsets_[first + t].data();
            const uint32_t* bucket = buckets_[first + t].data();
            for (size_t p = 0; p < probes; ++p) {
                const uint32_t k = keys[t * probes + p];
                for (uint32_t i = offsets[k], end = offsets[k + 1]; i < end; ++i) {
                    const uint32_t e = bucket[i];
                    if (n == kMaxEntries) {
                        if (!visit(static_cast<int>(e), [&] { return Hamming(query, &words_[size_t{e} * kWords]); })) return;
                        continue;
                    }
                    __builtin_prefetch(&words_[size_t{e} * kWords]);
                    __builtin_prefetch(&entries_[e]);
                    found[n++] = e;
                }
            }
        }
        for (size_t i = 0; i < n; ++i) {
            const uint32_t e = found[i];
            if (!visit(static_cast<int>(e), [&] { return Hamming(query, &words_[size_t{e} * kWords]); })) return;
        }
    }
}

void DescriptorIndex::PagesNear(const uint8_t* query, int maxDistance, const std::vector<uint8_t>* skip,
                                std::vector<PageHit>& pages) {
    uint64_t q[kWords];
    std::memcpy(q, query, kDescriptorBytes);
    pages.clear();
    if (++stamp_ == 0) {
        std::fill(pageStamp_.begin(), pageStamp_.end(), 0);
        stamp_ = 1;
    }
    Probe(q, [&](int e, auto distance) {
        const int page = entries_[static_cast<size_t>(e)].target;
        if (skip && (*skip)[static_cast<size_t>(page)]) return true;
        const int d = distance();
        if (d > maxDistance) return true;
        uint32_t& seen = pageStamp_[static_cast<size_t>(page)];
        uint32_t& slot = pageSlot_[static_cast<size_t>(page)];
        if (seen != stamp_) {
            seen = stamp_;
            slot = static_cast<uint32_t>(pages.size());
            pages.push_back({page, d, e});
        } else if (d < pages[slot].distance) {
            pages[slot].distance = d;
            pages[slot].entry = e;
        }
        return true;
    });
}

void DescriptorIndex::PagesWithin(const uint8_t* query, int maxDistance, size_t most, std::vector<PageHit>& pages) const {
    uint64_t q[kWords];
    std::memcpy(q, query, kDescriptorBytes);
    pages.clear();
    Probe(q, [&](int e, auto distance) {
        const int d = distance();
        if (d > maxDistance) return true;
        const int page = entries_[static_cast<size_t>(e)].target;
        const auto known = std::find_if(pages.begin(), pages.end(), [&](const PageHit& h) { return h.page == page; });
        if (known == pages.end())
            pages.push_back({page, d, e});
        else if (d < known->distance)
            *known = {page, d, e};
        return pages.size() <= most;
    });
}

void DescriptorIndex::Near(const uint8_t* query, int maxDistance, std::vector<std::pair<int, int>>& found) const {
    uint64_t q[kWords];
    std::memcpy(q, query, kDescriptorBytes);
    found.clear();
    Probe(q, [&](int e, auto distance) {
        const int d = distance();
        if (d <= maxDistance) found.emplace_back(e, d);
        return true;
    });
}

int DescriptorIndex::Distance(const uint8_t* a, const uint8_t* b) {
    uint64_t x[kWords], y[kWords];
    std::memcpy(x, a, kDescriptorBytes);
    std::memcpy(y, b, kDescriptorBytes);
    return Hamming(x, y);
}

}  // namespace lp::vision
