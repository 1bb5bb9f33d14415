// A write the store has acknowledged survives the process being killed right after: the
// process writes, kills itself without closing anything, and a new one finds every write.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/backend/embedded/embedded_store.h"
#include "support/temp_content.h"

namespace lp::backend {
namespace {

TEST(EmbeddedStoreDurability, AcknowledgedWritesSurviveAKilledProcess) {
    test::TempContent folder;
    std::filesystem::create_directories(folder.data());
    const auto file = folder.data() / "backend.sqlite";
    EmbeddedStoreOptions options;
    options.fastPasswordHashing = true;
    constexpr int kWrites = 50;

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        auto store = EmbeddedStore::Open(file, &error, options);
        if (!store) _exit(3);
        for (int i = 0; i < kWrites; ++i)
            if (!store->AdminPut("AppExpProgress", "D" + std::to_string(i), {{"ParentId", "P1"}, {"Step", i}}).ok()) _exit(4);
        kill(getpid(), SIGKILL);  // no close, no destructors: as if the power went
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended with " << WEXITSTATUS(status);

    std::string error;
    auto store = EmbeddedStore::Open(file, &error, options);
    ASSERT_TRUE(store) << error;
    const auto found = store->AdminQuery("AppExpProgress", {{"ParentId", "P1"}});
    ASSERT_TRUE(found.ok()) << found.error;
    EXPECT_EQ(found.value->size(), size_t{kWrites});
}

}  // namespace
}  // namespace lp::backend
