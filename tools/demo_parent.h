#pragma once
// The demo parent of a headless run: an account with one child, made in the run's throwaway
// store (which every backend app of the run then uses, whatever the user's settings say) and
// signed in, so the steps the child finishes are recorded as a real family's would be.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace lp::sim {
class ScenarioBackend;
}

namespace lp::tools {

class DemoParent {
public:
    static constexpr const char* kEmail = "demo-parent@example.org";
    static constexpr const char* kChild = "Demo";

    DemoParent();
    ~DemoParent();

    // Makes the account in `dataFolder` and starts the sign-in, which completes in a later
    // frame; false, with the reason, when the store cannot be made.
    bool Start(const std::filesystem::path& dataFolder, const std::string& appName, std::string* problem);

    // How the sign-in went, and the steps recorded for the child, one line per experiment.
    void Print(std::ostream& out) const;
    nlohmann::json Report() const;

private:
    std::unique_ptr<sim::ScenarioBackend> backend_;
    std::shared_ptr<std::string> status_;  // set by the sign-in's completion
};

}  // namespace lp::tools
