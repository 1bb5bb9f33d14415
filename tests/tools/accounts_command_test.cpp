// `lumipage accounts` against a real store file, with passwords given as standard input or as
// typed on a terminal (twice), and the child's progress documents as the app writes them.
#include "tools/accounts_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>

#include "support/temp_content.h"

namespace lp::tools {
namespace {

// What one command run left behind. The exit code starts at -1, so a run that never happened
// cannot pass for success.
struct CommandRun {
    int exitCode = -1;
    std::string out, err;
};

// Runs the account commands in process against a store inside a temporary folder. Call wraps a
// command in string streams, the named helpers choose the command, and Store opens the same file
// directly to prepare or check its contents.
class AccountsCommandTest : public ::testing::Test {
protected:
    AccountsCommandTest() {
        options_.store = folder_.root() / "data" / "backend.sqlite";
        // Chosen for the tests, which create accounts and sign in many times; Store passes the
        // same options, so both ways into the file agree.
        options_.storeOptions.fastPasswordHashing = true;
    }

    // `command` gets the io to use; `input` is what standard input holds.
    template <class Command>
    CommandRun Call(Command command, const std::string& input = "", bool terminal = false) {
        // Fresh streams for each call keep one command's output out of the next one's result. The
        // command holds references to them, so their text is copied into run after it returns.
        std::istringstream in(input);
        std::ostringstream out, err;
        CommandRun run;
        run.exitCode = command(AccountsIo{in, out, err, terminal});
        run.out = out.str();
        run.err = err.str();
        return run;
    }
    // The input holds the password lines: one when piped, two when terminal is true, because a
    // typed password is asked for twice.
    CommandRun AddParent(const std::string& email, const std::string& input, bool terminal = false) {
        return Call([&](AccountsIo io) { return AddParentCommand(options_, email, io); }, input, terminal);
    }
    CommandRun AddChild(const std::string& email, const std::string& nick) {
        return Call([&](AccountsIo io) { return AddChildCommand(options_, email, nick, io); });
    }
    CommandRun List() {
        return Call([&](AccountsIo io) { return ListAccountsCommand(options_, io); });
    }
    CommandRun Progress(const std::string& child) {
        return Call([&](AccountsIo io) { return ShowProgressCommand(options_, child, io); });
    }
    // A failed open is reported with its reason but still returns null, as EXPECT does not stop
    // the test. The caller owns the store and closes it by dropping the pointer.
    std::unique_ptr<backend::EmbeddedStore> Store() {
        std::string error;
        auto store = backend::EmbeddedStore::Open(options_.store, &error, options_.storeOptions);
        EXPECT_NE(store, nullptr) << error;
        return store;
    }
    // The first line of a command's output, which for the add commands is the new id. Without a
    // newline, find gives npos and substr returns the whole text.
    static std::string Line(const std::string& text) { return text.substr(0, text.find('\n')); }

    test::TempContent folder_;
    AccountsOptions options_;
};

// Compares the entire table, so a change to a column width, a heading or the row order fails here.
TEST_F(AccountsCommandTest, AddsParentsAndChildrenAndListsThemAligned) {
    const CommandRun ann = AddParent("ann@example.org", "password one\n");
    ASSERT_EQ(ann.exitCode, 0) << ann.err;
    const std::string annUid = Line(ann.out);
    EXPECT_EQ(annUid.size(), 28u);
    const std::string bobUid = Line(AddParent("bob@example.org", "password two\n").out);

    const CommandRun mia = AddChild("ANN@example.org ", "Mia");
    ASSERT_EQ(mia.exitCode, 0) << mia.err;
    const std::string miaId = Line(mia.out);
    // The nickname carries a terminal's clear-screen sequence. The list must show its escape byte
    // as ? so that printing a name cannot drive the terminal; the rest stays as plain text.
    const std::string tomId = Line(AddChild("ann@example.org", "Tom\x1B[2J").out);

    const CommandRun list = List();
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // Children in ascending id, as the app lists them.
    const bool miaFirst = miaId < tomId;
    // The child column is 13 wide, set by "(no children)", plus two spaces: Mia takes 3 characters
    // and 12 spaces, Tom?[2J takes 7 and 8. A parent's second child leaves the parent columns
    // blank: 15 for the address, 28 for the uid and two gaps of 2 make 47 spaces.
    const std::string miaCell = "Mia            " + miaId, tomCell = "Tom?[2J        " + tomId;
    const std::string expected =
        "PARENT E-MAIL    PARENT UID                    CHILD          CHILD ID\n"
        "ann@example.org  " + annUid + "  " + (miaFirst ? miaCell : tomCell) + "\n"
        "                                               " + (miaFirst ? tomCell : miaCell) + "\n"
        "bob@example.org  " + bobUid + "  (no children)\n";
    EXPECT_EQ(list.out, expected);

    auto store = Store();
    EXPECT_TRUE(store->SignIn("ann@example.org", "password one").ok()) << "the password is the line, without its newline";
}

// Exit code 2 stands for input the user can correct, against 1 for a store that cannot be used.
TEST_F(AccountsCommandTest, BadInputIsRefusedWithExitCodeTwoAndOneLine) {
    // Ann must exist first: the taken address and the empty nickname are tested against her
    // account.
    ASSERT_EQ(AddParent("ann@example.org", "password one\n").exitCode, 0);
    // The commands run while this array is being built, from top to bottom, so they have all
    // finished before the loop checks the first result.
    const struct {
        const char* what;
        CommandRun run;
        std::string message;
    } cases[] = {
        {"short password", AddParent("bob@example.org", "short\n"), "at least 8 characters"},
        {"no password", AddParent("bob@example.org", ""), "no password on standard input"},
        {"e-mail taken", AddParent("Ann@Example.org", "password two\n"), "already an account for ann@example.org"},
        {"not an e-mail", AddParent("bob", "password two\n"), "not an e-mail address"},
        {"typed passwords differ", AddParent("bob@example.org", "password two\npassword 2\n", true), "differ"},
        {"unknown parent", AddChild("nobody@example.org", "Mia"), "no parent with the e-mail nobody@example.org"},
        {"empty nickname", AddChild("ann@example.org", ""), "nickname is empty"},
        {"unknown child", Progress("NoSuchChild"), "there is no child or parent NoSuchChild"},
        {"unknown parent to reset",
         Call([this](AccountsIo io) { return ResetPasswordCommand(options_, "nobody@example.org", io); }, "password two\n"),
         "no parent with the e-mail"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.run.exitCode, 2);
        // Prompts of a terminal come first; the problem is the last line.
        const std::string last = c.run.err.substr(c.run.err.rfind('\n', c.run.err.size() - 2) + 1);
        // The search for last begins at size - 2 to step over the closing newline: in "a\nb\n" it
        // finds index 1 and yields "b\n". With no earlier newline npos + 1 wraps to 0, which takes
        // the whole text. Here rfind at position 0 serves as a starts-with test.
        EXPECT_EQ(last.rfind("accounts: " + options_.store.string() + ": ", 0), 0u) << c.run.err;
        EXPECT_NE(c.run.err.find(c.message), std::string::npos) << c.run.err;
        EXPECT_EQ(c.run.out, "");
    }
    // Still Ann alone, so none of the refused commands left a parent behind.
    EXPECT_EQ(Store()->Parents().value->size(), 1u);
}

// The prompts go to the error stream, which leaves standard output to the uid. Both streams are
// searched for the password.
TEST_F(AccountsCommandTest, TypedPasswordsAreAskedTwiceAndNeverShown) {
    const CommandRun run = AddParent("ann@example.org", "typed secret\ntyped secret\n", true);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("New password: "), std::string::npos);
    EXPECT_NE(run.err.find("The same again: "), std::string::npos);
    EXPECT_EQ((run.out + run.err).find("typed secret"), std::string::npos);
    EXPECT_TRUE(Store()->SignIn("ann@example.org", "typed secret").ok());
}

TEST_F(AccountsCommandTest, ResetPasswordReplacesItAndEndsSessions) {
    ASSERT_EQ(AddParent("ann@example.org", "password one\n").exitCode, 0);
    {
        // Signs in to leave a session that the reset has to end. The scope closes this store
        // before the command opens the file.
        auto store = Store();
        ASSERT_TRUE(store->SignIn("ann@example.org", "password one").ok());
    }
    const CommandRun reset = Call([this](AccountsIo io) { return ResetPasswordCommand(options_, "ann@example.org", io); }, "password new\n");
    ASSERT_EQ(reset.exitCode, 0) << reset.err;
    EXPECT_EQ(reset.out.find("password new"), std::string::npos);
    auto store = Store();
    // Checked before the sign-ins below, since a successful one would start a new session and hide
    // whether the old one had ended.
    EXPECT_FALSE(store->ResumeSession().has_value());
    EXPECT_FALSE(store->SignIn("ann@example.org", "password one").ok());
    EXPECT_TRUE(store->SignIn("ann@example.org", "password new").ok());
}

// Writes progress documents straight into the store, one of them broken, and compares the whole
// report as text.
TEST_F(AccountsCommandTest, ProgressShowsAppsAndExperimentsAndUnreadableRecordsAsThey) {
    ASSERT_EQ(AddParent("ann@example.org", "password one\n").exitCode, 0);
    const std::string mia = Line(AddChild("ann@example.org", "Mia").out);
    {
        auto store = Store();
        const std::string parent = store->Parents().value->at(0).uid;
        using backend::Fields;
        // Apart from the two ids, the field names here are app names and the values percentages,
        // which become the rows under "Overall progress".
        ASSERT_TRUE(store->AdminPut("AppProgress", "p1", Fields{{"ParentId", parent}, {"ChildId", mia}, {"Lumibook", 40}, {"Starbook", 5}}).ok());
        // A readable record: Volcano has 50 percent and two viewed steps, Rainbow none. The
        // heading's 40% and 2 steps come from TotalProgress and CurrentTotalCount.
        ASSERT_TRUE(store->AdminPut("AppExpProgress", "e1", Fields{{"ParentId", parent}, {"ChildId", mia}, {"AppId", "Lumibook"},
            {"Experiments", R"({"Experiments":{"Volcano":{"TotalExperiments":50,"ExperimentViewedList":["intro","lava"]},)"
                            R"("Rainbow":{"TotalExperiments":0,"ExperimentViewedList":[]}},"TotalProgress":40,"CurrentTotalCount":2})"}}).ok());
        // The Experiments text is cut off and cannot be parsed. The report must quote it with the
        // reason, add the UnreadableExperiments text and still exit with 0.
        ASSERT_TRUE(store->AdminPut("AppExpProgress", "e2", Fields{{"ParentId", parent}, {"ChildId", mia}, {"AppId", "Starbook"},
            {"Experiments", "{not json"}, {"UnreadableExperiments", R"({"Experiments":[]})"}}).ok());
        // Same child but another parent id. The expected text has no app Other, so the report must
        // match on the parent as well as the child.
        ASSERT_TRUE(store->AdminPut("AppExpProgress", "e3", Fields{{"ParentId", "someone else"}, {"ChildId", mia}, {"AppId", "Other"},
            {"Experiments", "{}"}}).ok());
    }
    const CommandRun run = Progress(mia);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string expected = "Child Mia (id " + mia + "), parent ann@example.org\n\n"
        "Overall progress:\n"
        "  APP       PERCENT\n"
        "  Lumibook  40%\n"
        "  Starbook  5%\n"
        "\n"
        "App Lumibook (document e1): 40% overall, 2 steps done\n"
        "  EXPERIMENT  PERCENT  STEPS DONE\n"
        "  Volcano     50%      2 (intro, lava)\n"
        "  Rainbow     0%       0\n"
        "\n"
        "App Starbook (document e2): \"Experiments\" is not a progress record (it is not valid JSON): {not json\n"
        "  kept as \"UnreadableExperiments\", a record the app could not read in full: {\"Experiments\":[]}\n";
    EXPECT_EQ(run.out, expected);
    // The nickname (any case, spaces around) and the parent's e-mail name the same child.
    EXPECT_EQ(Progress(" mia ").out, expected);
    EXPECT_EQ(Progress("ann@example.org").out, expected);
}

// A store that opens as the right kind of file but is broken inside must give an error, not a
// short or empty listing.
TEST_F(AccountsCommandTest, ADamagedStoreIsNamedAndTheCommandFails) {
    ASSERT_EQ(AddParent("ann@example.org", "password one\n").exitCode, 0);
    // Nicknames of over 200 characters make the file grow, so that there is enough of it to
    // damage.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(AddChild("ann@example.org", "Child " + std::to_string(i) + std::string(200, 'x')).exitCode, 0);
    std::string bytes;
    {
        std::ifstream in(options_.store, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Guarantees room for the damage below and keeps the unsigned subtraction in the loop from
    // wrapping.
    ASSERT_GT(bytes.size(), 6 * 4096u);
    // Overwrites everything from byte 8192 up to the last 4096 bytes. The start stays whole, with
    // the header that marks the file as SQLite, so the damage is met while reading the contents.
    for (size_t i = 2 * 4096; i < bytes.size() - 4096; ++i) bytes[i] = static_cast<char>(i * 13);
    std::ofstream(options_.store, std::ios::binary | std::ios::trunc) << bytes;
    const CommandRun list = List();
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_EQ(list.out, "") << "not \"No parents yet.\"";
    EXPECT_NE(list.err.find("is a damaged lumipage store"), std::string::npos) << list.err;
}

// Uses no fixture, because the store's place is found through XDG_CONFIG_HOME and the settings
// file below it.
TEST(AccountsStoreTest, IsTheAppsAndBrokenSettingsAreRefusedAsTheAppRefusesThem) {
    test::TempContent folder;
    // The value is copied at once, as setenv may invalidate the pointer getenv returned;
    // afterwards saved is used just to tell unset from set.
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string restore = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", folder.root().c_str(), 1);
    std::filesystem::create_directories(folder.root() / "lumipage");
    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before the next read.
    const auto settings = [&](const std::string& text) { std::ofstream(folder.root() / "lumipage" / "backend.json") << text; };
    std::string error;

    settings(R"({"location": "embedded:/srv/lumi/store.sqlite"})");
    // The embedded: prefix names the kind of store and is dropped from the path.
    EXPECT_EQ(DefaultAccountsStore(&error), "/srv/lumi/store.sqlite") << error;
    settings(R"({"location": "cloud"})");
    EXPECT_EQ(DefaultAccountsStore(&error), "");
    EXPECT_NE(error.find("backend location \"cloud\" is not one this build can open"), std::string::npos) << error;
    settings(R"({"location": )");
    EXPECT_EQ(DefaultAccountsStore(&error), "");
    EXPECT_NE(error.find("backend.json"), std::string::npos) << error;

    // Other tests share this process, so the variable is put back, or removed if it was not set.
    // The checks above use EXPECT, so a failed one still gets here.
    if (saved) ::setenv("XDG_CONFIG_HOME", restore.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(AccountsCommandTest, AStoredRecordNestedTooDeepIsReportedNotACrash) {
    ASSERT_EQ(AddParent("ann@example.org", "password one\n").exitCode, 0);
    const std::string mia = Line(AddChild("ann@example.org", "Mia").out);
    {
        auto store = Store();
        const std::string parent = store->Parents().value->at(0).uid;
        // 100000 nested arrays, far past the 256 levels the report allows; a parser that recursed
        // without a limit could run out of stack.
        const std::string deep = "{\"Experiments\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
        ASSERT_TRUE(store->AdminPut("AppExpProgress", "e1", backend::Fields{{"ParentId", parent}, {"ChildId", mia}, {"AppId", "Lumibook"},
                                                                              {"Experiments", deep}}).ok());
    }
    const CommandRun run = Progress(mia);
    // A bad record is part of the report, not a failure of the command, hence 0. The message below
    // prints 300 characters at most, because the output may quote the huge record.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("is not a progress record (it nests deeper than 256 levels)"), std::string::npos) << run.out.substr(0, 300);
}

// Follows two families through one store, so that each change can be checked for what it must
// leave alone as well.
TEST_F(AccountsCommandTest, RenamesUnblocksAndRemovesOnlyOnceConfirmed) {
    ASSERT_EQ(AddParent("ann@example.org", "password one\n").exitCode, 0);
    ASSERT_EQ(AddParent("bob@example.org", "password two\n").exitCode, 0);
    const std::string mia = Line(AddChild("ann@example.org", "  Mia  ").out);
    const std::string tom = Line(AddChild("ann@example.org", "Tom").out);
    const std::string ida = Line(AddChild("bob@example.org", "Ida").out);
    std::string ann, bob;
    {
        auto store = Store();
        // The first value is the result of the query, the second the parent it found; a query can
        // succeed and find nobody, which is what the check after the removal relies on.
        ann = store->FindParent("ann@example.org").value->value().uid;
        bob = store->FindParent("bob@example.org").value->value().uid;
        using backend::Fields;
        // One progress document for each child, in both families, lets the counts below show whose
        // records went.
        for (const auto& [id, child, parent] : {std::tuple{"m", mia, ann}, std::tuple{"t", tom, ann}, std::tuple{"i", ida, bob}})
            ASSERT_TRUE(store->AdminPut("AppExpProgress", id, Fields{{"ParentId", parent}, {"ChildId", child}, {"AppId", "Lumi"}}).ok());
        // After six wrong passwords even the right one is refused as Throttled, which gives
        // UnblockCommand something to lift.
        for (int i = 0; i < 6; ++i) store->SignIn("ann@example.org", "wrong password");
        EXPECT_EQ(store->SignIn("ann@example.org", "password one").failure, backend::StoreFailure::Throttled);
        EXPECT_EQ(store->AdminQuery("ChildInfo", {}).value->front().fields.count("ChildNick"), 1u);
    }
    EXPECT_NE(List().out.find("Mia  "), std::string::npos) << "nicknames are stored trimmed";

    EXPECT_EQ(Call([&](AccountsIo io) { return UnblockCommand(options_, "ANN@example.org", io); }).exitCode, 0);
    EXPECT_TRUE(Store()->SignIn("ann@example.org", "password one").ok());

    // The child is found by nickname in another case, and the new name is trimmed: " Mira "
    // becomes Mira.
    const CommandRun renamed = Call([&](AccountsIo io) { return RenameChildCommand(options_, "mia", " Mira ", io); });
    ASSERT_EQ(renamed.exitCode, 0) << renamed.err;
    // Ann still has two children, so the rename changed the record and did not add one; the old id
    // must also still find it.
    EXPECT_EQ(Store()->AdminQuery("ChildInfo", {{"ParentId", ann}}).value->size(), 2u);
    EXPECT_NE(Progress(mia).out.find("Child Mira (id"), std::string::npos);

    // Not at a terminal and no --yes, or a terminal answer other than yes: nothing goes.
    EXPECT_EQ(Call([&](AccountsIo io) { return RemoveChildCommand(options_, "Tom", io); }).exitCode, 2);
    EXPECT_EQ(Call([&](AccountsIo io) { return RemoveChildCommand(options_, "Tom", io); }, "no\n", true).exitCode, 2);
    // Mira, Tom and Ida are all still there after the two refusals.
    EXPECT_EQ(Store()->AdminQuery("ChildInfo", {}).value->size(), 3u);

    EXPECT_EQ(Call([&](AccountsIo io) { return RemoveChildCommand(options_, "Tom", io); }, "yes\n", true).exitCode, 0);
    auto progressOf = [&](const std::string& child) { return Store()->AdminQuery("AppExpProgress", {{"ChildId", child}}).value->size(); };
    // Removing a child takes its progress with it, while its sibling's stays.
    EXPECT_EQ(progressOf(tom), 0u);
    EXPECT_EQ(progressOf(mia), 1u);

    // Stands in for the typed answer: the next call has no terminal and empty input.
    options_.yes = true;
    EXPECT_EQ(Call([&](AccountsIo io) { return RemoveParentCommand(options_, "ann@example.org", io); }).exitCode, 0);
    auto store = Store();
    EXPECT_FALSE(*store->FindParent("ann@example.org").value);
    EXPECT_EQ(store->AdminQuery("ChildInfo", {}).value->size(), 1u) << "Bob's child stays";
    EXPECT_EQ(progressOf(mia), 0u);
    EXPECT_EQ(progressOf(ida), 1u);
}

TEST_F(AccountsCommandTest, StoresThatCannotBeUsedFailWithExitCodeOneNamingTheFile) {
    const CommandRun missing = List();
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find(options_.store.string() + ": there is no store here yet"), std::string::npos) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(options_.store)) << "reading does not make a store";

    // This is the path options_.store names, now filled with bytes that are no store at all.
    folder_.Write("data/backend.sqlite", std::string(4096, '\x7F'));
    const CommandRun garbage = List();
    EXPECT_EQ(garbage.exitCode, 1);
    EXPECT_EQ(garbage.err.rfind("accounts: " + options_.store.string(), 0), 0u) << garbage.err;
    // Adding a parent may create a missing store but must not replace a file it cannot read; the
    // bytes are compared afterwards to prove it.
    EXPECT_EQ(AddParent("ann@example.org", "password one\n").exitCode, 1);
    std::ifstream in(options_.store, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(4096, '\x7F'));
}

}  // namespace
}  // namespace lp::tools
