// lumipage: the player's command line. `run` plays a book in a window (or headless, recording
// it); `sim` runs scenarios headless; `check` finds what would break a book; `types` lists what
// content can name; `targets` makes and checks a
// book's tracker data; `book` prints a book's pages; `accounts` manages the parents and children
// of the embedded store.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/sim/scenario_runner.h"
#include "platform/backend/remote_location.h"
#include "tools/accounts_command.h"
#include "tools/book_command.h"
#include "tools/content_check.h"
#include "tools/run_command.h"
#include "tools/targets_command.h"
#include "tools/types_command.h"

// Declares all subcommands and options first, each option bound by reference to a local, then
// parses once and hands over to the tool whose subcommand was given. CLI11 writes through those
// references during the parse, so the locals must be declared in main's own scope and stay alive
// until the dispatch has read them. The exit code is what the chosen tool returns, unless main
// itself refuses the input.
int main(int argc, char** argv) {
    CLI::App app{"lumipage: an augmented-reality book player"};
    // Exactly one top-level subcommand must be given. A bare `lumipage` is a parse error, so the
    // dispatch below never has to handle an empty choice.
    app.require_subcommand(1);

    lp::tools::RunOptions play;
    // Parsed apart from play, because 0 here only means that nothing was given. After the parse
    // they are copied into play if their options were used, which leaves the defaults in
    // RunOptions alone otherwise.
    long playFrames = 0;
    double playSeconds = 0;
    auto* run = app.add_subcommand("run", "Play a book in a window from its first scene; Escape there, or closing the window, quits");
    run->add_option("CONTENT", play.content, "Content folder")->required();
    run->add_option("--scene", play.scene, "The scene to start in (default: the one book.json names, else the first by name)");
    // capture_default_str reads the variable at this moment to show it in the help, so play.size
    // must already hold its default here.
    run->add_option("--size", play.size, "Window size, WIDTHxHEIGHT")->capture_default_str();
    run->add_flag("--fullscreen", play.fullscreen, "Fill the screen");
    run->add_flag("--stereo", play.stereo, "Start in the headset display mode: every scene in stereo, for a cardboard viewer");
    run->add_flag("--mixed", play.mixed, "Start in the mixed display mode: AR scenes on the bare screen, VR scenes in stereo");
    run->add_option("--camera", play.camera,
                    "What the tracker looks through: webcam[:N], video:FILE, images:FOLDER, or virtual[:FILE] (a phone "
                    "moving over the book's pages/, or as FILE, a scenario's virtual camera block, describes); "
                    "default: none, no page is found");
    run->add_option("--device-camera", play.deviceCamera,
                    "The photo booth's camera instead of the machine's webcams: virtual (colour bars) or "
                    "virtual:PICTURE (a front camera showing PICTURE, relative to CONTENT)");
    run->add_flag("--headless", play.headless,
                  "Draw off-screen, no display needed; every frame is 1/30 s, so runs repeat (needs --frames or --seconds)");
    // The option pointers are kept so that the dispatch can ask whether each was given.
    // PositiveNumber refuses 0 and negative values during the parse, so `--frames 0` never reaches
    // the player.
    auto* framesOption = run->add_option("--frames", playFrames, "Stop after N frames")->check(CLI::PositiveNumber);
    auto* secondsOption = run->add_option("--seconds", playSeconds, "Stop after S seconds")->check(CLI::PositiveNumber);
    run->add_option("--out", play.out,
                    "Headless: write frame_00000.png… (numbered by frame), run.mp4 (H.264, 30 fps) and report.json here");
    run->add_option("--every", play.every, "With --out, a PNG of every Kth frame only (the video keeps every frame)")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    run->add_flag("--demo-parent", play.demoParent,
                  "Headless: sign in a demo parent made in the run's throwaway store, with one child (Demo), so the "
                  "steps the child finishes are recorded and listed at the end");

    run->add_option("--backend", play.backend,
                    "Keep the parents' accounts and the children's progress on lumipage-server at this location "
                    "(https://HOST[:PORT], or http:// to this machine) instead of where the backend settings say");

    // A vector lets one positional take several words: `sim a.json b.json` fills it with two
    // entries, in the order in which they will run.
    std::vector<std::string> scenarios;
    lp::sim::SimOptions simulating;
    auto* sim = app.add_subcommand("sim", "Run scenarios headless at a fixed frame time and print their traces");
    sim->add_option("FILE", scenarios, "Scenario files (.json), run one after another")->required();
    sim->add_option("--backend", simulating.backend,
                    "Run against lumipage-server at this location (https://HOST[:PORT], or http:// to this machine) "
                    "instead of a throwaway embedded store: the app signs in and writes there. The users of a "
                    "scenario's backend block must exist on the server (lumipage-server --add-parent); its documents "
                    "are written, and the document expectations read, as the parent they belong to");

    std::string content;
    lp::tools::CheckOptions checking;
    auto* check = app.add_subcommand(
        "check",
        "Check a book before it is printed or played: every problem of every scene (each with its object's path and "
        "JSON pointer, and the name meant where one is misspelled), the tracker data its pages name, the scenes and "
        "sounds its settings name, what its gaze items need. Errors break the book, warnings may; exit 2 on errors, 0 "
        "otherwise. docs/authoring.md walks a book from its pictures to a printed, checked one");
    check->add_option("CONTENT", content, "Content folder (its scenes/, tracker/, pages/, audio.json, …)")->required();
    check->add_flag("--json", checking.json,
                    "Print one JSON array of the problems instead: "
                    "[{severity, scene, file, object, pointer, message, suggestion}]");

    // An empty typeName later means that no type was asked for, which is how `types` tells listing
    // from describing.
    std::string typeName;
    bool undescribed = false;
    auto* types = app.add_subcommand("types",
                                     "List the component types content can name, or one type's settings: what each "
                                     "takes, its default and what it does");
    types->add_option("TYPE", typeName, "A type to describe");
    types->add_flag("--undescribed", undescribed, "List the types and settings that have no description yet");

    auto* targets = app.add_subcommand("targets", "Make and check a book's tracker data (see the subcommands)");
    // The same rule one level down: `lumipage targets` without a subcommand is refused by the
    // parse, so one of the targets flags is set whenever the dispatch enters its targets branch.
    targets->require_subcommand(1);
    lp::tools::BuildTargetsOptions build;
    auto* targetsBuild = targets->add_subcommand("build", "Make DIR/NAME.xml and DIR/NAME.dat from page images");
    // ExistingFile tests the paths during the parse, so a mistyped page name ends the program
    // before BuildTargets is called and before it could write anything.
    targetsBuild->add_option("PAGE_IMAGES", build.pages, "Page images (PNG or JPEG); each page is named after its file")
        ->required()
        ->check(CLI::ExistingFile);
    targetsBuild->add_option("--name", build.name, "The database's name")->required();
    targetsBuild->add_option("--width-mm", build.widthMm, "The printed pages' width in millimetres")->required();
    targetsBuild->add_option("-o,--out", build.outDir, "Folder to write into")->required();
    // Filled by `detect` alone, as the photos to search; `rate` collects its page images in its
    // own options struct.
    std::vector<std::filesystem::path> images;
    lp::tools::RateTargetsOptions rate;
    auto* targetsRate = targets->add_subcommand(
        "rate", "Rate pages 0-5 by trying them: a virtual camera views each page from set distances, tilts, blurs and "
                "lights, and the stars say how often, how far away and how steeply the page was found (3 parts, 1 and 1). "
                "Also: the printed width needed from 30 and 50 cm, repeated patterns, low contrast, and pages of the "
                "book that look alike. Rate a book's pages together");
    targetsRate->add_option("IMAGE", rate.images, "Page images (PNG or JPEG)")->required();
    // Three spellings of one option: `--pictures X`, `-o X` and `--out X` all set rate.pictureDir.
    // The default shown in the help is the one RateTargetsOptions starts with.
    targetsRate->add_option("--pictures,-o,--out", rate.pictureDir,
                            "Folder for each page's NAME.rating.png (its features, the regions with none, the views that "
                            "missed); a folder of its own, so a glob of the pages never takes them for pages")
        ->capture_default_str();
    targetsRate->add_option("--width-mm", rate.widthMm, "The printed width the trials assume, in millimetres")
        ->capture_default_str();
    // These initial values are the defaults: `targets sample -o DIR` alone asks SampleBook for 2
    // pages, 800 pixels wide, from seed 1. The folder has no default and must be given.
    int samplePages = 2, sampleWidth = 800;
    uint32_t sampleSeed = 1;
    std::filesystem::path sampleDir;
    auto* targetsSample = targets->add_subcommand("sample", "Draw made-up pages of a book to try the tracker with");
    targetsSample->add_option("--pages", samplePages, "How many pages")->capture_default_str();
    targetsSample->add_option("--seed", sampleSeed, "Which book (the same seed draws the same pages)")->capture_default_str();
    targetsSample->add_option("--width", sampleWidth, "Page width in pixels (A4 aspect)")->capture_default_str();
    targetsSample->add_option("-o,--out", sampleDir, "Folder to write page1.png, page2.png, … into")->required();
    // Bound by both `inspect` and `detect`. Sharing works because the parse accepts only one
    // targets subcommand, so the two can't both write it.
    std::filesystem::path database;
    auto* targetsInspect = targets->add_subcommand("inspect", "List what a tracker database holds");
    targetsInspect->add_option("DATABASE", database, "The database's .xml")->required();
    bool json = false;
    auto* targetsDetect = targets->add_subcommand("detect", "Find the database's pages in photos: target, corners, milliseconds");
    // Positionals fill in the order they are added, so DATABASE has to come before IMAGE: in
    // `detect book.xml a.png b.png` the first word is the database and the other two are the
    // photos. Adding them the other way round would change the command line's meaning.
    targetsDetect->add_option("DATABASE", database, "The database's .xml")->required();
    targetsDetect->add_option("IMAGE", images, "Photos or camera frames")->required();
    targetsDetect->add_flag("--json", json, "One JSON object per image and line");

    auto* book = app.add_subcommand("book", "Print a book (see the subcommands)");
    book->require_subcommand(1);
    lp::tools::PrintBookOptions printing;
    auto* bookPrint = book->add_subcommand(
        "print", "Write the pages of a content folder's book as a PDF: each page at the size its tracker data is set for, "
                 "centred on a sheet of its own, with a caption under it; print it at 100 %");
    bookPrint->add_option("CONTENT", printing.content, "Content folder (its tracker/ data and the pages/ pictures it was made from)")
        ->required();
    bookPrint->add_option("-o,--out", printing.pdf, "The PDF to write")->capture_default_str();
    bookPrint->add_option("--paper", printing.paper, "Paper: a4, letter or a3")->capture_default_str();

    auto* accounts = app.add_subcommand("accounts", "Manage the parents and children of the embedded store (see the subcommands)");
    accounts->require_subcommand(1);
    lp::tools::AccountsOptions accountsOptions;
    // Shared by the accounts subcommands, of which one runs per call. A subcommand that binds one
    // of these must also be the one that passes it on in the dispatch, since the others leave it
    // empty.
    std::string accountEmail, childNick, childId;
    // Adds the option to a subcommand and returns that same subcommand, so the call can wrap
    // add_subcommand in a declaration. The struct is captured by reference because CLI11 writes to
    // its store field later, during the parse; a captured copy would lose the value.
    auto addStoreOption = [&accountsOptions](CLI::App* command) {
        command->add_option("--store", accountsOptions.store, "The store file (default: the app's, from its backend settings)");
        return command;
    };
    auto* addParent = addStoreOption(accounts->add_subcommand(
        "add-parent", "Add a parent account and print its user id; the password is read from the terminal (or one line of stdin)"));
    addParent->add_option("EMAIL", accountEmail, "The parent's e-mail address")->required();
    auto* addChild = addStoreOption(accounts->add_subcommand("add-child", "Add a child to a parent and print the child's id"));
    // The e-mail is added before the nick, so `add-child` reads its words in that order; swapping
    // these two lines would swap the arguments.
    addChild->add_option("PARENT_EMAIL", accountEmail, "The parent's e-mail address")->required();
    addChild->add_option("NICK", childNick, "The child's display name")->required();
    auto* listAccounts = addStoreOption(accounts->add_subcommand("list", "List the parents and their children"));
    auto* progress = addStoreOption(accounts->add_subcommand("progress", "Show a child's progress in every app"));
    // Despite its name, childId carries whatever the user typed here: an id, a nickname or an
    // e-mail. It goes to ShowProgressCommand as it is, and no check in main tells the three apart.
    progress->add_option("CHILD", childId, "The child's id or nickname, or a parent's e-mail for all their children")->required();
    auto* resetPassword = addStoreOption(accounts->add_subcommand(
        "reset-password", "Give a parent a new password (read like add-parent's) and end their sessions"));
    resetPassword->add_option("EMAIL", accountEmail, "The parent's e-mail address")->required();
    auto* unblock = addStoreOption(accounts->add_subcommand("unblock", "Let an e-mail sign in again at once after failed attempts"));
    unblock->add_option("EMAIL", accountEmail, "The e-mail address")->required();
    auto* renameChild = addStoreOption(accounts->add_subcommand("rename-child", "Give a child a new display name"));
    renameChild->add_option("CHILD", childId, "The child's id or nickname")->required();
    renameChild->add_option("NICK", childNick, "The new display name")->required();
    auto* removeChild = addStoreOption(accounts->add_subcommand("remove-child", "Remove a child and their progress (asks first)"));
    removeChild->add_option("CHILD", childId, "The child's id or nickname")->required();
    auto* removeParent = addStoreOption(
        accounts->add_subcommand("remove-parent", "Remove a parent account with their children and progress (asks first)"));
    removeParent->add_option("EMAIL", accountEmail, "The parent's e-mail address")->required();
    // Both removals set the same flag, and only they accept it: `accounts list --yes` is a parse
    // error. A new subcommand that asks before acting has to be added to this list to get the
    // flag.
    for (CLI::App* removal : {removeChild, removeParent})
        removal->add_flag("--yes", accountsOptions.yes, "Go ahead without asking (needed when not at a terminal)");

    // The macro returns from main on a parse error and also for `--help`, with the exit code CLI11
    // chooses. Everything below can therefore rely on the required options being filled and the
    // checks having passed.
    CLI11_PARSE(app, argc, argv);

    // A CLI::App converts to true when its subcommand appeared on the command line, which is what
    // each of the tests from here on asks.
    if (*run) {
        // count() is 0 when the option was left out; copying without the test would replace the
        // default in RunOptions with 0.
        if (framesOption->count()) play.frames = playFrames;
        if (secondsOption->count()) play.seconds = playSeconds;
        return lp::tools::RunPlayer(play, std::cout, std::cerr);
    }

    if (*sim) {
        std::string error;
        // The location is parsed here only to refuse a malformed one before any scenario starts;
        // the result is dropped and the scenarios receive the original string. An empty string
        // means that `--backend` was not used, and skips the test.
        if (!simulating.backend.empty() && !lp::backend::ParseRemoteLocation(simulating.backend, &error)) {
            std::cerr << "lumipage sim: --backend: " << error << "\n";
            return 2;
        }
        // The worst outcome wins: 2 (bad input) over 1 (an expectation failed) over 0.
        int exitCode = 0;
        // Each file runs even when an earlier one failed, and max keeps the worst code: results of
        // 0, 2 and 1 end in exit code 2. This works because the codes rise with severity, an order
        // that new codes must keep.
        for (const std::string& file : scenarios)
            exitCode = std::max(exitCode, lp::sim::RunScenarioFile(file, std::cout, simulating).exitCode);
        return exitCode;
    }
    if (*check) return lp::tools::CheckContent(content, checking, std::cout);
    if (*types) {
        // Tested first, so `--undescribed` wins when a type name is given as well.
        if (undescribed) return lp::tools::ListUndescribed(std::cout);
        return typeName.empty() ? lp::tools::ListTypes(std::cout) : lp::tools::DescribeType(typeName, std::cout);
    }
    if (*targets) {
        // Whatever goes wrong is one message and exit 2, never an abort that loses what was printed.
        try {
            if (*targetsBuild) return lp::tools::BuildTargets(build, std::cout, std::cerr);
            if (*targetsRate) return lp::tools::RateTargets(rate, std::cout, std::cerr);
            if (*targetsSample) return lp::tools::SampleBook(samplePages, sampleSeed, sampleWidth, sampleDir, std::cout, std::cerr);
            if (*targetsInspect) return lp::tools::InspectTargets(database, std::cout, std::cerr);
            if (*targetsDetect) return lp::tools::DetectTargets(database, images, json, std::cout, std::cerr);
        } catch (const std::exception& e) {
            // std::cout is buffered and std::cerr is not, so without this flush the error could
            // appear ahead of the results printed before it.
            std::cout << std::flush;
            std::cerr << "targets: " << e.what() << "\n";
            return 2;
        }
    }
    // `book` needs no branch of its own: print is its only subcommand, and its flag is set only
    // when it was chosen.
    if (*bookPrint) return lp::tools::PrintBook(printing, std::cout, std::cerr);
    // The settings are consulted only for an accounts command without `--store`, so a store named
    // by the user works even when those settings are broken. This must come before the commands
    // below, which all read accountsOptions.store.
    if (*accounts && accountsOptions.store.empty()) {
        // The same settings the app reads: broken ones are refused here as there.
        std::string error;
        accountsOptions.store = lp::tools::DefaultAccountsStore(&error);
        // An empty path is the sign of failure here, with the reason in error; the command is then
        // never started.
        if (accountsOptions.store.empty()) {
            std::cerr << "accounts: the backend settings cannot be used: " << error << "\n";
            return 1;
        }
    }
    // At most one of these flags is set, so the order of the tests does not matter. Each command
    // gets its input and output through StandardAccountsIo instead of using the streams named in
    // this function.
    if (*addParent) return lp::tools::AddParentCommand(accountsOptions, accountEmail, lp::tools::StandardAccountsIo());
    if (*addChild) return lp::tools::AddChildCommand(accountsOptions, accountEmail, childNick, lp::tools::StandardAccountsIo());
    if (*listAccounts) return lp::tools::ListAccountsCommand(accountsOptions, lp::tools::StandardAccountsIo());
    if (*progress) return lp::tools::ShowProgressCommand(accountsOptions, childId, lp::tools::StandardAccountsIo());
    if (*resetPassword) return lp::tools::ResetPasswordCommand(accountsOptions, accountEmail, lp::tools::StandardAccountsIo());
    if (*unblock) return lp::tools::UnblockCommand(accountsOptions, accountEmail, lp::tools::StandardAccountsIo());
    if (*renameChild) return lp::tools::RenameChildCommand(accountsOptions, childId, childNick, lp::tools::StandardAccountsIo());
    if (*removeChild) return lp::tools::RemoveChildCommand(accountsOptions, childId, lp::tools::StandardAccountsIo());
    if (*removeParent) return lp::tools::RemoveParentCommand(accountsOptions, accountEmail, lp::tools::StandardAccountsIo());
    // Each subcommand declared above returns before this point. The line catches one that is added
    // without a dispatch test: falling off the end of main would return 0 and look like success.
    return 2;
}
