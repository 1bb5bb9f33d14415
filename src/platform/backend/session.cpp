#include "platform/backend/session.h"

#include "platform/engine/current.h"
#include "platform/engine/runtime.h"

namespace lp::backend {

Session::Session(Runtime& runtime, std::unique_ptr<Store> store, std::string openError, std::filesystem::path pendingFile)
    : hasStore_(store != nullptr),
      openError_(std::move(openError)),
      side_{std::move(store), PendingWrites(std::move(pendingFile)), std::nullopt, false},
      known_{std::nullopt, false, side_.pending.size()},
      worker_(runtime) {
    if (!side_.pending.loadError().empty()) runtime.log().Warning("backend: " + side_.pending.loadError());
}

Session::~Session() { Stop(); }

std::string Session::StoreSide::Uid() {
    if (!resumed) {
        resumed = true;
        if (auto remembered = store->ResumeSession()) user = User{remembered->uid, remembered->email};
    }
    return user ? user->userId : std::string();
}

template <class Result, class Work, class Finish>
void Session::Ask(Work work, Finish finish) {
    struct Answer {
        Result result;
        Known known;
    };
    auto answer = std::make_shared<Answer>();
    worker_.Request(
        [this, answer, work = std::move(work)]() mutable {
            answer->result = work(side_);
            answer->known = {side_.user, side_.resumed, side_.pending.size()};
        },
        [weak = weak_from_this(), answer, finish = std::move(finish)](Delivery delivery) {
            // No session: its runtime has ended, and no one is left to tell.
            const std::shared_ptr<Session> self = weak.lock();
            if (!self) return;
            self->known_ = std::move(answer->known);
            finish(*self, std::move(answer->result), delivery);
        });
}

std::optional<User> Session::currentUser() {
    if (hasStore_ && !known_.resumed && !resumeAsked_) {
        resumeAsked_ = true;
        Ask<Nothing>([](StoreSide& side) { side.Uid(); return Nothing{}; }, [](Session&, Nothing, Delivery) {});
    }
    return known_.user;
}

Task<User> Session::SignIn(const std::string& email, const std::string& password) {
    Task<User> task;
    if (!hasStore_) {
        task.Fault(openError_);
        return task;
    }
    resumeAsked_ = true;  // a sign-in takes the place of the remembered session
    Ask<Outcome<UserRecord>>(
        [email, password](StoreSide& side) {
            side.resumed = true;
            Outcome<UserRecord> signedIn = side.store->SignIn(email, password);
            if (signedIn.ok()) side.user = User{signedIn.value->uid, signedIn.value->email};
            return signedIn;
        },
        [task](Session&, Outcome<UserRecord> signedIn, Delivery delivery) {
            if (signedIn.ok())
                task.Complete(User{signedIn.value->uid, signedIn.value->email}, delivery);
            else
                task.Fault(std::move(signedIn.error), delivery);
        });
    return task;
}

Task<QuerySnapshot> Session::Query(const std::string& collection, const std::vector<Filter>& filters) {
    Task<QuerySnapshot> task;
    if (!hasStore_) {
        task.Fault(openError_);
        return task;
    }
    Ask<Outcome<std::vector<StoredDocument>>>(
        [collection, filters](StoreSide& side) { return side.store->Query(side.Uid(), collection, filters); },
        [task, collection](Session& self, Outcome<std::vector<StoredDocument>> found, Delivery delivery) {
            if (!found.ok()) {
                task.Fault(std::move(found.error), delivery);
                return;
            }
            QuerySnapshot snapshot;
            for (StoredDocument& d : *found.value)
                snapshot.documents.push_back({d.id, std::move(d.fields), DocumentReference(self.shared_from_this(), collection, d.id)});
            task.Complete(std::move(snapshot), delivery);
        });
    return task;
}

Task<Nothing> Session::Write(const std::string& collection, const std::string& id, const Fields& fields) {
    Task<Nothing> task;
    if (!hasStore_) {
        task.Fault(openError_);
        return task;
    }
    Ask<Outcome<Done>>(
        [collection, id, fields](StoreSide& side) {
            // Behind writes still waiting, a new one waits too: it must not land before them.
            if (side.pending.empty()) {
                Outcome<Done> done = side.store->SetMerge(side.Uid(), collection, id, fields);
                if (done.failure != StoreFailure::Unavailable) return done;
            }
            std::string error;
            if (side.pending.Add({side.Uid(), collection, id, fields}, &error)) return Outcome<Done>::Ok({});
            return Outcome<Done>::Fail(StoreFailure::Unavailable, "not saved yet (" + error + "); kept and retried");
        },
        [task](Session&, Outcome<Done> done, Delivery delivery) {
            if (done.ok())
                task.Complete({}, delivery);
            else
                task.Fault(std::move(done.error), delivery);
        });
    return task;
}

// Called on the main thread while the worker may be in another call: stores make ids without
// touching what their other calls use.
std::string Session::NewDocumentId() { return hasStore_ ? side_.store->NewDocumentId() : std::string(); }

void Session::RetryPending(double nowSeconds) {
    constexpr double kRetryEvery = 2;
    if (!hasStore_ || known_.pending == 0 || retrying_ || nowSeconds - lastRetry_ < kRetryEvery) return;
    lastRetry_ = nowSeconds;
    retrying_ = true;
    Ask<std::vector<std::string>>(
        [](StoreSide& side) {
            std::vector<std::string> dropped;
            side.pending.Flush(*side.store, dropped);
            return dropped;
        },
        [](Session& self, std::vector<std::string> dropped, Delivery) {
            self.retrying_ = false;
            if (HasRuntime())
                for (const std::string& d : dropped) LogWarning("backend: a waiting write was refused: " + d);
        });
}

}  // namespace lp::backend
