#pragma once
// Session: the SDK's side of one store — the store itself (or why it could not be opened), the
// signed-in user and the writes still waiting for the store. Apps on the same store location
// share one session.
//
// The store is called on the session's worker thread only, in the order the requests were
// made; what a request changes there (the signed-in user, the waiting writes) reaches the main
// thread with the request's completion. The two sides share nothing else.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/auth.h"
#include "platform/backend/database.h"
#include "platform/backend/pending_writes.h"
#include "platform/backend/store.h"
#include "platform/backend/store_worker.h"

namespace lp::backend {

class Session : public std::enable_shared_from_this<Session> {
public:
    // Opens the store; null with `error` set when it cannot.
    using Opener = std::function<std::unique_ptr<Store>(std::string* error)>;

    // Made with std::make_shared on the main thread of `runtime`. The store is opened on the
    // worker, so a store another process holds locked never stalls a frame; when it cannot be
    // opened, that is one error in the log and every request faults with the reason.
    Session(Runtime& runtime, Opener open, std::filesystem::path pendingFile);
    ~Session();

    // Why the store could not be opened, once the main thread knows; empty before and when open.
    const std::string& openError() const { return known_.openError; }

    // The signed-in user as the main thread knows it. The first call asks the store for the
    // session remembered from an earlier launch: the answer is there at once when the runtime
    // waits for work beside the frame, else from the frame it arrives in.
    std::optional<User> currentUser();
    Task<User> SignIn(const std::string& email, const std::string& password);
    Task<QuerySnapshot> Query(const std::string& collection, const std::vector<Filter>& filters);
    Task<Nothing> Write(const std::string& collection, const std::string& id, const Fields& fields);
    std::string NewDocumentId();

    // Gives the waiting writes another try (called from the frame; at most every few seconds).
    void RetryPending(double nowSeconds);
    // As of the last request completed.
    size_t pendingCount() const { return known_.pending; }

    // Finishes every request made so far (a write lands or waits in the journal), then ends the
    // worker thread. Called when the runtime ends; later requests run in the caller.
    void Stop() { worker_.Stop(); }

private:
    // The worker's side: after construction, touched by requests' work only.
    struct StoreSide {
        std::unique_ptr<Store> store;  // null when it could not be opened
        std::string openError;
        PendingWrites pending;
        std::string holdReason;  // why the last write went to the journal
        std::optional<User> user;
        bool resumed = false;

        std::string Uid();  // resumes the remembered session first, once
    };
    // What the main thread knows of the worker's side, as of the last request completed.
    struct Known {
        std::optional<User> user;
        bool resumed = false;
        size_t pending = 0;
        std::string openError;
    };

    // Runs `work` on the worker, then `finish` with its result on the main thread, once the
    // main thread has taken what the work changed.
    template <class Result, class Work, class Finish>
    void Ask(Work work, Finish finish);

    // The journal started or stopped holding writes since the main thread last knew: say so once.
    void ReportJournal(size_t before, const std::string& holdReason);
    // Made a request of its own by the first request, when the session is shared already.
    void OpenOnWorker();

    Opener open_;  // until the first request takes it
    StoreSide side_;
    std::atomic<Store*> opened_{nullptr};  // for NewDocumentId on the main thread
    Known known_;
    bool resumeAsked_ = false;
    bool retrying_ = false;
    double lastRetry_ = -1e9;
    StoreWorker worker_;  // last: joined before the store side goes
};

}  // namespace lp::backend
