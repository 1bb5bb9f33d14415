#pragma once
// The authentication service of a backend app: the current user (remembered between launches,
// never the password) and sign-in with e-mail and password.
#include <memory>
#include <optional>
#include <string>

#include "platform/backend/store.h"
#include "platform/backend/task.h"

namespace lp::backend {

class Session;

struct User {
    std::string userId;
    std::string email;
};

class Auth {
public:
    explicit Auth(std::shared_ptr<Session> session) : session_(std::move(session)) {}

    // Without deterministicLoads (the live player), a remembered user is there from the frame
    // the store's answer arrives in, and a sign-in's user from its completion.
    std::optional<User> currentUser() const;
    // Faults with the failure's text (an unknown e-mail: "There is no user record
    // corresponding to this identifier. The user may have been deleted.").
    Task<User> SignInWithEmailAndPassword(const std::string& email, const std::string& password) const;

private:
    std::shared_ptr<Session> session_;
};

}  // namespace lp::backend
