// The app's backend is the embedded store (one SQLite file), or the remote one where the
// settings' location is "https://…", unless a test or the scenario runner puts another in place:
// they are handed to the SDK at start-up. The SDK itself never names them, so they stay
// libraries below it.
#include "platform/backend/embedded/embedded_store.h"
#include "platform/backend/remote/remote_store.h"
#include "platform/backend/store_factory.h"

namespace lp {
namespace {

[[maybe_unused]] const bool kOpenerSet = backend::SetEmbeddedStoreOpener([](const std::filesystem::path& file, std::string* error) {
    return std::unique_ptr<backend::Store>(backend::EmbeddedStore::Open(file, error));
});
[[maybe_unused]] const bool kRemoteOpenerSet =
    backend::SetRemoteStoreOpener([](const std::string& location, const std::filesystem::path& folder, std::string* error) {
        backend::RemoteStoreOptions options;
        options.folder = folder;
        return std::unique_ptr<backend::Store>(backend::RemoteStore::Open(location, error, std::move(options)));
    });

}  // namespace
}  // namespace lp
