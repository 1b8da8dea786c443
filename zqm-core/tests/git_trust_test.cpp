/*
 * Checks how git_trust finds the programs a repository's own settings, hooks and submodules could
 * make git start, and what it does with them. Hand-made Setting vectors stand in for git's
 * listing, and plain files in a TempFolder stand in for repositories. The resulting
 * RepositoryPrograms then feeds the overrides that quiet a read and the names given when a write
 * is refused. The push tests cover which remote git would pick, how its URL is rewritten and
 * whether it lies on this computer. The last tests cover the file that remembers trusted
 * repositories, from its text to its rights on disk.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "zqm-core/src/git_trust/programs.hpp"
#include "zqm-core/src/git_trust/trusted.hpp"
#include "zqm-core/tests/temp_home.hpp"

namespace git_trust_test {

namespace fs = std::filesystem;
using git_trust::NamedProgram;
using git_trust::RepositoryPrograms;
using git_trust::Setting;
using git_trust::Use;
using zqm_test::TempFolder;

// Listing entries as git prints them with -z: scope, NUL, key, then a line feed and the value.
std::string listing(const std::vector<Setting>& settings) {
  std::string out;
  for (const Setting& s : settings) {
    // The NUL is added as a char. As a "\0" literal it would be read as an empty C string and add
    // nothing.
    out += s.scope + '\0' + s.key;
    // A setting with no value gets no line feed, while an empty value gets the line feed alone.
    // That is the one mark that tells std::nullopt from "".
    if (s.value) out += '\n' + *s.value;
    out += '\0';
  }
  return out;
}

// Gives the owner the right to run the file, which a hook needs before it counts.
void make_executable(const fs::path& path) {
  ::chmod(path.c_str(), 0700);
}

// Binary mode keeps each byte as stored, so a test can tell whether a file was left exactly as it
// was.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Entries must survive a round trip through listing(), and broken texts must still yield the
// entries that are whole.
TEST(GitListing, EntriesKeepTheirScopeKeyAndValue) {
  const std::vector<Setting> settings = {
      {"local", "filter.evil.clean", "tr a-z A-Z"},
      {"global", "user.name", "A\nB"},  // a value may run over lines
      {"local", "core.bare", std::nullopt},
      {"worktree", "diff.x.textconv", ""},
  };
  EXPECT_EQ(git_trust::parse_listing(listing(settings)), settings);
  // Texts with a NUL inside pass their length, since the literal alone would end at the first NUL.
  // "local\0a.b\nc" is 5 + 1 + 3 + 1 + 1 = 11 characters. In the last case the empty key costs
  // just its own entry, and parsing goes on with the next scope.
  const struct {
    const char* name;
    std::string text;
    std::vector<Setting> settings;
  } cases[] = {
      {"empty", "", {}},
      {"no NUL after the last value", std::string("local\0a.b\nc", 11), {{"local", "a.b", "c"}}},
      {"a scope alone", std::string("local", 5), {}},
      {"an empty key is dropped",
       std::string("local\0\0local\0a.b\0", 17),
       {{"local", "a.b", std::nullopt}}},
  };
  for (const auto& c : cases) EXPECT_EQ(git_trust::parse_listing(c.text), c.settings) << c.name;
}

// The folder has no .git, so the settings are the one source of programs here.
TEST(RepositoryPrograms, OnlyTheRepositorysOwnSettingsThatStartAProgramCount) {
  TempFolder t;
  const std::vector<Setting> listed = {
      {"system", "core.sshcommand", "ssh"},  // the user's own: never counted
      {"global", "credential.helper", "store"},
      {"local", "filter.lfs.clean", "git-lfs clean -- %f"},
      {"local", "filter.lfs.required", "true"},  // names no program
      {"local", "filter.a.b.smudge", "x"},       // a driver named "a.b"
      {"worktree", "filter.lfs.process", "x"},
      {"local", "diff.bin.textconv", "hexdump"},
      {"local", "diff.bin.command", "meld"},
      {"local", "diff.external", "d"},
      {"local", "diff.bin.binary", "true"},
      {"local", "merge.ours.driver", "true"},
      {"local", "gpg.program", "g"},
      {"local", "gpg.ssh.program", "k"},
      {"local", "gpg.ssh.defaultkeycommand", "k"},
      {"local", "gpg.format", "ssh"},
      {"local", "core.sshcommand", "s"},
      {"local", "core.gitproxy", "p"},
      {"local", "core.askpass", "a"},
      {"local", "core.alternaterefscommand", "c"},
      {"local", "credential.https://example.invalid.helper", "h"},
      {"local", "remote.origin.uploadpack", "u"},
      {"local", "remote.origin.receivepack", "r"},
      {"local", "remote.origin.url", "ssh://host/x"},
      {"local", "remote.origin.vcs", "evil"},
      {"local", "protocol.ext.allow", "always"},
      {"local", "protocol.file.allow", "never"},  // whatever it allows
      {"local", "protocol.evil.allow", "always"},
      {"local", "protocol.allow", "always"},
      {"local", "alias.remote-evil", "!sh"},  // every alias: a remote's helper may be one
      {"local", "alias.st", "status"},
      {"local", "fetch.recursesubmodules", "on-demand"},
      {"local", "push.recursesubmodules", "on-demand"},
      {"local", "submodule.recurse", "true"},
      {"local", "submodule.lib.url", "../lib"},  // names no program
      {"local", "fetch.prune", "true"},
      {"local", "core.sshcommand", "again"},  // a key counts once
      {"command", "core.askpass", "x"},
  };
  const RepositoryPrograms programs = git_trust::repository_programs(listed, t.path(), {});
  // The comparison includes order: keys come out as first listed, so core.sshcommand keeps its
  // first place although it is listed again near the end.
  const std::vector<NamedProgram> expected = {
      {"filter.lfs.clean", Use::Filter},
      {"filter.a.b.smudge", Use::Filter},
      {"filter.lfs.process", Use::Filter},
      {"diff.bin.textconv", Use::DiffDriver},
      {"diff.bin.command", Use::DiffDriver},
      {"diff.external", Use::DiffDriver},
      {"merge.ours.driver", Use::MergeDriver},
      {"gpg.program", Use::Signing},
      {"gpg.ssh.program", Use::Signing},
      {"gpg.ssh.defaultkeycommand", Use::Signing},
      {"core.sshcommand", Use::Transport},
      {"core.gitproxy", Use::Transport},
      {"core.askpass", Use::Transport},
      {"core.alternaterefscommand", Use::Transport},
      {"credential.https://example.invalid.helper", Use::Transport},
      {"remote.origin.uploadpack", Use::Transport},
      {"remote.origin.receivepack", Use::Transport},
      {"remote.origin.vcs", Use::Transport},
      {"protocol.ext.allow", Use::Transport},
      {"protocol.file.allow", Use::Transport},
      {"protocol.evil.allow", Use::Transport},
      {"protocol.allow", Use::Transport},
      {"alias.remote-evil", Use::Transport},
      {"alias.st", Use::Transport},
      {"fetch.recursesubmodules", Use::Submodules},
      {"push.recursesubmodules", Use::Submodules},
      {"submodule.recurse", Use::Submodules},
  };
  EXPECT_EQ(programs.settings, expected);

  // A read switches every filter and diff driver off by name, and the hooks with them.
  const std::vector<std::pair<std::string, std::string>> overrides = {
      {"core.hooksPath", "/dev/null"},  {"filter.lfs.clean", ""},
      {"filter.lfs.smudge", ""},        {"filter.lfs.process", ""},
      {"filter.lfs.required", "false"}, {"filter.a.b.clean", ""},
      {"filter.a.b.smudge", ""},        {"filter.a.b.process", ""},
      {"filter.a.b.required", "false"}, {"diff.bin.command", ""},
      {"diff.bin.textconv", ""},        {"diff.external", ""},
  };
  // Each filter gets its four keys once, however many of them the repository sets: lfs lists clean
  // and process but gets one group. The required key must become false too, because git treats a
  // required filter that does not run as an error. Merge, signing and transport settings get no
  // override.
  EXPECT_EQ(git_trust::read_overrides(programs), overrides);
}

// A hook counts if it is a regular file, may be run and bears a name git knows. The files below
// each break one of these rules or lie in another folder, so a wrong folder or a lax test shows up
// as an extra name.
TEST(RepositoryPrograms, HooksAreTheRunnableOnesOfTheFolderGitUses) {
  TempFolder t;
  const fs::path root = t.path() / "game";
  const fs::path hooks = root / ".git/hooks";
  make_executable(t.write("game/.git/hooks/pre-commit", "#!/bin/sh\n"));
  make_executable(t.write("game/.git/hooks/post-index-change", "#!/bin/sh\n"));
  make_executable(t.write("game/.git/hooks/pre-push.sample", "#!/bin/sh\n"));
  make_executable(t.write("game/.git/hooks/my-helper", "#!/bin/sh\n"));  // not a hook name
  t.write("game/.git/hooks/commit-msg", "#!/bin/sh\n");                  // not executable
  fs::create_directories(hooks / "post-checkout");                       // a folder
  make_executable(t.write("game/tools/hooks/pre-push", "#!/bin/sh\n"));
  make_executable(t.write("home/hooks/pre-rebase", "#!/bin/sh\n"));

  // The folder is std::nullopt when the core.hooksPath that wins is the user's, because the
  // repository then has no say in which hooks run. The last setting listed wins, whatever its
  // scope. In the first case post-index-change is expected before pre-commit although it was
  // written second.
  const struct {
    const char* name;
    std::vector<Setting> listed;
    std::optional<fs::path> folder;
    std::vector<std::string> hooks;
  } cases[] = {
      {"its own hooks folder", {}, hooks, {"post-index-change", "pre-commit"}},
      {"its own core.hooksPath, relative to the working tree",
       {{"local", "core.hookspath", "tools/hooks"}},
       root / "tools/hooks",
       {"pre-push"}},
      {"its own core.hooksPath under the home folder",
       {{"local", "core.hookspath", "~/hooks"}},
       t.path() / "home/hooks",
       {"pre-rebase"}},
      {"the user's core.hooksPath: the user's own hooks",
       {{"global", "core.hookspath", "/anywhere"}},
       std::nullopt,
       {}},
      {"the user's setting given after the repository's wins",
       {{"local", "core.hookspath", "tools/hooks"}, {"command", "core.hookspath", "/x"}},
       std::nullopt,
       {}},
  };
  for (const auto& c : cases) {
    // The home folder is passed in rather than taken from the environment, so "~/hooks" leads to
    // the test's own home/hooks.
    const RepositoryPrograms programs =
        git_trust::repository_programs(c.listed, root, t.path() / "home");
    EXPECT_EQ(programs.hooks_folder, c.folder) << c.name;
    EXPECT_EQ(programs.hooks, c.hooks) << c.name;
    // This tree has no .git/modules and no nested repository is named, so the choice of hooks
    // folder must not turn the flag on.
    EXPECT_FALSE(programs.submodules) << c.name;
  }
}

// A linked worktree has a .git file in place of a folder, and its hooks and submodules live with
// the main repository.
TEST(RepositoryPrograms, ALinkedWorktreeUsesTheHooksAndSubmodulesOfItsRepository) {
  TempFolder t;
  make_executable(t.write("main/.git/hooks/pre-commit", "#!/bin/sh\n"));
  t.write("main/.git/modules/lib/HEAD", "ref: refs/heads/main\n");
  // The path is followed in two steps. The pointer in side/.git leads to main/.git/worktrees/side,
  // and "../.." from there leads to main/.git, where hooks and modules are found.
  t.write("main/.git/worktrees/side/commondir", "../..\n");
  t.write("side/.git", "gitdir: ../main/.git/worktrees/side\n");
  const RepositoryPrograms side = git_trust::repository_programs({}, t.path() / "side", {});
  EXPECT_EQ(side.hooks, std::vector<std::string>{"pre-commit"});
  EXPECT_TRUE(side.submodules);
  // No setting was listed, so what makes the result non-empty is the hook and the submodule.
  EXPECT_FALSE(side.empty());

  // A `.git` file that names nothing git would read leaves nothing to find.
  t.write("odd/.git", "not a pointer\n");
  EXPECT_TRUE(git_trust::repository_programs({}, t.path() / "odd", {}).empty());
}

// Candidates are mere names taken from the index and from submodule paths. A name turns into a
// submodule only when its folder really holds a .git, which the second half checks step by step.
TEST(RepositoryPrograms, ANestedRepositoryTheIndexOrItsModulesFileNamesIsASubmodule) {
  const std::string oid(40, 'a');
  // Builds an entry in the form of git ls-files -s -z: mode, object id, stage, a tab, the path and
  // a NUL. The path starts after the first tab, so "tab\tin name" must stay whole.
  const auto index_entry = [&](std::string_view mode, std::string_view path) {
    return std::string(mode) + " " + oid + " 0\t" + std::string(path) + '\0';
  };
  // Mode 160000 marks a nested repository, while 100644 is a file and 120000 a symbolic link.
  // "../out" and "/abs" must be dropped because they lead out of the working tree, and the second
  // libs/sub because it is already listed.
  const std::string index = index_entry("100644", "a.asm") + index_entry("160000", "libs/sub") +
                            index_entry("160000", "../out") + index_entry("160000", "/abs") +
                            index_entry("120000", "link") + index_entry("160000", "libs/sub") +
                            index_entry("160000", "tab\tin name");
  // Only a path key with a value gives a name, so the url and the bare key add nothing. "a/./b"
  // and "a/../../b" are dropped for their dot parts, and "c/" is kept without its slash.
  const std::vector<Setting> modules = {
      {"command", "submodule.sub.path", "libs/sub"},   {"command", "submodule.two.path", "two"},
      {"command", "submodule.two.url", "../two"},      {"command", "submodule.dot.path", "a/./b"},
      {"command", "submodule.up.path", "a/../../b"},   {"command", "submodule.end.path", "c/"},
      {"command", "submodule.bare.path", std::nullopt}};
  const std::vector<std::string> candidates = git_trust::nested_candidates(index, modules);
  // Names from the index come first, then the new ones from the settings. libs/sub is in both and
  // appears once.
  EXPECT_EQ(candidates, (std::vector<std::string>{"libs/sub", "tab\tin name", "two", "c"}));

  TempFolder t;
  const fs::path root = t.path() / "game";
  fs::create_directories(root / ".git");
  fs::create_directories(root / "two");
  // Looks at the disk anew on each call, so the same candidates give another answer as folders
  // come and go.
  const auto submodules = [&] {
    return git_trust::repository_programs({}, root, {}, candidates).submodules;
  };
  // The folder "two" exists but has no .git, and libs/sub does not exist yet. A name alone is not
  // enough.
  EXPECT_FALSE(submodules()) << "no folder holds a repository";
  // The pointer leads nowhere, yet the .git file by itself is enough to count.
  t.write("game/two/.git", "gitdir: elsewhere\n");
  EXPECT_TRUE(submodules()) << "a .git file";
  // Removed so that the next check rests on libs/sub alone.
  fs::remove(root / "two/.git");
  fs::create_directories(root / "libs/sub/.git");
  EXPECT_TRUE(submodules()) << "a .git folder";
  // The tree still holds libs/sub/.git, but nested repositories are looked for just where a
  // candidate names them.
  EXPECT_FALSE(git_trust::repository_programs({}, root, {}).submodules) << "none named";
}

TEST(PushDestination, APushURLIsRewrittenAsGitRewritesIt) {
  using git_trust::PushRemote;
  using git_trust::Rewritten;
  const Setting push_all{"local", "url./p/.pushinsteadof", "https://"};
  const Setting instead{"global", "url./i/.insteadof", "https://q/"};
  const struct {
    const char* name;
    std::vector<Setting> listing;
    PushRemote remote;
    std::vector<Rewritten> rewritten;
  } cases[] = {
      {"a URL rewritten for pushing",
       {{"local", "url./srv/a.git.pushinsteadof", "elsewhere:a.git"}},
       {"elsewhere:a.git", true},
       {{"/srv/a.git", "url./srv/a.git.pushinsteadof"}}},
      {"the start of a URL", {instead}, {"https://q/r.git", true}, {{"/i/r.git", instead.key}}},
      {"the longest start wins",
       {instead, {"local", "url./b/.insteadof", "https://q/r/"}, instead},
       {"https://q/r/x.git", true},
       {{"/b/x.git", "url./b/.insteadof"}}},
      {"pushInsteadOf before insteadOf, however short",
       {instead, push_all},
       {"https://q/x", true},
       {{"/p/q/x", push_all.key}}},
      {"a remote's URL",
       {{"local", "remote.o.url", "https://q/a"}, push_all, instead},
       {"o", true},
       {{"/p/q/a", push_all.key}}},
      {"a remote's push URL, by insteadOf alone",
       {{"local", "remote.o.url", "https://q/a"},
        {"local", "remote.o.pushurl", "https://q/b"},
        {"local", "remote.o.pushurl", "ssh://h/c"},
        push_all,
        instead},
       {"o", true},
       {{"/i/b", instead.key}}},
      {"a remote git picked unnamed",
       {{"local", "remote.up.url", "https://q/u"}, instead},
       {"up", false},
       {{"/i/u", instead.key}}},
      {"nothing matches", {instead}, {"ssh://q/x", true}, {}},
      {"a bare key rewrites nothing",
       {{"local", "url./x/.insteadof", std::nullopt}},
       {"https://q/x", true},
       {}},
      {"no remote at all", {instead}, {"origin", false}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(git_trust::push_rewrites(c.listing, c.remote), c.rewritten) << c.name;
  EXPECT_EQ(git_trust::rewritten_destination_named({"/srv/a.git", "url./srv/a.git.insteadof"}),
            "hooks of the local repository /srv/a.git through url./srv/a.git.insteadof");
}

// The same programs are asked about twice, for a write to the index and for a push, and each
// answer must leave out what the other would start.
TEST(RepositoryPrograms, AWriteIsNamedForWhatItWouldStart) {
  TempFolder t;
  make_executable(t.write("game/.git/hooks/pre-commit", "#!/bin/sh\n"));
  make_executable(t.write("game/.git/hooks/post-index-change", "#!/bin/sh\n"));
  t.write("game/.git/modules/lib/HEAD", "");
  // The hooks path is relative to the working tree and leads back to the usual folder, so the
  // hooks are still found. The remote's name holds an escape character to test how names are
  // shown.
  const std::vector<Setting> listed = {{"local", "filter.evil.clean", "x"},
                                       {"local", "core.sshcommand", "x"},
                                       {"local", "core.hookspath", ".git/hooks"},
                                       {"local", "remote.a\x1b[2J.uploadpack", "x"}};
  const RepositoryPrograms programs = git_trust::repository_programs(listed, t.path() / "game", {});
  // An operation is described by the uses it can set off and the hooks it can fire. Both must fit:
  // pre-commit can be run here, but an index write does not fire it, so it is not named.
  constexpr Use kIndex[] = {Use::Filter, Use::Hooks};
  constexpr std::string_view kIndexHooks[] = {"post-index-change"};
  constexpr Use kRemote[] = {Use::Transport};
  constexpr std::string_view kPushHooks[] = {"pre-push"};
  EXPECT_EQ(git_trust::named_for(programs, {kIndex, kIndexHooks}),
            (std::vector<std::string>{"filter.evil.clean", "hooks/post-index-change"}));
  // Its submodule repositories are no refusal: an untrusted fetch or push never goes on there.
  EXPECT_TRUE(programs.submodules);
  // Use::Hooks is not asked for and the repository has no pre-push, so settings alone are named.
  const auto pushing = git_trust::named_for(programs, {kRemote, kPushHooks});
  // A name with a control character is quoted and escaped, so printing the refusal cannot send a
  // control sequence to the terminal. Plain names stay unquoted.
  EXPECT_EQ(pushing,
            (std::vector<std::string>{"core.sshcommand", "\"remote.a\\u{1b}[2J.uploadpack\""}));
  EXPECT_EQ(git_trust::refusal_text(pushing),
            "this repository is not trusted, and git would run what it names: core.sshcommand, "
            "\"remote.a\\u{1b}[2J.uploadpack\"");
  // An operation that starts nothing is never refused, whatever the repository names.
  EXPECT_EQ(git_trust::named_for(programs, {{}, {}}), std::vector<std::string>{});
}

// A URL with "://" is local only if its scheme is file, in lower case. Without "://", a colon
// before the first slash means a host and anything else is a path, so "host:/srv/a/b.git" is
// remote while "/srv/a:b/c.git" is local.
TEST(PushDestination, AURLIsOnThisComputerByGitsOwnRule) {
  const struct {
    const char* url;
    bool local;
  } cases[] = {
      {"./.remote.git", true},
      {"../shared.git", true},
      {"/srv/git/game.git", true},
      {"shared.git", true},  // a plain path
      {".", true},
      {"", true},
      {"file:///srv/git/game.git", true},
      {"file://localhost/srv/git/game.git", true},
      {"./host:game.git", true},  // a slash before the first colon: a path
      {"/srv/a:b/c.git", true},
      {"host:game.git", false},  // scp-like
      {"git@example.org:me/game.git", false},
      {"host:/srv/a/b.git", false},
      {"[::1]:game.git", false},
      {"ssh://example.org/game.git", false},
      {"https://example.org/game.git", false},
      {"git://example.org/game.git", false},
      {"FILE:///srv/git/game.git", false},  // not the file scheme to git
      {"./x://y", false},                   // a "://" makes it a URL, of no scheme git has
  };
  for (const auto& c : cases) EXPECT_EQ(git_trust::local_url(c.url), c.local) << c.url;
  EXPECT_EQ(git_trust::local_destination_named("./.remote.git"),
            "hooks of the local repository ./.remote.git");
  // The line feed is escaped and the path quoted, so the message stays on one line.
  EXPECT_EQ(git_trust::local_destination_named("./a\nb"),
            "hooks of the local repository \"./a\\nb\"");
}

TEST(PushDestination, TheRemoteIsPickedAsGitPicksIt) {
  using git_trust::PushRemote;
  // Three remotes are set up so that the rule for an only remote cannot apply. When nothing names
  // a remote, the answer then falls back to origin.
  const std::vector<Setting> remotes = {{"local", "remote.origin.url", "a"},
                                        {"local", "remote.up.url", "b"},
                                        {"local", "remote.down.url", "c"}};
  // The extra settings go after the shared ones, since a later setting overrides an earlier one.
  const auto with = [&](std::vector<Setting> more) {
    std::vector<Setting> all = remotes;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const std::optional<std::string> main = "main";
  // The flag in picked is true when a setting named the remote and false when it was a fallback.
  // Branch names keep their case, so branch.Main.pushremote says nothing about main. The remote
  // "up" counts as the only one through its fetch key, without any URL.
  const struct {
    const char* name;
    std::vector<Setting> listing;
    std::optional<std::string> branch;
    PushRemote picked;
  } cases[] = {
      {"the branch's push remote first",
       with({{"local", "branch.main.remote", "up"},
             {"local", "remote.pushdefault", "down"},
             {"local", "branch.main.pushremote", "./.remote.git"}}),
       main,
       {"./.remote.git", true}},
      {"then the default push remote",
       with({{"local", "branch.main.remote", "up"}, {"local", "remote.pushdefault", "down"}}),
       main,
       {"down", true}},
      {"then the branch's remote",
       with({{"local", "branch.main.remote", "up"}}),
       main,
       {"up", true}},
      {"a later setting overrides an earlier one",
       with({{"global", "branch.main.remote", "up"}, {"local", "branch.main.remote", "down"}}),
       main,
       {"down", true}},
      {"another branch's settings are not this one's",
       with({{"local", "branch.Main.pushremote", "up"}, {"local", "branch.other.remote", "up"}}),
       main,
       {"origin", false}},
      {"a detached HEAD takes the default push remote",
       with({{"local", "branch.main.pushremote", "up"}, {"local", "remote.pushdefault", "down"}}),
       std::nullopt,
       {"down", true}},
      {"a bare key names nothing",
       with({{"local", "branch.main.pushremote", std::nullopt}}),
       main,
       {"origin", false}},
      {"the only remote", {{"local", "remote.up.fetch", "x"}}, main, {"up", false}},
      {"no remote at all", {}, main, {"origin", false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(git_trust::push_remote(c.listing, c.branch), c.picked) << c.name;
}

TEST(GuardRead, OverridesFollowTheSettingsTheEnvironmentAlreadyGives) {
  RepositoryPrograms programs;
  // The "=" in the driver's name is the point: a "-c key=value" argument would be cut at that
  // sign, while separate key and value variables keep the name whole.
  programs.settings = {{"filter.a=b.clean", Use::Filter}};
  auto environment = platform::Environment::none()
                         .set("GIT_CONFIG_COUNT", "1")
                         .set("GIT_CONFIG_KEY_0", "user.name")
                         .set("GIT_CONFIG_VALUE_0", "Someone");
  // New entries must start at the old count. Starting at 0 would overwrite the user.name the
  // caller had set.
  git_trust::guard_read(environment, programs);
  EXPECT_EQ(environment.get("GIT_CONFIG_KEY_0"), "user.name");
  EXPECT_EQ(environment.get("GIT_CONFIG_KEY_1"), "core.hooksPath");
  EXPECT_EQ(environment.get("GIT_CONFIG_VALUE_1"), "/dev/null");
  EXPECT_EQ(environment.get("GIT_CONFIG_KEY_2"), "filter.a=b.clean");
  EXPECT_EQ(environment.get("GIT_CONFIG_VALUE_2"), "");
  EXPECT_EQ(environment.get("GIT_CONFIG_KEY_5"), "filter.a=b.required");
  // One entry was there, core.hooksPath adds one and the filter's clean, smudge, process and
  // required add four, which makes 6. Git reads only as many entries as this count says.
  EXPECT_EQ(environment.get("GIT_CONFIG_COUNT"), "6");
  // Stops git from taking locks it can do without, such as the one for refreshing the index during
  // a status.
  EXPECT_EQ(environment.get("GIT_OPTIONAL_LOCKS"), "0");
}

TEST(TrustedRepositories, TheFileReadsBackAndRefusesWhatItCannotHold) {
  // The byte E9 alone is not valid UTF-8 and so cannot stand in JSON text as it is. It is written
  // as %E9, and "%" itself becomes %25 so that reading back is unambiguous.
  const std::vector<git_trust::RepositoryIdentity> trusted = {
      {"/home/user/game", 2049, 1310721},
      {"/media/share/caf\xe9 100%", 64768, 12},
  };
  const std::string text = git_trust::render_trusted(trusted);
  EXPECT_NE(text.find("\"path\": \"/media/share/caf%E9 100%25\""), std::string::npos) << text;
  EXPECT_EQ(git_trust::parse_trusted(text), trusted);
  EXPECT_EQ(git_trust::parse_trusted("{\"trusted\": []}"),
            std::vector<git_trust::RepositoryIdentity>{});
  // Columns count characters of the JSON text. The bad path in the third case ends with its
  // closing quote at column 28. In the fourth the "\n" escape takes two more columns, which gives
  // 30. "%4" is refused because it lacks its second hex digit.
  const struct {
    const char* text;
    const char* error;
  } refused[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{}", "missing field `trusted` at line 1 column 2"},
      {"{\"trusted\": [{\"path\": \"/a%4\", \"device\": 1, \"inode\": 2}]}",
       "invalid path \"/a%4\" at line 1 column 28"},
      {"{\"trusted\": [{\"path\": \"/a\\n%4\", \"device\": 1, \"inode\": 2}]}",
       "invalid path \"/a\\n%4\" at line 1 column 30"},
      {"{\"trusted\": [{\"path\": \"/a\", \"device\": -1, \"inode\": 2}]}",
       "invalid value: integer `-1`, expected u64 at line 1 column 40"},
  };
  for (const auto& c : refused) {
    const auto read = git_trust::parse_trusted(c.text);
    ASSERT_FALSE(read.has_value()) << c.text;
    EXPECT_EQ(read.error(), c.error) << c.text;
  }
}

// A repository is known by its path together with the device and inode of its .git, so neither a
// link to it nor a replaced .git may mislead the check.
TEST(TrustedRepositories, ARepositoryIsTrustedByItsPathAndItsDotGit) {
  TempFolder t;
  const fs::path root = t.path() / "game";
  const fs::path file = t.path() / "config/tollix/trusted-repositories.json";
  fs::create_directories(root / ".git");
  fs::create_directories(t.path() / "other/.git");
  fs::create_directory_symlink(root, t.path() / "link");

  EXPECT_FALSE(git_trust::is_trusted(root, file)) << "no file lists none";
  // Returns std::nullopt on success and an error text otherwise. The folders above the file do not
  // exist yet, so this call has to create them.
  EXPECT_EQ(git_trust::trust(root, file), std::nullopt);
  EXPECT_TRUE(git_trust::is_trusted(root, file));
  EXPECT_TRUE(git_trust::is_trusted(t.path() / "link", file)) << "the same repository";
  EXPECT_FALSE(git_trust::is_trusted(t.path() / "other", file));
  EXPECT_FALSE(git_trust::is_trusted(root, std::nullopt)) << "without a home, none is trusted";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the rights: the owner alone may read and write
  // the list.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Trusting again changes nothing; a second repository joins the first.
  EXPECT_EQ(git_trust::trust(root, file), std::nullopt);
  EXPECT_EQ(git_trust::trust(t.path() / "other", file), std::nullopt);
  const auto listed = git_trust::parse_trusted(read_text(file));
  ASSERT_TRUE(listed.has_value());
  // Three successful calls leave two entries, so trusting the same repository again did not add a
  // second one.
  EXPECT_EQ(listed->size(), 2u);

  // A `.git` put in place of the trusted one is a stranger.
  fs::rename(root / ".git", t.path() / "old-git");
  fs::create_directories(root / ".git");
  EXPECT_FALSE(git_trust::is_trusted(root, file));
  EXPECT_EQ(git_trust::trust(t.path() / "plain", file),
            "cannot trust " + (t.path() / "plain").string() + ": it has no .git to be known by");
}

// A damaged file must neither grant trust nor be replaced, since writing a fresh list would lose
// the entries it still holds.
TEST(TrustedRepositories, AFileThatCannotBeReadTrustsNoneAndIsNeverOverwritten) {
  TempFolder t;
  const fs::path root = t.path() / "game";
  fs::create_directories(root / ".git");
  const fs::path file = t.write("trusted-repositories.json", "{\"trusted\": [");
  EXPECT_FALSE(git_trust::is_trusted(root, file));
  // The text breaks off after its 13th character, the opening bracket, which is the column the
  // message reports.
  EXPECT_EQ(git_trust::trust(root, file),
            "trusted repositories file " + file.string() +
                " is unreadable (EOF while parsing a value at line 1 column 13) \u2014 Tollix will "
                "not overwrite it; fix or move it, then trust the repository again");
  EXPECT_EQ(read_text(file), "{\"trusted\": [");
}

}  // namespace git_trust_test
