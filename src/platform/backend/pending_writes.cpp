/*
 * Keeps an ordered queue of writes in memory and mirrors it in a journal of one JSON object per
 * line. The constructor refills the queue from the file, Add appends to both, and Flush sends from
 * the front and then has Rewrite bring the file in line with what is left. An empty journal path
 * turns the file work off and leaves the queue working.
 */
#include "platform/backend/pending_writes.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/backend/random_id.h"
#include "platform/engine/json_text.h"
#include "platform/engine/services/atomic_file.h"

namespace lp::backend {
namespace {

// dump() escapes line breaks inside strings, so a record stays on one line and the constructor can
// read it back with getline. It throws type_error on text that is not UTF-8, which Add catches.
std::string Line(const PendingWrite& w) {
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& [name, value] : w.fields) fields[name] = value;
    return nlohmann::json{{"uid", w.uid}, {"collection", w.collection}, {"id", w.id}, {"fields", fields}, {"writeId", w.writeId}}.dump() +
           "\n";
}

// Appends and flushes to the disk: the write is acknowledged on the strength of this.
bool AppendDurably(const std::filesystem::path& file, const std::string& line, std::string* error) {
    std::error_code ec;
    // The error code is not looked at: if the folder could not be made, the open below fails and
    // reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    // Success needs the whole line written and fsync to succeed; a short write counts as failure.
    if (ok) ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    if (!ok && error) *error = file.string() + ": " + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return ok;
}

}  // namespace

std::string NewWriteId() { return RandomAlphanumeric(20); }

PendingWrites::PendingWrites(std::filesystem::path journal) : journal_(std::move(journal)) {
    if (journal_.empty()) return;
    std::ifstream in(journal_);
    if (!in) return;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        try {
            if (!JsonNestingWithin(line)) throw std::runtime_error(JsonTooDeepReason());
            const nlohmann::json j = nlohmann::json::parse(line);
            // A missing key or a wrong type throws here, so the catch skips this one line and
            // reading goes on with the next.
            PendingWrite w{j.at("uid").get<std::string>(), j.at("collection").get<std::string>(), j.at("id").get<std::string>(), {}, {}};
            for (const auto& [name, value] : j.at("fields").items()) w.fields[name] = value;
            w.writeId = j.contains("writeId") ? j.at("writeId").get<std::string>() : NewWriteId();
            writes_.push_back(std::move(w));
        } catch (const std::exception& e) {
            // A crash while appending leaves a torn last line; anything else is worth saying.
            if (in.peek() != EOF) loadError_ = journal_.string() + ": line " + std::to_string(number) + " is not a write (" + e.what() + ")";
        }
    }
}

Outcome<Done> PendingWrites::Add(PendingWrite write) {
    std::string line;
    try {
        line = Line(write);
    } catch (const nlohmann::json::type_error&) {
        return Outcome<Done>::Fail(StoreFailure::Invalid, "a text in the write is not valid UTF-8");
    }
    std::string error;
    const bool durable = journal_.empty() || AppendDurably(journal_, line, &error);
    // Queued even when the journal failed, so a later Flush can still send it.
    writes_.push_back(std::move(write));
    if (!durable) return Outcome<Done>::Fail(StoreFailure::Unavailable, std::move(error));
    return Outcome<Done>::Ok({});
}

// Take three waiting writes where the first is accepted, the second denied and the third finds the
// store unavailable: sent ends at 2, the second is listed as refused, and the third stays with its
// reason in holdReason.
Flushed PendingWrites::Flush(Store& store) {
    Flushed result;
    size_t sent = 0;
    for (; sent < writes_.size(); ++sent) {
        const PendingWrite& w = writes_[sent];
        const Outcome<Done> done = store.SetMerge(w.uid, w.collection, w.id, w.fields, w.writeId);
        // These two failures keep the write and stop the loop, which preserves the order. Any
        // other failure counts as final and drops the write, which is why RemoteStore::SetMerge
        // reports throttling as Unavailable.
        if (done.failure == StoreFailure::Unavailable || done.failure == StoreFailure::Unusable) {
            result.holdReason = done.error.empty() ? "the store cannot take it now" : done.error;
            break;
        }
        if (!done.ok()) result.refused.push_back({w.writeId, w.collection + "/" + w.id, done.failure, done.error});
    }
    if (sent == 0) return result;
    writes_.erase(writes_.begin(), writes_.begin() + static_cast<long>(sent));
    std::string ignored;
    Rewrite(&ignored);  // at worst the journal still holds writes already sent: sent again under their ids, harmless
    return result;
}

bool PendingWrites::Rewrite(std::string* error) {
    if (journal_.empty()) return true;
    // An empty queue is stored as no file at all. Removing a file that does not exist sets no
    // error code, so that counts as success.
    if (writes_.empty()) {
        std::error_code ec;
        std::filesystem::remove(journal_, ec);
        return !ec;
    }
    std::string contents;
    for (const PendingWrite& w : writes_) contents += Line(w);
    return WriteFileAtomically(journal_, contents, error);
}

}  // namespace lp::backend
