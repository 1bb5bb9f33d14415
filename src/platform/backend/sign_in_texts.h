#pragma once
// The sign-in failures' texts, as the app shows and matches them: every store gives the same.
namespace lp::backend {

inline constexpr const char* kNoUserText =
    "There is no user record corresponding to this identifier. The user may have been deleted.";
inline constexpr const char* kBadPasswordText = "The password is invalid or the user does not have a password.";
inline constexpr const char* kThrottledText = "Too many unsuccessful sign-in attempts. Try again later.";
inline constexpr const char* kBadEmailText = "The email address is badly formatted.";

}  // namespace lp::backend
