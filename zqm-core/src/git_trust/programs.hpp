// What a repository's own settings make git run, and how a run is kept from running it. A
// project folder can arrive with its `.git` (an archive, a shared drive), and with it settings
// that name programs: the filters and diff drivers its attributes pick, its hooks, the ssh
// command, credential helpers. Until the user trusts the repository, a read runs with all of
// them off, and a write that would start one is refused with their names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/src/environment.hpp"

namespace git_trust {

// When git starts what a setting names.
enum class Use : std::uint8_t {
  Filter,       // filter.<driver>.clean, smudge, process: adding, refreshing, checking out
  DiffDriver,   // diff.<driver>.command, textconv, diff.external: showing or counting changes
  MergeDriver,  // merge.<driver>.driver: merging
  Signing,      // gpg.program, gpg.<format>.program, gpg.ssh.defaultKeyCommand
  Transport,    // core.sshCommand, core.gitProxy, core.askPass, credential helpers,
                // remote.<name>.uploadpack, receivepack and vcs, protocol.allow,
                // protocol.<name>.allow, and every alias, which git takes for a remote helper
                // ("git remote-<name>") that no program provides
  Hooks,        // core.hooksPath: the hooks themselves are found as files
  Submodules,   // fetch.recurseSubmodules, push.recurseSubmodules, submodule.recurse: fetching
                // and pushing go on in the nested repositories, under their own settings (an
                // untrusted fetch or push never does, and names these for the trust that
                // gives them back)
};

// One entry of git's listing of its settings.
struct Setting {
  std::string scope;                 // "system", "global", "local", "worktree", "command"
  std::string key;                   // section and name lower-case, a subsection as written
  std::optional<std::string> value;  // none for a bare key
  friend bool operator==(const Setting&, const Setting&) = default;
};

// The git command that lists every setting with its scope, included files followed,
// NUL-separated.
inline constexpr std::string_view kListingCommand = "config";
inline constexpr std::string_view kListingArguments[] = {"--list", "--show-scope", "--includes",
                                                         "-z"};

// The entries in git's order, later ones overriding earlier ones. Never fails: an entry without
// its key is dropped.
[[nodiscard]] std::vector<Setting> parse_listing(std::string_view listing);

struct NamedProgram {
  std::string key;
  Use use = Use::Filter;
  friend bool operator==(const NamedProgram&, const NamedProgram&) = default;
};

// What a repository names itself.
struct RepositoryPrograms {
  // Settings of the repository's own scopes (local and worktree, with the files they include)
  // that name or allow a program, each key once, in git's order.
  std::vector<NamedProgram> settings;
  // The folder git takes hooks from, when the repository chose it (its own hooks folder, or its
  // own core.hooksPath); none when the user's own settings name the folder.
  std::optional<std::filesystem::path> hooks_folder;
  // The hooks there that git would run, by name, in name order.
  std::vector<std::string> hooks;
  // Repositories of its submodules are kept inside it, with settings of their own: under its
  // own folder (`modules`), or as nested repositories in the working tree.
  bool submodules = false;

  // Whether the repository names nothing git could start.
  [[nodiscard]] bool empty() const { return settings.empty() && hooks.empty() && !submodules; }
  friend bool operator==(const RepositoryPrograms&, const RepositoryPrograms&) = default;
};

// From the listing taken in the repository at `root`, and its files: its hooks folder, hooks
// and submodule repositories. `home` expands a core.hooksPath that starts with "~/". `nested`
// are the working tree's paths that may hold a submodule (nested_candidates): each that holds
// a `.git` of its own is a repository with settings of its own.
[[nodiscard]] RepositoryPrograms repository_programs(
    std::span<const Setting> listing, const std::filesystem::path& root,
    const std::optional<std::filesystem::path>& home, std::span<const std::string> nested = {});

// The git commands whose output names where submodules lie: the index's entries with their
// modes, and the settings of the working tree's `.gitmodules` (a plain file; a read of it
// follows no include and runs nothing).
inline constexpr std::string_view kIndexArguments[] = {"ls-files", "--stage", "-z"};
inline constexpr std::string_view kModulesFile = ".gitmodules";
inline constexpr std::string_view kModulesArguments[] = {"config", "--file",       kModulesFile,
                                                         "--list", "--show-scope", "-z"};
// The paths of both listings where a submodule may lie: every gitlink of the index, and every
// submodule.<name>.path of `.gitmodules`, once each, without a trailing slash; a path that
// could leave the working tree (absolute, empty, or with a "." or ".." part) is left out.
[[nodiscard]] std::vector<std::string> nested_candidates(std::string_view index,
                                                         std::span<const Setting> modules);

// For a read of an untrusted repository: the settings that switch off every hook, filter and
// diff driver it names, as command-line settings of one run.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> read_overrides(
    const RepositoryPrograms& programs);
// Gives the run those settings, after any the environment already gives git, and no optional
// locks, so the read writes no index either.
void guard_read(platform::Environment& environment, const RepositoryPrograms& programs);

// What one git write may start: the settings it reads and the hooks it runs.
struct WriteUse {
  std::span<const Use> uses;
  std::span<const std::string_view> hooks;
};

// What of the repository's own the write would start, as "filter.evil.clean" and
// "hooks/pre-commit"; empty when it starts nothing the repository names.
[[nodiscard]] std::vector<std::string> named_for(const RepositoryPrograms& programs,
                                                 const WriteUse& use);

// Whether git reaches the repository at a remote's URL on this computer, by git's own rule: a
// URL with "://" is local when it is "file://"; without one, "host:path" is a remote host unless
// a slash comes before the first colon, and a plain path is local. Pushing there runs that
// repository's own receiving hooks, which no setting of ours reaches.
[[nodiscard]] bool local_url(std::string_view url);
// How a refused push names such a destination.
[[nodiscard]] std::string local_destination_named(std::string_view url);

// The remote a plain "git push" sends to, as git picks it from the settings: the branch's push
// remote, the default push remote, the branch's remote; else, not named, the only remote the
// settings define, or "origin". A named one that no remote section defines is itself a URL.
struct PushRemote {
  std::string name;
  bool named = false;
  friend bool operator==(const PushRemote&, const PushRemote&) = default;
};
// `branch` is the checked-out branch's name; none on a detached HEAD.
[[nodiscard]] PushRemote push_remote(std::span<const Setting> listing,
                                     const std::optional<std::string>& branch);

// The URL a push to `remote` sends to that a rewrite of the settings (url.<base>.insteadOf or
// pushInsteadOf) made, with the key of that rewrite, as git rewrites: a push URL of the remote
// by the longest insteadOf its start matches; its URL (or the name, for a remote given as a
// URL) by the longest pushInsteadOf, else the longest insteadOf. Only the URLs a rewrite
// changed, in git's order.
struct Rewritten {
  std::string url;
  std::string key;
  friend bool operator==(const Rewritten&, const Rewritten&) = default;
};
[[nodiscard]] std::vector<Rewritten> push_rewrites(std::span<const Setting> listing,
                                                   const PushRemote& remote);
// How a refused push names a destination on this computer that a rewrite led to.
[[nodiscard]] std::string rewritten_destination_named(const Rewritten& rewritten);

// The one-line refusal of such a write.
[[nodiscard]] std::string refusal_text(std::span<const std::string> named);

// How git may run in one repository: as git itself runs once the user trusts the repository;
// until then a read runs with what the repository names switched off (guard_read), and a write
// that would start any of it is refused.
struct Access {
  bool trusted = false;
  RepositoryPrograms programs;  // what an untrusted repository names

  // What the write would start that it must not; empty when it may run.
  [[nodiscard]] std::vector<std::string> refused(const WriteUse& use) const {
    return trusted ? std::vector<std::string>{} : named_for(programs, use);
  }
  // What a read runs with: none when trusted.
  [[nodiscard]] const RepositoryPrograms* read_guard() const {
    return trusted ? nullptr : &programs;
  }
};

}  // namespace git_trust
