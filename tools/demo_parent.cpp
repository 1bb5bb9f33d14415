/*
 * Sets up a throwaway account with one child in an embedded store, signs it in, and later compares
 * the progress the app holds with what the store received. Start must come first, since it creates
 * the store that Print asks; the sign-in ends later and leaves its outcome in the shared status.
 * Print and Report read the steps from the app's ParentData, not from the store.
 */
#include "tools/demo_parent.h"

#include <random>
#include <stdexcept>

#include "app/account/parent_data.h"
#include "app/account/parent_sign_in.h"
#include "app/account/progress_record.h"
#include "app/sim/scenario_backend.h"

namespace lp::tools {

namespace {

// A fresh password each run: the account lives only as long as the run's store.
std::string RandomPassword() {
    // Leaves out characters that are easily confused, such as l, I, 1, O and 0.
    static constexpr char kLetters[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device entropy;
    // Both bounds are inclusive and sizeof counts the closing zero: 56 letters make a size of 57,
    // so the last index is 55.
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    std::string password;
    for (int i = 0; i < 24; ++i) password += kLetters[pick(entropy)];
    return password;
}

}  // namespace

// Shared because the sign-in's callback keeps its own reference and may run after this object is
// gone.
DemoParent::DemoParent() : status_(std::make_shared<std::string>("not signed in")) {}
// Defined here, where ScenarioBackend is a complete type, as the unique_ptr needs it to delete the
// store.
DemoParent::~DemoParent() = default;

bool DemoParent::Start(const std::filesystem::path& dataFolder, const std::string& appName, std::string* problem) {
    const std::string password = RandomPassword();
    backend_ = sim::ScenarioBackend::Embedded(dataFolder);
    backend_->Install();
    try {
        backend_->Seed({{"users", {{{"email", kEmail}, {"password", password}, {"uid", "demo-parent"}}}},
                        {"documents", {{"ChildInfo", {{"demo-child", {{"ParentId", "demo-parent"}, {"ChildNick", kChild}}}}}}}});
    } catch (const std::invalid_argument& e) {
        *problem = std::string("--demo-parent: ") + e.what();
        return false;
    }
    *status_ = "signing in";
    // The status already reads "signing in", so a callback that runs at once is not overwritten.
    SignInParent(appName, kEmail, password, kChild, [status = status_](const std::string& failure) {
        *status = failure.empty() ? "signed in" : "sign-in failed: " + failure;
    });
    return true;
}

void DemoParent::Print(std::ostream& out) const {
    const ParentData::State& s = ParentData::state();
    out << "demo parent " << kEmail << ": " << *status_;
    if (!s.expProgressData) {
        out << "; no steps recorded\n";
        return;
    }
    int steps = 0;
    for (const auto& [name, experiment] : s.expProgressData->Experiments) steps += static_cast<int>(experiment.ExperimentViewedList.size());
    // What the app holds must be what the store has.
    std::string detail;
    // Looks for the child's progress document with the same experiments as the app holds; detail
    // receives the reason when it does not match.
    const bool stored = backend_ && backend_->Holds({{"collection", "AppExpProgress"},
                                                     {"where", {{"ChildId", "demo-child"}}},
                                                     {"has", {{"Experiments", ProgressRecordToJson(*s.expProgressData)}}}},
                                                    detail);
    out << "; " << steps << (steps == 1 ? " step" : " steps") << " recorded for " << kChild << (stored ? " and in the store" : ", NOT in the store: " + detail)
        << "\n";
    for (const auto& [name, experiment] : s.expProgressData->Experiments) {
        out << "  " << name << ":";
        for (const std::string& step : experiment.ExperimentViewedList) out << " " << step;
        out << "\n";
    }
}

nlohmann::json DemoParent::Report() const {
    // Starts as an object, so a run without a record reports {} and not null.
    nlohmann::json steps = nlohmann::json::object();
    if (const auto& record = ParentData::state().expProgressData)
        for (const auto& [name, experiment] : record->Experiments) steps[name] = experiment.ExperimentViewedList;
    return {{"email", kEmail}, {"status", *status_}, {"steps", steps}};
}

}  // namespace lp::tools
