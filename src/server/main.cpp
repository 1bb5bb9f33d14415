// lumipage-server: the backend the app's remote store and the parents' portal talk to.
//   lumipage-server [--config FILE] [--listen HOST:PORT] [--store sqlite:PATH|postgres:CONN] ...
//   lumipage-server --add-parent EMAIL [--store ...]   (the password on standard input; the account counts as confirmed)
#include <CLI/CLI.hpp>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <thread>

#include "server/access_log.h"
#include "server/api_service.h"
#include "server/http_server.h"
#include "server/open_server_store.h"
#include "server/server_settings.h"

namespace {

// Finds the portal folder beside the running executable, whatever the working directory is,
// through Linux's /proc link. An empty path when the link cannot be read.
std::filesystem::path DefaultPortal() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path() / "portal";
}

// Exit code 2 stands for settings or input that were refused, 1 for what failed while starting or
// running.
int Fail(const std::string& text, int code = 1) {
    std::cerr << "lumipage-server: " << text << "\n";
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"lumipage-server: accounts, sessions and progress documents for the lumipage app, and the parents' portal.\n"
                 "Settings come from --config FILE (a JSON object of the names below), then LUMIPAGE_SERVER_<NAME> in the\n"
                 "environment, then these options. Without tls_cert and tls_key it speaks plain HTTP, on loopback only."};
    std::string config;
    app.add_option("--config", config, "JSON file of settings");
    // CLI11 keeps references to these strings and fills them while parsing. A std::map does not
    // move its entries as others are added, so the references stay valid.
    std::map<std::string, std::string> given;
    for (const auto& [name, description] : lp::server::SettingDescriptions()) {
        std::string flag = "--" + name;
        // The setting tls_cert becomes the option --tls-cert.
        std::replace(flag.begin(), flag.end(), '_', '-');
        app.add_option(flag, given[name], description);
    }
    std::string parentEmail, parentUid;
    app.add_option("--add-parent", parentEmail,
                   "Add a parent with this e-mail, counted as confirmed, and end; the password is read from standard input");
    app.add_option("--parent-uid", parentUid, "With --add-parent: the parent's user id (default: a random one)");
    CLI11_PARSE(app, argc, argv);

    std::string error;
    std::optional<lp::server::ServerSettings> settings = lp::server::LoadServerSettings(config, [](const char* name) { return std::getenv(name); }, &error);
    if (!settings) return Fail(error, 2);
    // Applied after the file and the environment, so an option overrides both. One that was left
    // out, or given as "", has an empty text and changes nothing.
    for (const auto& [name, text] : given)
        if (!text.empty())
            if (std::string problem = lp::server::ApplySetting(*settings, name, text); !problem.empty()) return Fail(problem, 2);
    // Filled in before the check, so that CheckSettings sees the settings in their final form.
    if (settings->portalDir.empty()) settings->portalDir = DefaultPortal();
    if (std::string problem = lp::server::CheckSettings(*settings); !problem.empty()) return Fail(problem, 2);

    // Store, service, log and server are declared in this order because each later one refers to
    // earlier ones; they are destroyed in reverse.
    std::unique_ptr<lp::server::ServerStore> store = lp::server::OpenServerStore(settings->store, settings->databaseConnections, &error);
    if (!store) return Fail(error);
    lp::server::ApiOptions options;
    options.sessionSeconds = settings->sessionSeconds;
    options.fastPasswordHashing = settings->passwordCost == "minimum";
    options.mailOutbox = settings->mailOutbox;
    lp::server::ApiService api(*store, options);

    // This path returns before a port is bound, so it needs no free listen address.
    if (!parentEmail.empty()) {
        std::string password;
        // Only the first line is taken, without its newline.
        std::getline(std::cin, password);
        lp::backend::Outcome<lp::backend::UserRecord> added = api.AddVerifiedAccount(parentEmail, password, parentUid);
        if (!added.ok()) return Fail(added.error, added.failure == lp::backend::StoreFailure::Invalid ? 2 : 1);
        // The uid goes to standard output and errors to standard error, so a script can capture
        // the uid alone.
        std::cout << added.value->uid << "\n";
        return 0;
    }

    std::unique_ptr<lp::server::AccessLog> log = lp::server::AccessLog::Open(settings->accessLog, &error);
    if (!log) return Fail(error);
    std::unique_ptr<lp::server::HttpServer> server = lp::server::HttpServer::Make(*settings, api, log.get(), &error);
    if (!server) return Fail(error);
    const int port = server->Bind();
    if (port < 0) return Fail("cannot listen on " + settings->listen + " (in use, or not an address of this machine)");
    // Dereferenced without a test because Bind has parsed the same text: had that failed, the port
    // would be -1.
    const std::string host = lp::server::ParseListen(settings->listen)->host;
    const std::string url = std::string(server->tls() ? "https://" : "http://") + (host.find(':') != std::string::npos ? "[" + host + "]" : host) +
                            ":" + std::to_string(port);
    // Has to wait for Bind, which tells the port, and must come before Run starts taking requests.
    api.SetPublicUrl(settings->publicUrl.empty() ? url : settings->publicUrl);

    // SIGINT and SIGTERM end the server between requests.
    sigset_t stopping;
    // Blocked before other threads are started, because a new thread inherits the mask. The
    // signals then stay pending until sigwait takes one, instead of ending the process at once.
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopping, &signal);
        server->Stop();
    });
    std::cout << "lumipage-server: listening on " << url << " (store: " << lp::server::StoreDescription(settings->store) << ")" << std::endl;
    const bool served = server->Run();
    // If Run ended by itself the waiter is still in sigwait; this signal wakes it, so that join
    // can return.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    return served ? 0 : 1;
}
