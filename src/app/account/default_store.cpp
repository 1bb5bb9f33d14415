// The app's backend is the embedded store (one SQLite file) unless a test or the scenario
// runner puts another in place: it is handed to the SDK at start-up. The SDK itself never
// names the embedded store, so it stays a library below it.
#include "platform/backend/embedded/embedded_store.h"
#include "platform/backend/store_factory.h"

namespace lp {
namespace {

[[maybe_unused]] const bool kOpenerSet = backend::SetEmbeddedStoreOpener([](const std::filesystem::path& file, std::string* error) {
    return std::unique_ptr<backend::Store>(backend::EmbeddedStore::Open(file, error));
});

}  // namespace
}  // namespace lp
