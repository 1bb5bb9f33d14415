#pragma once
// MemoryStore: a backend store held in maps, for tests of the app's account components. It
// keeps the store's rules — the access rule (a parent reads and writes only documents whose
// "ParentId" is theirs), set with merge, ascending id order, the failure texts — and lets a
// test seed accounts and documents, make requests fail, and count what was asked of it.
// A test instrument beside the embedded store, never instead of it.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/store.h"
#include "platform/backend/store_factory.h"

namespace lp::test {

class MemoryStore : public backend::Store {
public:
    // What the store holds; shared with the test, since the SDK owns the store itself.
    struct Data {
        struct Account {
            std::string uid;
            size_t passwordDigest;  // a test's passwords are never real secrets, but are not kept as given
        };
        std::map<std::string, Account> accounts;  // by e-mail
        std::optional<backend::UserRecord> remembered;  // the session a restart resumes
        std::map<std::string, std::map<std::string, backend::Fields>> documents;  // collection → id → fields
        int nextId = 0;

        // Failures to hand out: the next query (or write) of that collection fails once.
        std::map<std::string, backend::StoreFailure> failNextQuery, failNextWrite;

        int queries = 0, writes = 0, signIns = 0;
        std::vector<std::string> writeLog;  // "collection/id" per accepted write

        void AddAccount(const std::string& email, const std::string& password, const std::string& uid) {
            accounts[email] = {uid, std::hash<std::string>{}(password)};
        }
        // A signed-in parent remembered from an earlier launch.
        void Remember(const std::string& email) { remembered = backend::UserRecord{accounts.at(email).uid, email}; }
        backend::Fields& Document(const std::string& collection, const std::string& id) { return documents[collection][id]; }
        // The documents of `collection` whose fields hold `field` = `value`.
        std::vector<backend::Fields> Where(const std::string& collection, const std::string& field,
                                           const backend::Value& value) const {
            std::vector<backend::Fields> out;
            if (auto c = documents.find(collection); c != documents.end())
                for (const auto& [id, fields] : c->second)
                    if (auto f = fields.find(field); f != fields.end() && f->second == value) out.push_back(fields);
            return out;
        }
    };

    explicit MemoryStore(std::shared_ptr<Data> data) : data_(std::move(data)) {}

    // Puts a store over `data` in place for the current runtime's apps made from now on.
    static void Install(const std::shared_ptr<Data>& data) {
        backend::SetStoreFactory([data](const backend::AppSettings&, std::string*) {
            return std::unique_ptr<backend::Store>(new MemoryStore(data));
        });
    }

    backend::Outcome<backend::UserRecord> SignIn(const std::string& email, const std::string& password) override {
        ++data_->signIns;
        const auto found = data_->accounts.find(email);
        if (found == data_->accounts.end())
            return backend::Outcome<backend::UserRecord>::Fail(
                backend::StoreFailure::NoUser,
                "There is no user record corresponding to this identifier. The user may have been deleted.");
        if (found->second.passwordDigest != std::hash<std::string>{}(password))
            return backend::Outcome<backend::UserRecord>::Fail(backend::StoreFailure::BadPassword,
                                                               "The password is invalid or the user does not have a password.");
        data_->remembered = backend::UserRecord{found->second.uid, email};
        return Ok(*data_->remembered);
    }

    std::optional<backend::UserRecord> ResumeSession() override { return data_->remembered; }

    backend::Outcome<std::vector<backend::StoredDocument>> Query(const std::string& uid, const std::string& collection,
                                                                 const std::vector<backend::Filter>& filters) override {
        using Result = backend::Outcome<std::vector<backend::StoredDocument>>;
        ++data_->queries;
        if (auto failure = Take(data_->failNextQuery, collection)) return Result::Fail(*failure, "query refused by the test");
        bool ownOnly = false;
        for (const backend::Filter& f : filters) ownOnly = ownOnly || (f.field == "ParentId" && f.value == uid);
        if (uid.empty() || !ownOnly) return Result::Fail(backend::StoreFailure::Denied, "Missing or insufficient permissions.");
        std::vector<backend::StoredDocument> found;
        if (const auto c = data_->documents.find(collection); c != data_->documents.end())
            for (const auto& [id, fields] : c->second) {  // a std::map: ascending ids
                bool all = true;
                for (const backend::Filter& f : filters) {
                    const auto field = fields.find(f.field);
                    all = all && field != fields.end() && field->second == f.value;
                }
                if (all) found.push_back({id, fields});
            }
        return Ok(std::move(found));
    }

    backend::Outcome<backend::Done> SetMerge(const std::string& uid, const std::string& collection, const std::string& id,
                                             const backend::Fields& fields, const std::string&) override {
        using Result = backend::Outcome<backend::Done>;
        ++data_->writes;
        if (auto failure = Take(data_->failNextWrite, collection)) return Result::Fail(*failure, "write refused by the test");
        if (uid.empty() || id.empty()) return Result::Fail(backend::StoreFailure::Denied, "Missing or insufficient permissions.");
        backend::Fields merged = data_->documents[collection].contains(id) ? data_->documents[collection][id] : backend::Fields{};
        const auto owner = [&uid](const backend::Fields& f) {
            const auto p = f.find("ParentId");
            return p != f.end() && p->second == uid;
        };
        if (!merged.empty() && !owner(merged)) return Result::Fail(backend::StoreFailure::Denied, "Missing or insufficient permissions.");
        for (const auto& [name, value] : fields) merged[name] = value;
        if (!owner(merged)) return Result::Fail(backend::StoreFailure::Denied, "Missing or insufficient permissions.");
        data_->documents[collection][id] = std::move(merged);
        data_->writeLog.push_back(collection + "/" + id);
        return Ok(backend::Done{});
    }

    std::string NewDocumentId() override {
        std::string id = std::to_string(++data_->nextId);
        return "gen" + std::string(8 - std::min<size_t>(8, id.size()), '0') + id;  // sorts in creation order
    }

private:
    template <class T>
    static backend::Outcome<T> Ok(T value) {
        backend::Outcome<T> outcome;
        outcome.value = std::move(value);
        return outcome;
    }
    static std::optional<backend::StoreFailure> Take(std::map<std::string, backend::StoreFailure>& failures,
                                                     const std::string& collection) {
        const auto found = failures.find(collection);
        if (found == failures.end()) return std::nullopt;
        const backend::StoreFailure failure = found->second;
        failures.erase(found);
        return failure;
    }

    std::shared_ptr<Data> data_;
};

}  // namespace lp::test
