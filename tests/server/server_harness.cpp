/*
 * Runs the server program as a child process, for a whole test or for one command, and turns HTTP
 * answers into Reply values. Both kinds of run go through Spawn, which sends the child's output to
 * a file; the parent reads the port, an error or the command's result from there. ApiClient then
 * talks to the port that was found. A child that has been waited for is forgotten by setting pid_
 * to -1, so that its number is not signalled again.
 */
#include "server/server_harness.h"

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace lp::test {
namespace {

const std::string kServer = LUMIPAGE_BINARY_DIR "/lumipage-server";

// A file that is missing or still empty gives an empty string, which the polling below relies on.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Forks `args`, with its standard output and error into `outFile`, and standard input from `inFile`.
pid_t Spawn(const std::vector<std::string>& args, const std::string& outFile, const std::string& inFile) {
    // The pointers lead into `args`, which outlives the execv; the list must end with a null
    // pointer.
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The first open empties the file; the second appends, so that it does not wipe what the
        // first stream wrote.
        if (!freopen(outFile.c_str(), "w", stdout) || !freopen(outFile.c_str(), "a", stderr)) _exit(126);
        if (!inFile.empty() && !freopen(inFile.c_str(), "r", stdin)) _exit(126);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves the copied test process without running its
        // exit handlers or flushing its buffers a second time.
        _exit(127);
    }
    return pid;
}

Reply ReplyOf(const httplib::Result& result) {
    Reply reply;
    if (!result) return reply;
    reply.status = result->status;
    reply.text = result->body;
    reply.retryAfter = result->get_header_value("Retry-After");
    // With exceptions off, text that is not JSON gives a discarded value, turned into null below.
    // An empty body, as with a 204, ends the same way.
    reply.body = Json::parse(result->body, nullptr, false);
    if (reply.body.is_discarded()) reply.body = nullptr;
    return reply;
}

httplib::Headers Headers(const std::string& token) {
    if (token.empty()) return {};
    return {{"Authorization", "Bearer " + token}};
}

}  // namespace

ServerProcess::ServerProcess(const std::filesystem::path& folder, std::vector<std::string> args, int port) {
    std::filesystem::create_directories(folder);
    log_ = folder / "access.log";
    const std::filesystem::path out = folder / "server.out";
    // Spawn executes the first argument, so the program's path must lead the list.
    args.insert(args.begin(), kServer);
    for (const std::string& extra : {std::string("--listen"), "127.0.0.1:" + std::to_string(port), std::string("--access-log"), log_.string()})
        args.push_back(extra);
    pid_ = Spawn(args, out.string(), "");
    // It says where it listens once it does; a server that cannot start says why and ends.
    for (int tries = 0; tries < 3000; ++tries) {
        // Reads the whole file anew every 5 ms, up to 3000 times, so about 15 seconds. If that
        // runs out, port_ stays 0 and ok() is false, but pid_ is kept for the destructor to end
        // the process.
        output_ = ReadFile(out);
        const size_t at = output_.find("listening on http");
        if (at != std::string::npos) {
            const size_t colon = output_.find(':', output_.find("127.0.0.1", at));
            port_ = std::atoi(output_.c_str() + colon + 1);
            return;
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // Read again because the server may have written its last words between the first read
            // and its end.
            output_ = ReadFile(out);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // Waits for the real end, so the server no longer uses its files when the caller removes
        // the folder.
        waitpid(pid_, &status, 0);
    }
}

std::string ServerProcess::AccessLog() const { return ReadFile(log_); }

void ServerProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    // Keeps the destructor from signalling again. port_ is left as it was, so ok() stays true
    // after a Kill.
    pid_ = -1;
}

int RunServerCommand(const std::vector<std::string>& args, const std::string& input, std::string* out) {
    char pattern[] = "/tmp/lumipage-cmd-XXXXXX";
    const std::filesystem::path folder = mkdtemp(pattern);
    const std::filesystem::path in = folder / "in", output = folder / "out";
    // The temporary stream closes at the end of this statement, so the input is complete on disk
    // before the child opens it.
    std::ofstream(in) << input;
    std::vector<std::string> full = args;
    full.insert(full.begin(), kServer);
    const pid_t pid = Spawn(full, output.string(), in.string());
    int status = 0;
    // Waits without a time limit, so `args` must lead to a run that ends by itself.
    waitpid(pid, &status, 0);
    if (out) *out = ReadFile(output);
    std::filesystem::remove_all(folder);
    // An end by signal gives -1, which no exit code can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ApiClient::ApiClient(int port) : client_(std::make_unique<httplib::Client>("127.0.0.1", port)) {
    client_->set_read_timeout(10);
}
// Defined here because the header only declares httplib::Client, and unique_ptr needs the full
// type to delete it.
ApiClient::~ApiClient() = default;

Reply ApiClient::Post(const std::string& path, const Json& body, const std::string& token) {
    return PostRaw(path, body.dump(), "application/json", token);
}

Reply ApiClient::PostRaw(const std::string& path, const std::string& body, const std::string& contentType, const std::string& token) {
    // The prefix is added here and in the calls below, so paths are given without it and start
    // with a slash.
    return ReplyOf(client_->Post(("/api/v1" + path).c_str(), Headers(token), body, contentType.c_str()));
}

Reply ApiClient::Get(const std::string& path, const std::string& token) { return ReplyOf(client_->Get(("/api/v1" + path).c_str(), Headers(token))); }

Reply ApiClient::Patch(const std::string& path, const Json& body, const std::string& token) {
    return ReplyOf(client_->Patch(("/api/v1" + path).c_str(), Headers(token), body.dump(), "application/json"));
}

Reply ApiClient::Delete(const std::string& path, const std::string& token) {
    return ReplyOf(client_->Delete(("/api/v1" + path).c_str(), Headers(token)));
}

}  // namespace lp::test
