#pragma once
// A scenario's backend: a fresh embedded store in the run's own data folder, which every
// backend app of the run uses whatever the user's settings say. The scenario's "backend" block
// seeds it with users and documents; the "document" expectation looks into it.
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace lp::backend {
class EmbeddedStore;
}

namespace lp::sim {

class ScenarioBackend {
public:
    // The store file lives in `folder`; nothing is opened until first needed.
    explicit ScenarioBackend(std::filesystem::path folder);
    ~ScenarioBackend();

    // Makes the current runtime's backend apps open this store.
    void Install();
    // {"users": [{"email", "password", "uid"}], "documents": {COLLECTION: {ID: {FIELD: value}}}}.
    // Throws std::invalid_argument saying what is wrong with the block.
    void Seed(const nlohmann::json& block);
    // {"collection", "where": {FIELD: value}, "has": {FIELD: value}}: whether a document in the
    // collection with the "where" fields also holds the "has" ones; `detail` says what was found.
    bool Holds(const nlohmann::json& expectation, std::string& detail);

private:
    backend::EmbeddedStore& Store();

    std::filesystem::path file_;
    std::unique_ptr<backend::EmbeddedStore> store_;
};

}  // namespace lp::sim
