#pragma once
// PendingWrites: writes the store has not taken yet, in order, in a journal file so a restart
// does not lose them. Each is a set with merge of whole fields under a write id of its own, so
// sending one again is harmless, and a store whose answers can be lost applies it once.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend/store.h"

namespace lp::backend {

struct PendingWrite {
    std::string uid, collection, id;
    Fields fields;
    std::string writeId;
};

// A fresh random write id (20 characters of [A-Za-z0-9]).
std::string NewWriteId();

// What a flush did: the writes refused for good, and why the first one still waiting waits.
struct Flushed {
    struct Refusal {
        std::string writeId;
        std::string name;  // "collection/id"
        StoreFailure failure;
        std::string error;
    };
    std::vector<Refusal> refused;
    std::string holdReason;  // empty when none waits
};

class PendingWrites {
public:
    // Reads what an earlier run left in `journal` (empty path: kept in memory only). A torn
    // last line (a crash while writing it) is dropped; a write kept before writes had ids gets
    // one now.
    explicit PendingWrites(std::filesystem::path journal);

    bool empty() const { return writes_.empty(); }
    size_t size() const { return writes_.size(); }
    const std::string& loadError() const { return loadError_; }
    const std::filesystem::path& journal() const { return journal_; }

    // Keeps `write` at the end, durably. Unavailable when the journal could not take it (it is
    // still kept in memory and retried); Invalid, and not kept, when it cannot be written down
    // at all (a text that is not UTF-8).
    Outcome<Done> Add(PendingWrite write);
    // Sends the writes in order until one cannot go yet (the store busy or unreachable, or
    // unusable: they stay for when it is usable again); a write the store refuses for good
    // (denied, invalid) leaves the journal and is reported in the result.
    Flushed Flush(Store& store);

private:
    bool Rewrite(std::string* error);

    std::filesystem::path journal_;
    std::vector<PendingWrite> writes_;
    std::string loadError_;
};

}  // namespace lp::backend
