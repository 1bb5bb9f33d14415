// The scenario's own embedded store: seeded and read as its administrator.
#include <stdexcept>

#include "app/sim/scenario_backend.h"
#include "platform/backend/embedded/embedded_store.h"
#include "platform/backend/store_factory.h"

namespace lp::sim {
namespace {

using backend::EmbeddedStore;

// Scenario accounts need no protection against guessing.
backend::EmbeddedStoreOptions FastHashing() {
    backend::EmbeddedStoreOptions options;
    options.fastPasswordHashing = true;
    return options;
}

// Reaches one database file in two ways: the factory set by Install opens a store for whoever asks
// it, while Store() keeps a separate one for seeding and querying.
class EmbeddedScenarioBackend : public ScenarioBackend {
public:
    explicit EmbeddedScenarioBackend(std::filesystem::path folder) : file_(std::move(folder) / "backend.sqlite") {}

    void Install() override {
        // The path is copied into the lambda, so the factory does not depend on this object's
        // life. The application settings are ignored, as the file alone decides which store is
        // opened.
        backend::SetStoreFactory([file = file_](const backend::AppSettings&, std::string* error) -> std::unique_ptr<backend::Store> {
            return EmbeddedStore::Open(file, error, FastHashing());
        });
    }

protected:
    void AddUser(const std::string& email, const std::string& password, const std::string& uid) override {
        const auto added = Store().AddParent(email, password, uid);
        // A refused account stops the seeding here, with the store's own reason as the message.
        if (!added.ok()) throw std::invalid_argument(added.error);
    }
    void Put(const std::string& collection, const std::string& id, const backend::Fields& fields) override {
        const auto put = Store().AdminPut(collection, id, fields);
        if (!put.ok()) throw std::invalid_argument(put.error);
    }
    backend::Outcome<std::vector<backend::StoredDocument>> Find(const std::string& collection,
                                                                const std::vector<backend::Filter>& filters) override {
        // Unlike the two writers above, this does not throw: the caller gets the outcome and has
        // to look at it.
        return Store().AdminQuery(collection, filters);
    }

private:
    // Opens the store at first use and keeps it. A failed open throws and leaves store_ empty, so
    // a later call tries again.
    EmbeddedStore& Store() {
        if (!store_) {
            std::string error;
            // Uses the same hashing option as the factory above.
            store_ = EmbeddedStore::Open(file_, &error, FastHashing());
            if (!store_) throw std::runtime_error("the scenario's backend store: " + error);
        }
        return *store_;
    }

    std::filesystem::path file_;
    std::unique_ptr<EmbeddedStore> store_;
};

}  // namespace

std::unique_ptr<ScenarioBackend> ScenarioBackend::Embedded(std::filesystem::path folder) {
    return std::make_unique<EmbeddedScenarioBackend>(std::move(folder));
}

}  // namespace lp::sim
