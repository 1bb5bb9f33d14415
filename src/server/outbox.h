#pragma once
// Outgoing mail as files: one message a file in a folder that a mail transfer agent (or a person,
// in a demo) takes them from. Each file appears whole (written aside, then renamed) and is
// readable by its owner only, since a verification link signs an account up.
#include <filesystem>
#include <string>

namespace lp::server {

class Outbox {
public:
    explicit Outbox(std::filesystem::path folder) : folder_(std::move(folder)) {}
    bool enabled() const { return !folder_.empty(); }
    // "" when written, else the problem. `to` must already be a checked address.
    std::string Send(const std::string& to, const std::string& subject, const std::string& text) const;

private:
    std::filesystem::path folder_;
};

}  // namespace lp::server
