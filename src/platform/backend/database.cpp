/*
 * Passes document writes and queries on to the session, which answers with tasks; without a
 * session, the caller gets a task that has already faulted.
 */
#include "platform/backend/database.h"

#include "platform/backend/session.h"

namespace lp::backend {

Task<Nothing> DocumentReference::Set(const Fields& fields) const {
    if (!session_) {
        Task<Nothing> task;
        task.Fault("no such document reference");
        return task;
    }
    return session_->Write(collection_, id_, fields);
}

// Filters a copy, so the original query can be reused and chained calls add up.
Query Query::WhereEqualTo(std::string field, Value value) const {
    Query q = *this;
    q.filters_.push_back({std::move(field), std::move(value)});
    return q;
}

Task<QuerySnapshot> Query::Get() const {
    if (!session_) {
        Task<QuerySnapshot> task;
        task.Fault("no such collection");
        return task;
    }
    return session_->Query(collection_, filters_);
}

DocumentReference CollectionReference::Document() const {
    // Without a session the id stays empty, and Set on the reference faults.
    return {session_, collection_, session_ ? session_->NewDocumentId() : std::string()};
}

DocumentReference CollectionReference::Document(std::string id) const { return {session_, collection_, std::move(id)}; }

}  // namespace lp::backend
