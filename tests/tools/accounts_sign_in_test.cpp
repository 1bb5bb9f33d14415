// The account components on the real embedded store (a SQLite file): a parent signs in, steps
// are recorded, and after a restart of the process the remembered parent's record is read back
// from the file and carried on.
#include <gtest/gtest.h>

#include <sstream>

#include "app/account/account_fixture.h"
#include "platform/backend/embedded/embedded_store.h"
#include "platform/backend/store_factory.h"
#include "tools/accounts_command.h"

namespace lp {
namespace {

using backend::EmbeddedStore;
using backend::Fields;

class EmbeddedProgressTest : public test::AccountTest {
protected:
    EmbeddedProgressTest() {
        backend::SetStoreFactory([file = file](const backend::AppSettings&, std::string* error) {
            return std::unique_ptr<backend::Store>(Open(file, error));
        });
    }
    static std::unique_ptr<EmbeddedStore> Open(const std::filesystem::path& at, std::string* error) {
        backend::EmbeddedStoreOptions options;
        options.fastPasswordHashing = true;
        return EmbeddedStore::Open(at, error, options);
    }
    // The one document of `collection`, read straight from the file.
    Fields Stored(const std::string& collection) {
        std::string error;
        const std::unique_ptr<EmbeddedStore> reader = Open(file, &error);
        EXPECT_TRUE(reader) << error;
        if (!reader) return {};
        auto found = reader->AdminQuery(collection, {});
        EXPECT_TRUE(found.ok()) << found.error;
        EXPECT_EQ(found.ok() ? found.value->size() : 0u, 1u) << collection;
        return found.ok() && found.value->size() == 1 ? found.value->front().fields : Fields{};
    }
    void Step(const char* stepName) {
        RecordProgress* page = Recorder("Page");
        page->stepNum = stepName;
        page->RegisterStepCompletion();
        Settle(4);
    }

    std::filesystem::path file = content.root() / "store" / "backend.sqlite";
};

TEST_F(EmbeddedProgressTest, StepsReachTheFileAndARestartCarriesOnFromIt) {
    std::filesystem::create_directories(file.parent_path());
    std::string childId;
    {
        std::string error;
        const std::unique_ptr<EmbeddedStore> admin = Open(file, &error);
        ASSERT_TRUE(admin) << error;
        const auto parent = admin->AddParent(test::kParentEmail, test::kParentPassword);
        ASSERT_TRUE(parent.ok()) << parent.error;
        const auto child = admin->AddChild(parent.value->uid, "Ada");
        ASSERT_TRUE(child.ok()) << child.error;
        childId = *child.value;
    }

    LoadScreen();
    Settle();
    SignIn(test::kParentEmail, test::kParentPassword);
    Settle();
    ASSERT_TRUE(Logged(LogLevel::Info, "login success"));
    ASSERT_EQ(ParentData::state().childDocumentId, childId);
    Step("Mars");
    Step("Venus");
    const std::string twoSteps =
        R"({"Experiments":{"Planets":{"TotalExperiments":66,"ExperimentViewedList":["Mars","Venus"]}},"TotalProgress":50,"CurrentTotalCount":2})";
    EXPECT_EQ(backend::TextOf(Stored("AppExpProgress").at("Experiments")), twoSteps);
    EXPECT_EQ(Stored("AppProgress").at(test::kAppName), 50);
    EXPECT_EQ(Stored("Apps").at(test::kAppName), "owned");

    {
        // A new process on the same device: the parent is remembered and the record read back.
        Runtime restarted(RuntimeOptions{content.root(), content.data()});
        backend::SetStoreFactory([at = file](const backend::AppSettings&, std::string* error) {
            return std::unique_ptr<backend::Store>(Open(at, error));
        });
        LoadScreen();
        Settle();
        ASSERT_TRUE(ParentData::state().parent);
        EXPECT_FALSE(Logged(LogLevel::Info, "login started"));
        ASSERT_TRUE(ParentData::state().expProgressData);
        EXPECT_EQ(ProgressRecordToJson(*ParentData::state().expProgressData), twoSteps);
        Step("Venus");  // done already: nothing changes
        Step("Earth");
    }
    const Fields record = Stored("AppExpProgress");
    EXPECT_EQ(record.at("ChildId"), childId);
    EXPECT_EQ(backend::TextOf(record.at("Experiments")),
              R"({"Experiments":{"Planets":{"TotalExperiments":100,"ExperimentViewedList":["Mars","Venus","Earth"]}},"TotalProgress":75,"CurrentTotalCount":3})");
    EXPECT_EQ(Stored("AppProgress").at(test::kAppName), 75);
}

// How a family is set up on a device: the accounts command adds the parent and a child, and
// the parent then signs in on the screen and finds the child.
TEST_F(EmbeddedProgressTest, AParentAddedByTheAccountsCommandSignsInAndFindsTheChild) {
    tools::AccountsOptions options;
    options.store = file;
    options.storeOptions.fastPasswordHashing = true;
    std::istringstream password(std::string(test::kParentPassword) + "\n");
    std::ostringstream out, err;
    ASSERT_EQ(tools::AddParentCommand(options, test::kParentEmail, {password, out, err}), 0) << err.str();
    std::istringstream none;
    ASSERT_EQ(tools::AddChildCommand(options, test::kParentEmail, "Ada", {none, out, err}), 0) << err.str();

    LoadScreen();
    Settle();
    SignIn(test::kParentEmail, test::kParentPassword);
    Settle();
    ASSERT_TRUE(Logged(LogLevel::Info, "login success"));
    EXPECT_EQ(Box(0)->childNickTxt->text, "Ada");
    EXPECT_FALSE(ParentData::state().childDocumentId.empty());
}

}  // namespace
}  // namespace lp
