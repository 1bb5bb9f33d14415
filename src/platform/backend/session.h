#pragma once
// Session: the SDK's side of one store — the store itself (or why it could not be opened), the
// signed-in user and the writes still waiting for the store. Apps on the same store location
// share one session.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/auth.h"
#include "platform/backend/database.h"
#include "platform/backend/pending_writes.h"
#include "platform/backend/store.h"

namespace lp::backend {

class Session {
public:
    // `store` null: every request faults with `openError`.
    Session(std::unique_ptr<Store> store, std::string openError, std::filesystem::path pendingFile);

    Store* store() { return store_.get(); }
    const std::string& openError() const { return openError_; }

    std::optional<User> currentUser();
    Task<User> SignIn(const std::string& email, const std::string& password);
    Task<QuerySnapshot> Query(const std::shared_ptr<Session>& self, const std::string& collection,
                              const std::vector<Filter>& filters);
    Task<Nothing> Write(const std::string& collection, const std::string& id, const Fields& fields);
    std::string NewDocumentId();

    // Gives the waiting writes another try (called from the frame; at most every few seconds).
    void RetryPending(double nowSeconds);
    size_t pendingCount() const { return pending_.size(); }

private:
    std::string uid();

    std::unique_ptr<Store> store_;
    std::string openError_;
    PendingWrites pending_;
    std::optional<User> user_;
    bool resumed_ = false;
    double lastRetry_ = -1e9;
};

}  // namespace lp::backend
