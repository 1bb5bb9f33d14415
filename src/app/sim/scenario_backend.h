#pragma once
// A scenario's backend: by default a fresh embedded store in the run's own data folder, which
// every backend app of the run uses whatever the user's settings say; or, for a run pointed at
// lumipage-server, that server. The scenario's "backend" block seeds it with users and
// documents; the "document" expectation looks into it.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/backend/store.h"

namespace lp::sim {

class ScenarioBackend {
public:
    // The embedded store, its file in `folder` (nothing is opened until first needed).
    static std::unique_ptr<ScenarioBackend> Embedded(std::filesystem::path folder);
    // The server at `location` ("https://…", or "http://" to this machine); what the run keeps
    // of it (the sessions of the users it seeds) goes into `folder`.
    static std::unique_ptr<ScenarioBackend> Server(std::filesystem::path folder, std::string location);
    virtual ~ScenarioBackend() = default;

    // Makes the current runtime's backend apps use this backend.
    virtual void Install() = 0;
    // {"users": [{"email", "password", "uid"}], "documents": {COLLECTION: {ID: {FIELD: value}}}}.
    // Throws std::invalid_argument saying what is wrong with the block.
    void Seed(const nlohmann::json& block);
    // {"collection", "where": {FIELD: value}, "has": {FIELD: value}}: whether a document in the
    // collection with the "where" fields also holds the "has" ones; `detail` says what was found.
    bool Holds(const nlohmann::json& expectation, std::string& detail);

protected:
    // Each throws std::invalid_argument saying why it could not.
    virtual void AddUser(const std::string& email, const std::string& password, const std::string& uid) = 0;
    virtual void Put(const std::string& collection, const std::string& id, const backend::Fields& fields) = 0;
    virtual backend::Outcome<std::vector<backend::StoredDocument>> Find(const std::string& collection,
                                                                        const std::vector<backend::Filter>& filters) = 0;
};

}  // namespace lp::sim
