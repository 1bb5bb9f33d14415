#pragma once
// The document database of a backend app: collections of documents (maps of field name to
// value) with generated ids, equality queries and set with merge. Results arrive as tasks.
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/store.h"
#include "platform/backend/task.h"
#include "platform/backend/value.h"

namespace lp::backend {

class Session;

class DocumentReference {
public:
    DocumentReference() = default;
    DocumentReference(std::shared_ptr<Session> session, std::string collection, std::string id)
        : session_(std::move(session)), collection_(std::move(collection)), id_(std::move(id)) {}

    bool valid() const { return session_ != nullptr; }
    const std::string& collection() const { return collection_; }
    const std::string& id() const { return id_; }

    // Set with merge: the fields given replace those stored (whole values), the others stay.
    // Acknowledged once durable locally; a write the store cannot take now is kept (also
    // across a restart) and retried until it can.
    Task<Nothing> Set(const Fields& fields) const;

private:
    std::shared_ptr<Session> session_;
    std::string collection_, id_;
};

struct DocumentSnapshot {
    std::string id;
    Fields fields;
    DocumentReference reference;
};

struct QuerySnapshot {
    std::vector<DocumentSnapshot> documents;  // ascending id order
};

class Query {
public:
    Query() = default;
    Query(std::shared_ptr<Session> session, std::string collection)
        : session_(std::move(session)), collection_(std::move(collection)) {}

    Query WhereEqualTo(std::string field, Value value) const;
    Task<QuerySnapshot> Get() const;

    const std::string& collection() const { return collection_; }

protected:
    std::shared_ptr<Session> session_;
    std::string collection_;
    std::vector<Filter> filters_;
};

class CollectionReference : public Query {
public:
    using Query::Query;
    // A new document's reference, with a generated id; nothing is written yet.
    DocumentReference Document() const;
    DocumentReference Document(std::string id) const;
};

class Database {
public:
    explicit Database(std::shared_ptr<Session> session) : session_(std::move(session)) {}
    CollectionReference Collection(std::string name) const { return {session_, std::move(name)}; }

private:
    std::shared_ptr<Session> session_;
};

}  // namespace lp::backend
