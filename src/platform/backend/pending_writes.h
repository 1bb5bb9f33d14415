#pragma once
// PendingWrites: writes the store could not take yet (busy, unreachable, disk full), in order,
// in a journal file so a restart does not lose them. Each is a set with merge of whole
// fields, so writing one again is harmless.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend/store.h"

namespace lp::backend {

struct PendingWrite {
    std::string uid, collection, id;
    Fields fields;
};

class PendingWrites {
public:
    // Reads what an earlier run left in `journal` (empty path: kept in memory only). A torn
    // last line (a crash while writing it) is dropped.
    explicit PendingWrites(std::filesystem::path journal);

    bool empty() const { return writes_.empty(); }
    size_t size() const { return writes_.size(); }
    const std::string& loadError() const { return loadError_; }
    const std::filesystem::path& journal() const { return journal_; }

    // Keeps `write` at the end; false when the journal could not take it (it is still kept
    // in memory and retried).
    bool Add(PendingWrite write, std::string* error);
    // Sends the writes in order until one cannot go yet (the store busy, or unusable: they stay
    // for when it is usable again); a write the store refuses for good (denied, invalid) is
    // dropped and reported through `dropped`.
    void Flush(Store& store, std::vector<std::string>& dropped);

private:
    bool Rewrite(std::string* error);

    std::filesystem::path journal_;
    std::vector<PendingWrite> writes_;
    std::string loadError_;
};

}  // namespace lp::backend
