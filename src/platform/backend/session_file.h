#pragma once
// The file that remembers this device's session between launches (a token, never a password):
// readable by its owner only, replaced atomically so a crash leaves the old token or the new one, never half of one.
#include <filesystem>
#include <optional>
#include <string>

namespace lp::backend {

// False with `error` (naming the file and the reason) when it could not be written.
bool WriteSessionFile(const std::filesystem::path& file, const std::string& token, std::string* error);
// The token the file holds; nullopt when there is no file or it holds no token.
std::optional<std::string> ReadSessionFile(const std::filesystem::path& file);
void RemoveSessionFile(const std::filesystem::path& file);

}  // namespace lp::backend
