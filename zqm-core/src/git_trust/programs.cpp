/*
 * Finds the programs that a repository's own settings and hooks would have git run, so that a read
 * can switch them off and a refusal can name them. parse_listing turns git's raw listing into
 * settings; repository_programs sorts these with program_use and looks on disk for hooks and
 * submodules. Its result feeds read_overrides and guard_read for reads, and named_for for
 * refusals. push_remote and push_rewrites use the same settings to tell where a push would go.
 * Nothing is kept between calls, but several helpers return views into their arguments.
 */
#include "zqm-core/src/git_trust/programs.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "platform/src/ascii_case.hpp"
#include "platform/src/files.hpp"
#include "platform/src/quoted.hpp"

namespace git_trust {
namespace {

namespace fs = std::filesystem;

// Every hook git runs by name.
constexpr std::string_view kHookNames[] = {"applypatch-msg",
                                           "commit-msg",
                                           "fsmonitor-watchman",
                                           "p4-changelist",
                                           "p4-post-changelist",
                                           "p4-pre-submit",
                                           "p4-prepare-changelist",
                                           "post-applypatch",
                                           "post-checkout",
                                           "post-commit",
                                           "post-index-change",
                                           "post-merge",
                                           "post-receive",
                                           "post-rewrite",
                                           "post-update",
                                           "pre-applypatch",
                                           "pre-auto-gc",
                                           "pre-commit",
                                           "pre-merge-commit",
                                           "pre-push",
                                           "pre-rebase",
                                           "pre-receive",
                                           "prepare-commit-msg",
                                           "proc-receive",
                                           "push-to-checkout",
                                           "reference-transaction",
                                           "sendemail-validate",
                                           "update"};

// Bounds the small files git itself keeps beside a repository (".git" as a file, commondir).
constexpr std::size_t kPointerFileLimit = 4096;

// The subsection is a view into the key that was split, so the key has to outlive it. It keeps its
// case, since git tells subsections apart by case but not sections and names.
struct KeyParts {
  std::string section;  // lower-case
  std::optional<std::string_view> subsection;
  std::string name;  // lower-case
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    c = platform::ascii_lower(c);
  return out;
}

// "section.name" or "section.sub.section.name": the subsection runs from the first dot to the
// last, as git reads a key.
KeyParts split_key(std::string_view key) {
  const std::size_t first = key.find('.');
  const std::size_t last = key.rfind('.');
  // A key without a dot is all section; its empty name matches none of the rules that test a name.
  if (first == std::string_view::npos) return {lower(key), std::nullopt, {}};
  KeyParts parts{lower(key.substr(0, first)), std::nullopt, lower(key.substr(last + 1))};
  // "a.b.c.d" gives section "a", subsection "b.c" and name "d". With a single dot both positions
  // are equal and there is no subsection, while "a..d" has one that is present but empty.
  if (last != first) parts.subsection = key.substr(first + 1, last - first - 1);
  return parts;
}

bool one_of(std::string_view name, std::initializer_list<std::string_view> names) {
  return std::ranges::find(names, name) != names.end();
}

// Judges by the key alone, whatever the scope or value: "filter.x.clean" is a Filter, but
// "filter.clean" is nothing, as it names no driver.
std::optional<Use> program_use(std::string_view key) {
  const KeyParts k = split_key(key);
  const bool sub = k.subsection.has_value();
  if (k.section == "filter" && sub && one_of(k.name, {"clean", "smudge", "process"}))
    return Use::Filter;
  if (k.section == "diff" &&
      ((sub && one_of(k.name, {"command", "textconv"})) || (!sub && k.name == "external")))
    return Use::DiffDriver;
  if (k.section == "merge" && sub && k.name == "driver") return Use::MergeDriver;
  // The program may be set with or without a subsection, the default key command only with one.
  if (k.section == "gpg" && (k.name == "program" || (sub && k.name == "defaultkeycommand")))
    return Use::Signing;
  if (k.section == "core" && !sub) {
    if (one_of(k.name, {"sshcommand", "gitproxy", "askpass", "alternaterefscommand"}))
      return Use::Transport;
    if (k.name == "hookspath") return Use::Hooks;
  }
  if (k.section == "credential" && k.name == "helper") return Use::Transport;
  // A remote's helper is "git remote-<vcs>", or "git remote-<scheme>" for "<scheme>::address"
  // and "<scheme>://address": git runs an alias of that name when no program has it, and an
  // allowed transport ("ext" above all) lets the address name a command.
  if (k.section == "remote" && sub && one_of(k.name, {"uploadpack", "receivepack", "vcs"}))
    return Use::Transport;
  if (k.section == "alias") return Use::Transport;
  if (k.section == "protocol" && k.name == "allow") return Use::Transport;
  // These name no program; they make git go on into submodules, so they have a use of their own.
  if ((one_of(k.section, {"fetch", "push"}) && !sub && k.name == "recursesubmodules") ||
      (k.section == "submodule" && !sub && k.name == "recurse"))
    return Use::Submodules;
  return std::nullopt;
}

// The two scopes git gives to settings read from the repository's own files; system, global and
// command settings come from elsewhere.
bool repository_scope(std::string_view scope) {
  return scope == "local" || scope == "worktree";
}

std::string_view trimmed_line(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::optional<std::string> small_file(const fs::path& path) {
  auto read = platform::files::read_file(path.string(), kPointerFileLimit);
  if (!read) return std::nullopt;
  return std::move(*read);
}

// An absolute path stands by itself and base is ignored. Nothing is normalised, so ".." parts stay
// in the result.
fs::path against(const fs::path& base, std::string_view path) {
  const fs::path given{std::string(path)};
  return given.is_absolute() ? given : base / given;
}

// Where the repository keeps what its worktrees share: `.git` itself, or for a linked worktree
// or a submodule the folder its `.git` file names, then that folder's commondir.
std::optional<fs::path> common_folder(const fs::path& root) {
  const fs::path dot_git = root / ".git";
  struct stat st {};
  // stat follows links, so a .git that links to a folder is handled as that folder.
  if (::stat(dot_git.c_str(), &st) != 0) return std::nullopt;
  fs::path git_folder = dot_git;
  if (!S_ISDIR(st.st_mode)) {
    const auto pointer = small_file(dot_git);
    constexpr std::string_view kHead = "gitdir: ";
    if (!pointer || !pointer->starts_with(kHead)) return std::nullopt;
    // With root "/w", the text "gitdir: ../r/.git/worktrees/a" leads to
    // "/w/../r/.git/worktrees/a". A commondir there holding "../.." then leads back up to r's
    // .git.
    git_folder = against(root, trimmed_line(std::string_view(*pointer).substr(kHead.size())));
  }
  if (const auto common = small_file(git_folder / "commondir"))
    return against(git_folder, trimmed_line(*common));
  // Without a readable commondir the git folder is itself the shared one, as in an ordinary clone
  // or a submodule.
  return git_folder;
}

bool runnable(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// A folder that can't be opened gives no hooks. The names are sorted because readdir promises no
// order, and the refusal should read the same each time.
std::vector<std::string> hooks_in(const fs::path& folder) {
  std::vector<std::string> found;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return found;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (std::ranges::find(kHookNames, name) != std::end(kHookNames) && runnable(folder / name))
      found.emplace_back(name);
  }
  ::closedir(listing);
  std::ranges::sort(found);
  return found;
}

bool has_entries(const fs::path& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return false;
  bool any = false;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      any = true;
      // Leaves the loop rather than the function, so that the listing is still closed.
      break;
    }
  }
  ::closedir(listing);
  return any;
}

// The driver names of the repository's own filters or diff drivers, once each.
std::vector<std::string> drivers(const RepositoryPrograms& programs, Use use) {
  std::vector<std::string> names;
  for (const NamedProgram& named : programs.settings) {
    if (named.use != use) continue;
    const KeyParts k = split_key(named.key);
    // "diff.external" has no subsection and so names no driver; read_overrides deals with it
    // separately.
    if (!k.subsection) continue;
    const std::string name(*k.subsection);
    // "filter.x.clean" and "filter.x.smudge" give "x" once.
    if (std::ranges::find(names, name) == names.end()) names.push_back(name);
  }
  return names;
}

// A key or URL as the one-line refusal shows it: quoted, escapes and all, when it holds a
// control character.
std::string shown_name(std::string_view key) {
  const bool plain = std::ranges::none_of(key, [](char c) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters;
    // the cast keeps UTF-8 names plain.
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
  return plain ? std::string(key) : platform::quoted(key);
}

// A relative path of the working tree that stays inside it.
bool inside_tree(std::string_view path) {
  // A NUL would cut the path short once it goes to lstat as a C string.
  if (path.empty() || path.starts_with('/') || path.find('\0') != std::string_view::npos)
    return false;
  for (std::string_view rest = path;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    // An empty part means a doubled or trailing slash. "a/../b" is refused at its second part even
    // though it would end up inside the tree.
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    rest.remove_prefix(slash + 1);
  }
}

// The whole text has to be a number in range: "3x", "-1" and an overflowing value all give
// nullopt, which guard_read takes as 0.
std::optional<std::size_t> count_of(std::optional<std::string_view> text) {
  if (!text || text->empty()) return std::nullopt;
  std::size_t n = 0;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), n);
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return n;
}

}  // namespace

// The bytes "local", NUL, "filter.x.clean", line feed, "cat", NUL give one setting with that
// scope, key and value. Cut-off input is accepted: a last entry without its closing NUL still
// counts, a scope with nothing after it is dropped.
std::vector<Setting> parse_listing(std::string_view listing) {
  // Each entry is its scope, a NUL, then the key, and a line feed and the value when it has
  // one, then a NUL.
  std::vector<Setting> settings;
  std::size_t at = 0;
  while (at < listing.size()) {
    const std::size_t scope_end = listing.find('\0', at);
    if (scope_end == std::string_view::npos) break;
    const std::size_t entry_end = listing.find('\0', scope_end + 1);
    const std::string_view entry = listing.substr(scope_end + 1, entry_end == std::string_view::npos
                                                                     ? std::string_view::npos
                                                                     : entry_end - scope_end - 1);
    Setting setting{std::string(listing.substr(at, scope_end - at)), {}, std::nullopt};
    const std::size_t line_feed = entry.find('\n');
    setting.key = std::string(entry.substr(0, line_feed));
    // Only the first line feed divides, so a value may hold more of them. Without one the value
    // stays nullopt, which push_remote tells apart from an empty value.
    if (line_feed != std::string_view::npos)
      setting.value = std::string(entry.substr(line_feed + 1));
    if (!setting.key.empty()) settings.push_back(std::move(setting));
    if (entry_end == std::string_view::npos) break;
    at = entry_end + 1;
  }
  return settings;
}

RepositoryPrograms repository_programs(std::span<const Setting> listing, const fs::path& root,
                                       const std::optional<fs::path>& home,
                                       std::span<const std::string> nested) {
  RepositoryPrograms programs;
  // Points into the listing, and stays null when no scope sets a hooks path.
  const Setting* hooks_path = nullptr;
  for (const Setting& setting : listing) {
    const auto use = program_use(setting.key);
    if (!use) continue;
    // The last one git lists is the one it uses.
    if (*use == Use::Hooks) hooks_path = &setting;
    // The hooks path is noted before this test because one from outside the repository, listed
    // later, replaces the repository's own.
    if (!repository_scope(setting.scope)) continue;
    // A key may be listed several times, as credential.helper often is; it is named once.
    const bool listed = std::ranges::any_of(
        programs.settings, [&](const NamedProgram& named) { return named.key == setting.key; });
    if (!listed) programs.settings.push_back({setting.key, *use});
  }
  const std::optional<fs::path> common = common_folder(root);
  // With no hooks path set, the shared folder's hooks apply. A path from another scope, or one
  // that is empty or has no value, leaves hooks_folder unset and so no hooks are looked for.
  if (hooks_path == nullptr) {
    if (common) programs.hooks_folder = *common / "hooks";
  } else if (repository_scope(hooks_path->scope) && hooks_path->value &&
             !hooks_path->value->empty()) {
    // With home "/home/u", "~/h" becomes "/home/u/h"; a plain "h" becomes "h" under the root.
    const std::string_view value = *hooks_path->value;
    // Relative to the root of the working tree, where git runs hooks.
    programs.hooks_folder = value.starts_with("~/") && home ? *home / std::string(value.substr(2))
                                                            : against(root, value);
  }
  if (programs.hooks_folder) programs.hooks = hooks_in(*programs.hooks_folder);
  // Either sign is enough: git keeps the repositories of cloned submodules under modules, and a
  // checked-out one has a .git of its own in the working tree.
  programs.submodules = (common && has_entries(*common / "modules")) ||
                        std::ranges::any_of(nested, [&](const std::string& path) {
                          struct stat st {};
                          // lstat counts a .git that is a dangling link too. An absolute path here
                          // would replace root; nested_candidates lets none through.
                          return ::lstat((root / path / ".git").c_str(), &st) == 0;
                        });
  return programs;
}

// Joins two sources, the index first and then the submodule paths among the given settings. Each
// path appears once and has passed inside_tree.
std::vector<std::string> nested_candidates(std::string_view index,
                                           std::span<const Setting> modules) {
  std::vector<std::string> paths;
  // Trailing slashes go first, so "lib/" and "lib" are one path and "/" becomes empty, which
  // inside_tree refuses.
  const auto add = [&](std::string_view path) {
    while (path.ends_with('/')) path.remove_suffix(1);
    if (inside_tree(path) && std::ranges::find(paths, path) == paths.end())
      paths.emplace_back(path);
  };
  // Each entry is "<mode> <object> <stage>", a tab, the path, then a NUL.
  constexpr std::string_view kGitlink = "160000 ";
  for (std::string_view rest = index; !rest.empty();) {
    const std::size_t end = rest.find('\0');
    const std::string_view entry = rest.substr(0, end);
    // The first tab ends the fixed fields, so a path with tabs in it stays whole.
    const std::size_t tab = entry.find('\t');
    // 160000 is the mode git gives a submodule's entry; ordinary files such as 100644 are passed
    // over.
    if (entry.starts_with(kGitlink) && tab != std::string_view::npos) add(entry.substr(tab + 1));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  for (const Setting& setting : modules) {
    const KeyParts k = split_key(setting.key);
    if (k.section == "submodule" && k.subsection && k.name == "path" && setting.value)
      add(*setting.value);
  }
  return paths;
}

// The hooks path is overridden on every read, whether hooks were found or not: /dev/null is no
// folder, so git finds no hook in it.
std::vector<std::pair<std::string, std::string>> read_overrides(
    const RepositoryPrograms& programs) {
  // An empty command is no command to git: a filter without one passes the bytes through, and
  // one that is not required never fails the run.
  std::vector<std::pair<std::string, std::string>> overrides = {{"core.hooksPath", "/dev/null"}};
  for (const std::string& name : drivers(programs, Use::Filter)) {
    // All three commands are emptied even if the repository sets just one. The override goes by
    // driver name, so it also covers a driver of that name from the user's own settings.
    for (const char* part : {".clean", ".smudge", ".process"})
      overrides.emplace_back("filter." + name + part, "");
    overrides.emplace_back("filter." + name + ".required", "false");
  }
  for (const std::string& name : drivers(programs, Use::DiffDriver)) {
    overrides.emplace_back("diff." + name + ".command", "");
    overrides.emplace_back("diff." + name + ".textconv", "");
  }
  // A DiffDriver setting without a subsection can only be diff.external. It is overridden only
  // when the repository sets it, which leaves a user's own alone.
  const bool external = std::ranges::any_of(programs.settings, [](const NamedProgram& named) {
    return named.use == Use::DiffDriver && !split_key(named.key).subsection;
  });
  if (external) overrides.emplace_back("diff.external", "");
  return overrides;
}

void guard_read(platform::Environment& environment, const RepositoryPrograms& programs) {
  // Settings given this way keep any name whole, a driver name with "=" in it too.
  std::size_t n = count_of(environment.get("GIT_CONFIG_COUNT")).value_or(0);
  // Numbering goes on after the entries already there: with a count of 2, the first override is
  // GIT_CONFIG_KEY_2. Coming last, the overrides win over those entries.
  for (const auto& [key, value] : read_overrides(programs)) {
    const std::string index = std::to_string(n++);
    environment.set("GIT_CONFIG_KEY_" + index, key).set("GIT_CONFIG_VALUE_" + index, value);
  }
  // git reads only the entries below the count, so it has to include the new ones. Optional locks
  // are turned off so that a command such as status does not write a refreshed index.
  environment.set("GIT_CONFIG_COUNT", std::to_string(n)).set("GIT_OPTIONAL_LOCKS", "0");
}

// Settings come first, in listing order, then the hooks. A hook is named only if it was found on
// disk and the intended command would run it.
std::vector<std::string> named_for(const RepositoryPrograms& programs, const WriteUse& use) {
  std::vector<std::string> named;
  for (const NamedProgram& setting : programs.settings) {
    // A hooks folder counts by the hooks found in it.
    if (setting.use != Use::Hooks && std::ranges::find(use.uses, setting.use) != use.uses.end())
      named.push_back(shown_name(setting.key));
  }
  for (const std::string& hook : programs.hooks)
    if (std::ranges::find(use.hooks, hook) != use.hooks.end()) named.push_back("hooks/" + hook);
  return named;
}

bool local_url(std::string_view url) {
  if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos)
    return url.substr(0, scheme) == "file";
  const std::size_t colon = url.find(':');
  // A colon before any slash marks "host:path" as remote, while "./a:b" is local. Text without a
  // colon counts as local, a bare remote name included.
  return colon == std::string_view::npos || url.find('/') < colon;
}

std::string local_destination_named(std::string_view url) {
  return "hooks of the local repository " + shown_name(url);
}

// Each variable keeps the last value listed, as git does for settings with one value. Remote
// sections count from any scope.
PushRemote push_remote(std::span<const Setting> listing, const std::optional<std::string>& branch) {
  std::optional<std::string> branch_push, push_default, branch_remote;
  std::vector<std::string_view> remotes;
  for (const Setting& setting : listing) {
    const KeyParts k = split_key(setting.key);
    // Any setting of a remote's section defines that remote.
    if (k.section == "remote" && k.subsection &&
        std::ranges::find(remotes, *k.subsection) == remotes.end())
      remotes.push_back(*k.subsection);
    // A bare key is no name: git stops at it.
    if (!setting.value) continue;
    if (k.section == "remote" && !k.subsection && k.name == "pushdefault")
      push_default = setting.value;
    // A missing subsection never equals the branch name, so settings of the bare "branch" section
    // are passed over.
    if (branch && k.section == "branch" && k.subsection == *branch) {
      if (k.name == "pushremote") branch_push = setting.value;
      if (k.name == "remote") branch_remote = setting.value;
    }
  }
  // This order is the precedence, whatever the listing order: with push default "up" and branch
  // remote "origin", the push goes to "up". The true tells push_rewrites that a setting chose the
  // name, so it may be a URL.
  for (const auto* named : {&branch_push, &push_default, &branch_remote})
    if (*named) return {**named, true};
  if (remotes.size() == 1) return {std::string(remotes.front()), false};
  return {"origin", false};
}

std::vector<Rewritten> push_rewrites(std::span<const Setting> listing, const PushRemote& remote) {
  // A URL starting with prefix gets base in its place; push marks a pushInsteadOf rule. The views
  // and the key pointer refer to the listing, which has to outlive the rules.
  struct Rule {
    std::string_view base, prefix;
    const std::string* key;
    bool push;
  };
  std::vector<Rule> rules;
  std::vector<std::string_view> urls, push_urls;
  bool defined = false;
  for (const Setting& setting : listing) {
    const KeyParts k = split_key(setting.key);
    if (k.section == "url" && k.subsection && setting.value &&
        one_of(k.name, {"insteadof", "pushinsteadof"}))
      rules.push_back({*k.subsection, *setting.value, &setting.key, k.name == "pushinsteadof"});
    if (k.section == "remote" && k.subsection == remote.name) {
      defined = true;
      if (setting.value && k.name == "url") urls.push_back(*setting.value);
      if (setting.value && k.name == "pushurl") push_urls.push_back(*setting.value);
    }
  }
  // A chosen name that no remote section defines is itself the URL. The "origin" fallback is not,
  // so it adds nothing.
  if (!defined && remote.named) urls.push_back(remote.name);
  // The longest prefix wins; of two as long, the first.
  const auto rewrite = [&](std::string_view url, bool push) -> std::optional<Rewritten> {
    const Rule* best = nullptr;
    // An empty prefix fits every URL, which is why the first match is taken whatever its length.
    for (const Rule& rule : rules)
      if (rule.push == push && url.starts_with(rule.prefix) &&
          (best == nullptr || rule.prefix.size() > best->prefix.size()))
        best = &rule;
    if (best == nullptr) return std::nullopt;
    // With base "/srv/" and prefix "gh:", "gh:a/b" becomes "/srv/a/b".
    return Rewritten{std::string(best->base) + std::string(url.substr(best->prefix.size())),
                     *best->key};
  };
  std::vector<Rewritten> rewritten;
  const auto keep = [&](std::optional<Rewritten> r) {
    if (r) rewritten.push_back(std::move(*r));
  };
  // Once a push URL is set, git pushes to those alone and applies only insteadOf rules to them.
  if (!push_urls.empty()) {
    for (const std::string_view url : push_urls) keep(rewrite(url, false));
  } else {
    for (const std::string_view url : urls) {
      // A matching pushInsteadOf rule wins even over a longer insteadOf prefix; the latter is
      // tried only when none matches. URLs that no rule changes are left out of the result.
      auto pushed = rewrite(url, true);
      keep(pushed ? std::move(pushed) : rewrite(url, false));
    }
  }
  return rewritten;
}

// The wording calls the URL local without asking local_url, so that choice is the caller's.
std::string rewritten_destination_named(const Rewritten& rewritten) {
  return local_destination_named(rewritten.url) + " through " + shown_name(rewritten.key);
}

// Joins the names as they are, so they must already be single lines; shown_name sees to that for
// keys and URLs. An empty list gives just the opening words.
std::string refusal_text(std::span<const std::string> named) {
  std::string text = "this repository is not trusted, and git would run what it names: ";
  for (std::size_t i = 0; i < named.size(); ++i) text += (i == 0 ? "" : ", ") + named[i];
  return text;
}

}  // namespace git_trust
