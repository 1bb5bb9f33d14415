#include "platform/backend/session.h"

#include "platform/engine/runtime.h"

namespace lp::backend {

Session::Session(std::unique_ptr<Store> store, std::string openError, std::filesystem::path pendingFile)
    : store_(std::move(store)), openError_(std::move(openError)), pending_(std::move(pendingFile)) {
    if (Runtime* runtime = Runtime::CurrentOrNull(); runtime && !pending_.loadError().empty())
        runtime->log().Warning("backend: " + pending_.loadError());
}

std::optional<User> Session::currentUser() {
    if (!resumed_ && store_) {
        resumed_ = true;
        if (auto user = store_->ResumeSession()) user_ = User{user->uid, user->email};
    }
    return user_;
}

std::string Session::uid() {
    const auto user = currentUser();
    return user ? user->userId : std::string();
}

Task<User> Session::SignIn(const std::string& email, const std::string& password) {
    Task<User> task;
    if (!store_) {
        task.Fault(openError_);
        return task;
    }
    resumed_ = true;
    const Outcome<UserRecord> signedIn = store_->SignIn(email, password);
    if (!signedIn.ok()) {
        task.Fault(signedIn.error);
        return task;
    }
    user_ = User{signedIn.value->uid, signedIn.value->email};
    task.Complete(*user_);
    return task;
}

Task<QuerySnapshot> Session::Query(const std::shared_ptr<Session>& self, const std::string& collection,
                                   const std::vector<Filter>& filters) {
    Task<QuerySnapshot> task;
    if (!store_) {
        task.Fault(openError_);
        return task;
    }
    Outcome<std::vector<StoredDocument>> found = store_->Query(uid(), collection, filters);
    if (!found.ok()) {
        task.Fault(found.error);
        return task;
    }
    QuerySnapshot snapshot;
    for (StoredDocument& d : *found.value)
        snapshot.documents.push_back({d.id, std::move(d.fields), DocumentReference(self, collection, d.id)});
    task.Complete(std::move(snapshot));
    return task;
}

Task<Nothing> Session::Write(const std::string& collection, const std::string& id, const Fields& fields) {
    Task<Nothing> task;
    if (!store_) {
        task.Fault(openError_);
        return task;
    }
    // Behind writes still waiting, a new one waits too: it must not land before them.
    if (pending_.empty()) {
        const Outcome<Done> done = store_->SetMerge(uid(), collection, id, fields);
        if (done.ok()) {
            task.Complete({});
            return task;
        }
        if (done.failure != StoreFailure::Unavailable) {
            task.Fault(done.error);
            return task;
        }
    }
    std::string error;
    if (pending_.Add({uid(), collection, id, fields}, &error))
        task.Complete({});
    else
        task.Fault("not saved yet (" + error + "); kept and retried");
    return task;
}

std::string Session::NewDocumentId() { return store_ ? store_->NewDocumentId() : std::string(); }

void Session::RetryPending(double nowSeconds) {
    constexpr double kRetryEvery = 2;
    if (!store_ || pending_.empty() || nowSeconds - lastRetry_ < kRetryEvery) return;
    lastRetry_ = nowSeconds;
    std::vector<std::string> dropped;
    pending_.Flush(*store_, dropped);
    if (Runtime* runtime = Runtime::CurrentOrNull())
        for (const std::string& d : dropped) runtime->log().Warning("backend: a waiting write was refused: " + d);
}

}  // namespace lp::backend
