// A scenario run against lumipage-server. The server keeps its accounts to itself: the users a
// scenario names must have been added there (lumipage-server --add-parent); the run signs in
// as each, and seeds and reads documents as the parent they belong to, as the app would.
#include <algorithm>
#include <map>
#include <stdexcept>

#include "app/sim/scenario_backend.h"
#include "platform/backend/remote/remote_store.h"
#include "platform/backend/store_factory.h"

namespace lp::sim {
namespace {

using backend::Filter;
using backend::Outcome;
using backend::RemoteStore;
using backend::StoredDocument;

// Names the document field holding the owning parent's user id: Put picks the session to write
// through by it, and Find picks whose documents to query.
constexpr const char* kOwnerField = "ParentId";

// AddUser fills users_ with one signed-in store per user id, and Put and Find reach the server
// only through those stores, so the users have to be added before anything is seeded or read.
class ServerScenarioBackend : public ScenarioBackend {
public:
    ServerScenarioBackend(std::filesystem::path folder, std::string location)
        : folder_(std::move(folder)), location_(std::move(location)) {}

    void Install() override { backend::UseLocation(location_); }

protected:
    // Throws std::invalid_argument on any failure, and stores the session only after every check
    // has passed, so a refused user leaves users_ as it was.
    void AddUser(const std::string& email, const std::string& password, const std::string& uid) override {
        backend::RemoteStoreOptions options;
        // Each user's session in a folder of its own, apart from the app's.
        options.folder = folder_ / ("scenario-user-" + std::to_string(users_.size() + 1));
        std::string error;
        std::unique_ptr<RemoteStore> store = RemoteStore::Open(location_, &error, options);
        if (!store) throw std::invalid_argument(error);
        const Outcome<backend::UserRecord> signedIn = store->SignIn(email, password);
        // A missing account is told apart from other sign-in failures because the message can then
        // give the command that adds it, with the uid only if the scenario fixed one.
        if (signedIn.failure == backend::StoreFailure::NoUser)
            throw std::invalid_argument("the server at " + location_ + " has no account " + email + ": add it with lumipage-server --add-parent " +
                                        email + (uid.empty() ? "" : " --parent-uid " + uid));
        if (!signedIn.ok()) throw std::invalid_argument(email + " cannot sign in at " + location_ + ": " + signedIn.error);
        // An empty uid accepts whatever id the server gives the account; a stated one must match,
        // because documents name their parent by that id.
        if (!uid.empty() && signedIn.value->uid != uid)
            throw std::invalid_argument(email + " is user " + signedIn.value->uid + " on the server, not " + uid);
        // Keyed by the id the server returned, since the scenario's own uid may be empty.
        users_[signedIn.value->uid] = std::move(store);
    }

    void Put(const std::string& collection, const std::string& id, const backend::Fields& fields) override {
        const auto owner = fields.find(kOwnerField);
        // A missing owner, a non-string owner and an unknown user all end as a null store and
        // share one error. The is_string test comes first because get<std::string> throws on other
        // JSON types.
        RemoteStore* store = owner == fields.end() || !owner->second.is_string() ? nullptr : StoreOf(owner->second.get<std::string>());
        if (!store)
            throw std::invalid_argument(std::string("on a server a document is written by its parent: give it the \"") + kOwnerField +
                                        "\" of one of the scenario's users");
        const Outcome<backend::Done> put = store->SetMerge(owner->second.get<std::string>(), collection, id, fields, {});
        if (!put.ok()) throw std::invalid_argument(put.error);
    }

    // As the parents the scenario names see it: one parent's documents where the expectation
    // names its owner, else every seeded parent's.
    Outcome<std::vector<StoredDocument>> Find(const std::string& collection, const std::vector<Filter>& filters) override {
        const auto owner = std::find_if(filters.begin(), filters.end(), [](const Filter& f) { return f.field == kOwnerField; });
        std::vector<std::string> parents;
        if (owner != filters.end()) {
            // Checked here because the users_[uid] lookup in the query loop would insert a null
            // store for an unknown id and then call through it.
            if (!owner->value.is_string() || !StoreOf(owner->value.get<std::string>()))
                return Outcome<std::vector<StoredDocument>>::Fail(backend::StoreFailure::Denied,
                                                                  "on a server only the documents of the scenario's users can be read");
            parents.push_back(owner->value.get<std::string>());
        } else {
            for (const auto& [uid, store] : users_) parents.push_back(uid);
        }
        // Reached only without an owner filter and without users; failing keeps this apart from a
        // successful search that matched nothing.
        if (parents.empty())
            return Outcome<std::vector<StoredDocument>>::Fail(
                backend::StoreFailure::Denied, "on a server the documents are read as their parent: the scenario's backend block names no user");
        std::vector<StoredDocument> found;
        for (const std::string& uid : parents) {
            std::vector<Filter> theirs = filters;
            // Each store is asked only for the documents of the parent it is signed in as; a
            // filter the caller gave already says so.
            if (owner == filters.end()) theirs.push_back({kOwnerField, uid});
            Outcome<std::vector<StoredDocument>> part = users_[uid]->Query(uid, collection, theirs);
            // The first parent whose query fails ends the search, and what was found so far is
            // dropped.
            if (!part.ok()) return part;
            found.insert(found.end(), part.value->begin(), part.value->end());
        }
        // Results arrive grouped by parent, so sorting makes the order depend on ids alone: "a"
        // and "c" from one parent and "b" from another give a, b, c. Ids compare as text, so "10"
        // comes before "9".
        std::sort(found.begin(), found.end(), [](const StoredDocument& a, const StoredDocument& b) { return a.id < b.id; });
        return Outcome<std::vector<StoredDocument>>::Ok(std::move(found));
    }

private:
    // Returns a borrowed pointer, null for an unknown user; users_ keeps ownership. Using find
    // means a lookup never adds an entry.
    RemoteStore* StoreOf(const std::string& uid) {
        const auto found = users_.find(uid);
        return found == users_.end() ? nullptr : found->second.get();
    }

    std::filesystem::path folder_;
    std::string location_;
    std::map<std::string, std::unique_ptr<RemoteStore>> users_;  // by user id
};

}  // namespace

std::unique_ptr<ScenarioBackend> ScenarioBackend::Server(std::filesystem::path folder, std::string location) {
    return std::make_unique<ServerScenarioBackend>(std::move(folder), std::move(location));
}

}  // namespace lp::sim
