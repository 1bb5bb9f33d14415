#pragma once
// ApiServer: lumipage-server's API as the remote store is written against, on loopback, with
// its accounts, tokens and documents in memory and switches a test flips: go down, answer
// with a failure, apply a write and lose the answer, expire every token. A test instrument;
// the real server is its own program.
#include <httplib.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace lp::test {

class ApiServer {
public:
    enum class Transport { Http, Https };
    // Listens on a free loopback port at once. Https: with a certificate of its own for
    // 127.0.0.1, which a client trusts only through caFile().
    explicit ApiServer(Transport transport = Transport::Http);
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    std::string location() const { return (certificate_ ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port_); }
    // The server's certificate, to trust (https only).
    const std::string& caFile() const { return caFile_; }

    // Down: nothing listens, connections are refused. Up again on the same port.
    void Stop();
    void Start();

    void AddUser(const std::string& email, const std::string& password, const std::string& uid);
    // Every token given so far is refused from now on, as an expired one is.
    void ExpireTokens();
    // Set-merge applies the write, then answers only after `delay` (longer than the client
    // waits): the answer is lost. Zero: answers at once.
    void LoseWriteAnswers(std::chrono::milliseconds delay);
    // Set-merge answers `status` with `failure` and applies nothing; 0: normal again.
    void FailWrites(int status, const std::string& failure);
    // Another device's write, straight into the table.
    void Put(const std::string& collection, const std::string& id, const nlohmann::json& fields);

    nlohmann::json Document(const std::string& collection, const std::string& id);  // null when missing
    // The write ids applied, in the order they were.
    std::vector<std::string> Applied();
    int setMergeCalls();

private:
    void Routes(httplib::Server& server);
    // The user of the request's token; empty after answering 401.
    std::string Authorised(const httplib::Request& request, httplib::Response& response);

    int port_ = 0;
    std::shared_ptr<X509> certificate_;  // https only
    std::shared_ptr<EVP_PKEY> key_;
    std::string caFile_;
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;

    std::mutex lock_;
    struct Account {
        std::string password, uid;
    };
    std::map<std::string, Account> accounts_;     // by e-mail
    std::map<std::string, std::string> tokens_;   // token → uid
    std::map<std::string, std::string> emails_;   // uid → e-mail
    std::map<std::string, std::map<std::string, nlohmann::json>> documents_;  // collection → id → fields
    std::set<std::string> writeIds_;
    std::vector<std::string> applied_;
    int nextToken_ = 0, setMergeCalls_ = 0;
    std::chrono::milliseconds loseAnswersFor_{0};
    int failStatus_ = 0;
    std::string failFailure_;
};

}  // namespace lp::test
