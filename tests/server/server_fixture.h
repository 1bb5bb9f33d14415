/*
 * Gives each parameterised test a temporary folder, a store address chosen in SetUp, and a server
 * process with a client for its port once one is first asked for. Client() goes through Server(),
 * so a test can simply make calls. Accounts come from a separate run of the program on the same
 * store; SignIn then gets the token from the running server, and the other helpers send it along.
 */
#pragma once
// One test's server on SQLite or on a throwaway PostgreSQL cluster, with helpers to add parents
// and sign them in.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/server_harness.h"
#include "support/postgres_cluster.h"
#include "support/temp_content.h"

namespace lp::test {

enum class Backend { Sqlite, Postgres };

// Becomes the last part of the test's name, where GoogleTest accepts only letters, digits and
// underscores.
inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

struct Parent {
    std::string uid, email, token;
};

class ServerTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        if (GetParam() == Backend::Postgres) {
            cluster_ = std::make_unique<PostgresCluster>();
            // GTEST_SKIP returns from SetUp and the test body does not run, so store_ may stay
            // empty here.
            if (!cluster_->ok()) GTEST_SKIP() << "PostgreSQL could not start here, so this case is skipped: " << cluster_->problem();
            store_ = "postgres:" + cluster_->Connection();
        } else {
            store_ = "sqlite:" + (temp_.root() / "server.sqlite").string();
        }
    }

    // The server, started on first use with `extra` settings.
    ServerProcess& Server(std::vector<std::string> extra = {}) {
        // Only the call that starts the server uses `extra`. A test that needs settings must call
        // Server({...}) before Client() or SignIn(), or they are ignored.
        if (!server_) {
            std::vector<std::string> args{"--store", store_, "--password-cost", "minimum", "--mail-outbox", outbox().string()};
            args.insert(args.end(), extra.begin(), extra.end());
            server_ = std::make_unique<ServerProcess>(temp_.root() / "server", args);
            // EXPECT and not ASSERT, because ASSERT returns without a value and this function must
            // return a reference. After a failed start the test goes on, with a client for port 0.
            EXPECT_TRUE(server_->ok()) << server_->output();
            client_ = std::make_unique<ApiClient>(server_->port());
        }
        return *server_;
    }
    ApiClient& Client() {
        Server();
        return *client_;
    }

    // A confirmed account, added the way an administrator would.
    std::string AddParent(const std::string& email, const std::string& password = "password123") {
        std::string out;
        // The password goes in on standard input, ended by a newline, and the result is the first
        // line printed. The server may already be running on the same store, as when a test adds a
        // second parent.
        const int code = RunServerCommand({"--add-parent", email, "--store", store_, "--password-cost", "minimum"}, password + "\n", &out);
        EXPECT_EQ(code, 0) << out;
        return out.substr(0, out.find('\n'));
    }

    Parent SignIn(const std::string& email, const std::string& password = "password123") {
        const Reply reply = Client().Post("/sign-in", {{"email", email}, {"password", password}});
        EXPECT_EQ(reply.status, 200) << reply.text;
        // A failed reply may have a null body with no fields to read, so the caller gets a Parent
        // with empty strings.
        if (reply.status != 200) return {};
        return {reply.body["uid"], reply.body["email"], reply.body["token"]};
    }
    Parent NewParent(const std::string& email) {
        AddParent(email);
        return SignIn(email);
    }

    Reply SetMerge(const Parent& p, const std::string& collection, const std::string& id, const Json& fields, const std::string& writeId = "") {
        Json body{{"collection", collection}, {"id", id}, {"fields", fields}};
        // Left out altogether when empty, so the server sees no writeId instead of an empty one.
        if (!writeId.empty()) body["writeId"] = writeId;
        return Client().Post("/set-merge", body, p.token);
    }
    Reply Query(const Parent& p, const std::string& collection, Json filters) {
        return Client().Post("/query", {{"collection", collection}, {"filters", std::move(filters)}}, p.token);
    }
    // The parent's documents of a collection, as the server lists them.
    Json Documents(const Parent& p, const std::string& collection) {
        const Reply reply = Query(p, collection, Json::array({{{"field", "ParentId"}, {"value", p.uid}}}));
        EXPECT_EQ(reply.status, 200) << reply.text;
        return reply.body.is_object() ? reply.body["documents"] : Json();
    }

    std::filesystem::path outbox() const { return temp_.root() / "outbox"; }
    const std::string& store() const { return store_; }

private:
    // Members are destroyed in reverse order: the server is stopped before the cluster and the
    // folder it works on are removed. Keep these two declared first.
    TempContent temp_;
    std::unique_ptr<PostgresCluster> cluster_;
    std::string store_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<ApiClient> client_;
};

}  // namespace lp::test
