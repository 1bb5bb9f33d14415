#include "platform/backend/session.h"

#include <utility>

#include "platform/engine/current.h"
#include "platform/engine/runtime.h"

namespace lp::backend {

Session::Session(Runtime& runtime, Opener open, std::filesystem::path pendingFile)
    : open_(std::move(open)),
      side_{nullptr, {}, PendingWrites(std::move(pendingFile)), {}, std::nullopt, false},
      known_{std::nullopt, false, side_.pending.size(), {}},
      worker_(runtime) {
    if (!side_.pending.loadError().empty()) runtime.log().Warning("backend: " + side_.pending.loadError());
}

// The first request: every later one finds the store open, or the reason it is not.
void Session::OpenOnWorker() {
    worker_.Request(
        [this, open = std::exchange(open_, nullptr)] {
            std::string error;
            side_.store = open(&error);
            if (!side_.store) side_.openError = error.empty() ? "the backend store could not be opened" : error;
            opened_.store(side_.store.get(), std::memory_order_release);
        },
        [weak = weak_from_this(), this](Delivery) {
            if (!weak.lock()) return;
            known_.openError = side_.openError;  // the worker has finished with it
            if (!known_.openError.empty() && HasRuntime()) LogError("backend: " + known_.openError);
        });
}

void Session::ReportJournal(size_t before, const std::string& holdReason) {
    if (!HasRuntime() || (before == 0) == (known_.pending == 0)) return;
    if (known_.pending > 0)
        LogWarning("backend: the store cannot take writes now (" + holdReason + "); they are kept in " +
                   side_.pending.journal().string() + " and sent again every few seconds");
    else
        LogInfo("backend: the writes kept while the store could not take them are all saved");
}

Session::~Session() { Stop(); }

std::string Session::StoreSide::Uid() {
    if (!store) return {};
    if (!resumed) {
        resumed = true;
        if (auto remembered = store->ResumeSession()) user = User{remembered->uid, remembered->email};
    }
    return user ? user->userId : std::string();
}

template <class Result, class Work, class Finish>
void Session::Ask(Work work, Finish finish) {
    if (open_) OpenOnWorker();
    struct Answer {
        Result result;
        Known known;
        std::string holdReason;
    };
    auto answer = std::make_shared<Answer>();
    worker_.Request(
        [this, answer, work = std::move(work)]() mutable {
            answer->result = work(side_);
            answer->known = {side_.user, side_.resumed, side_.pending.size(), side_.openError};
            answer->holdReason = side_.holdReason;
        },
        [weak = weak_from_this(), answer, finish = std::move(finish)](Delivery delivery) {
            // No session: its runtime has ended, and no one is left to tell.
            const std::shared_ptr<Session> self = weak.lock();
            if (!self) return;
            const size_t before = self->known_.pending;
            self->known_ = std::move(answer->known);
            self->ReportJournal(before, answer->holdReason);
            finish(*self, std::move(answer->result), delivery);
        });
}

std::optional<User> Session::currentUser() {
    if (!known_.resumed && !resumeAsked_) {
        resumeAsked_ = true;
        Ask<Nothing>([](StoreSide& side) { side.Uid(); return Nothing{}; }, [](Session&, Nothing, Delivery) {});
    }
    return known_.user;
}

Task<User> Session::SignIn(const std::string& email, const std::string& password) {
    Task<User> task;
    resumeAsked_ = true;  // a sign-in takes the place of the remembered session
    Ask<Outcome<UserRecord>>(
        [email, password](StoreSide& side) {
            if (!side.store) return Outcome<UserRecord>::Fail(StoreFailure::Unusable, side.openError);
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
    Ask<Outcome<std::vector<StoredDocument>>>(
        [collection, filters](StoreSide& side) {
            if (!side.store) return Outcome<std::vector<StoredDocument>>::Fail(StoreFailure::Unusable, side.openError);
            return side.store->Query(side.Uid(), collection, filters);
        },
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
    Ask<Outcome<Done>>(
        [collection, id, fields](StoreSide& side) {
            if (!side.store) return Outcome<Done>::Fail(StoreFailure::Unusable, side.openError);
            const bool waiting = !side.pending.empty();
            // A local store's answer cannot be lost: with nothing waiting it takes the write at
            // once, and only what a retry can get through waits (busy, locked, disk full). A
            // damaged or read-only store refuses the write, which is reported, never kept as if
            // it were saved.
            if (!waiting && !side.store->AnswersCanBeLost()) {
                Outcome<Done> done = side.store->SetMerge(side.Uid(), collection, id, fields, {});
                if (done.failure != StoreFailure::Unavailable) return done;
                side.holdReason = done.error;
            }
            // Behind writes still waiting, a new one waits too: it must not land before them. A
            // store across a network gets every write through the journal, so one whose answer
            // is lost is sent again, under the same write id, after a restart too.
            const bool sendNow = !waiting && side.store->AnswersCanBeLost();
            const std::string writeId = NewWriteId();
            Outcome<Done> kept = side.pending.Add({side.Uid(), collection, id, fields, writeId});
            if (kept.failure == StoreFailure::Invalid) return kept;
            if (sendNow) {
                Flushed flushed = side.pending.Flush(*side.store);
                for (Flushed::Refusal& refusal : flushed.refused)
                    if (refusal.writeId == writeId) return Outcome<Done>::Fail(refusal.failure, std::move(refusal.error));
                if (side.pending.empty()) return Outcome<Done>::Ok({});
                side.holdReason = std::move(flushed.holdReason);
            }
            if (kept.ok()) return kept;
            return Outcome<Done>::Fail(StoreFailure::Unavailable, "not saved yet (" + kept.error + "); kept and retried");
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
std::string Session::NewDocumentId() {
    Store* store = opened_.load(std::memory_order_acquire);
    return store ? store->NewDocumentId() : std::string();
}

void Session::RetryPending(double nowSeconds) {
    constexpr double kRetryEvery = 2;
    if (known_.pending == 0 || retrying_ || nowSeconds - lastRetry_ < kRetryEvery) return;
    lastRetry_ = nowSeconds;
    retrying_ = true;
    Ask<std::vector<Flushed::Refusal>>(
        [](StoreSide& side) {
            if (!side.store) return std::vector<Flushed::Refusal>();
            Flushed flushed = side.pending.Flush(*side.store);
            if (!flushed.holdReason.empty()) side.holdReason = std::move(flushed.holdReason);
            return std::move(flushed.refused);
        },
        [](Session& self, std::vector<Flushed::Refusal> refused, Delivery) {
            self.retrying_ = false;
            if (HasRuntime())
                for (const Flushed::Refusal& r : refused) LogWarning("backend: a waiting write was refused: " + r.name + ": " + r.error);
        });
}

}  // namespace lp::backend
