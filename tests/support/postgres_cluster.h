#pragma once
// A throwaway PostgreSQL 15 cluster in a temporary folder, reached through a Unix socket in that
// folder only (no TCP port to collide on), removed when it goes. As root, the cluster runs as
// the "postgres" user (or "nobody"), since PostgreSQL refuses to run as root. When it cannot
// start, problem() says why, and tests skip saying so.
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lp::test {

class PostgresCluster {
public:
    PostgresCluster() {
        const std::filesystem::path bin = "/usr/lib/postgresql/15/bin";
        if (!std::filesystem::exists(bin / "initdb")) {
            problem_ = "PostgreSQL 15 is not installed (no " + (bin / "initdb").string() + ")";
            return;
        }
        char pattern[] = "/tmp/lumipage-pg-XXXXXX";
        if (!mkdtemp(pattern)) {
            problem_ = "cannot make a temporary folder";
            return;
        }
        folder_ = pattern;
        std::string runAs;
        if (geteuid() == 0) {
            const passwd* user = getpwnam("postgres");
            if (!user) user = getpwnam("nobody");
            if (!user || chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
                problem_ = "running as root, and no unprivileged user can own the cluster";
                return;
            }
            runAs = std::string("runuser -u ") + user->pw_name + " -- ";
        }
        const std::string log = (folder_ / "log").string();
        const std::string data = (folder_ / "data").string();
        pgCtl_ = runAs + (bin / "pg_ctl").string() + " -D " + data;
        const std::string initdb = runAs + (bin / "initdb").string() + " -D " + data +
                                   " -U lumipage --auth=trust --no-sync -E UTF8 --locale=C >" + log + ".initdb 2>&1";
        if (std::system(initdb.c_str()) != 0) {
            problem_ = "initdb failed: " + Read(log + ".initdb");
            return;
        }
        if (!Start()) problem_ = "the cluster did not start: " + Read(log);
    }
    ~PostgresCluster() {
        // If pg_ctl cannot stop it, the postmaster's own pid file still can.
        if (started_ && std::system((pgCtl_ + " -m immediate -w stop >/dev/null 2>&1").c_str()) != 0) {
            std::ifstream pidFile(folder_ / "data" / "postmaster.pid");
            long pid = 0;
            if (pidFile >> pid && pid > 0) kill(static_cast<pid_t>(pid), SIGQUIT);
        }
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool ok() const { return started_; }
    // Stops the cluster at once (clients see their connections cut), and starts it again.
    bool Stop() {
        started_ = started_ && std::system((pgCtl_ + " -m immediate -w stop >/dev/null 2>&1").c_str()) != 0;
        return !started_;
    }
    bool Start() {
        const std::string start = pgCtl_ + " -o \"-c listen_addresses='' -k " + folder_.string() + " -c max_connections=200\" -l " +
                                  (folder_ / "log").string() + " -w start >/dev/null 2>&1";
        started_ = std::system(start.c_str()) == 0;
        return started_;
    }
    const std::string& problem() const { return problem_; }
    // libpq's connection string for the cluster's default database.
    std::string Connection() const { return "host=" + folder_.string() + " user=lumipage dbname=postgres"; }

private:
    static std::string Read(const std::string& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder_;
    std::string pgCtl_, problem_;
    bool started_ = false;
};

}  // namespace lp::test
