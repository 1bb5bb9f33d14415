#pragma once
// A parent signed in without the sign-in screen (the player's --sign-in): the steps the screen
// takes after its button — the backend set up from the app's settings, the sign-in, the
// parent's children read and one selected, its records read — with no screen to show them on.
#include <functional>
#include <string>

namespace lp {

// `childNick` empty: the parent's first child. `done` runs on the main thread, in a later
// frame, with an empty text once the child is selected, else with what went wrong.
void SignInParent(const std::string& appName, const std::string& email, const std::string& password,
                  const std::string& childNick, std::function<void(const std::string& problem)> done);

}  // namespace lp
