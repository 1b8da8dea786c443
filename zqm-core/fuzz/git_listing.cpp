// git's listing of settings comes from a repository's own files: any bytes give settings with
// keys, what the repository names is only ever switched off for a read, and a refusal naming
// it, or the remote its push would go to, is one line; the paths where submodules may lie
// stay inside the working tree.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fuzz/check.hpp"
#include "zqm-core/src/git_trust/programs.hpp"

extern "C" int fuzz_one(const std::uint8_t* data, std::size_t size) {
  const std::string_view listing(reinterpret_cast<const char*>(data), size);
  const auto settings = git_trust::parse_listing(listing);
  for (const auto& setting : settings) {
    fuzz::expect(!setting.key.empty(), "a setting has a key");
    fuzz::expect(setting.key.find_first_of(std::string_view("\0\n", 2)) == std::string::npos,
                 "a key holds neither NUL nor a line feed");
  }
  const auto programs = git_trust::repository_programs(settings, "/nonexistent", std::nullopt);
  for (const auto& [key, value] : git_trust::read_overrides(programs)) {
    fuzz::expect(key.find('\n') == std::string::npos, "an override's key is one line");
    fuzz::expect(value.empty() || value == "false" || value == "/dev/null",
                 "an override only ever switches a program off");
  }
  static constexpr git_trust::Use kAll[] = {git_trust::Use::Filter,      git_trust::Use::DiffDriver,
                                            git_trust::Use::MergeDriver, git_trust::Use::Signing,
                                            git_trust::Use::Transport,   git_trust::Use::Hooks,
                                            git_trust::Use::Submodules};
  auto named = git_trust::named_for(programs, {kAll, {}});
  // The remote a push picks is a name or URL of the repository's own, shown in the refusal.
  const std::optional<std::string> branch =
      settings.empty() ? std::nullopt : std::optional(settings.front().key);
  const git_trust::PushRemote remote = git_trust::push_remote(settings, branch);
  if (git_trust::local_url(remote.name))
    named.push_back(git_trust::local_destination_named(remote.name));
  for (const auto& rewritten : git_trust::push_rewrites(settings, remote))
    named.push_back(git_trust::rewritten_destination_named(rewritten));
  // The same bytes as an index listing and as `.gitmodules`: each path stays in the tree.
  for (const std::string& path : git_trust::nested_candidates(listing, settings)) {
    fuzz::expect(!path.empty() && !path.starts_with('/'), "a submodule path is relative");
    fuzz::expect(path != ".." && !path.starts_with("../") &&
                     path.find("/../") == std::string::npos && !path.ends_with("/.."),
                 "a submodule path stays inside the working tree");
  }
  for (const char c : git_trust::refusal_text(named)) {
    const auto b = static_cast<unsigned char>(c);
    fuzz::expect(b >= 0x20 && b != 0x7F, "a refusal is one line without control characters");
  }
  return 0;
}
