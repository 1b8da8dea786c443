/*
 * Turns a theme name into a complete set of colours or into the reason why that failed. resolve
 * and merge call each other: resolve finds and parses the file for a name, merge fetches the base
 * which that file extends and lays the file's values on top. The recursion ends at a built-in, at
 * a file without extends or at an error. One visited list is handed down the whole chain to catch
 * loops, so each load needs a fresh one, as load_from provides. The remaining functions list
 * names, step through them and place the example file in an empty folder.
 */
#include "zqm-core/src/theme/loading.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "platform/src/files.hpp"
#include "platform/src/utf8.hpp"
#include "zqm-core/src/config.hpp"

namespace theme {
namespace {

// Theme files are a few hundred bytes; anything this large is not one.
constexpr std::size_t max_theme_file = 1 << 20;

// Lets a bare error struct be returned from any function with a ThemeResult: the struct selects
// the variant alternative and std::unexpected converts to the expected type.
std::unexpected<ThemeError> fail(auto kind) {
  return std::unexpected(ThemeError{std::move(kind)});
}

// A theme name is one plain path component, so no name can reach outside the folder.
bool is_plain_name(std::string_view name) {
  // The explicit length 2 keeps the NUL in the search set; without it the view would end after the
  // slash and a name with an embedded NUL would pass.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// text_or_error holds the file's text after Read, the reason after Failed and nothing after
// Missing. Missing lets resolve try the built-ins, while Failed ends the load, so an unreadable
// file that shadows a built-in is reported rather than hidden.
struct FileText {
  enum class Outcome { Read, Missing, Failed } outcome;
  std::string text_or_error;
};

FileText read_theme(const ThemesFolder& folder, std::string_view name) {
  // No folder and an unacceptable name both count as a missing file: "../x" ends as a plain "no
  // theme named" error, and built-ins still load without a home folder.
  if (!folder || !is_plain_name(name)) return {FileText::Outcome::Missing, {}};
  // The suffix is appended to the string because replace_extension would turn workbench-1.2 into
  // workbench-1.toml.
  const std::string path = (*folder / (std::string(name) + ".toml")).string();
  auto text = platform::files::read_file(path, max_theme_file);
  if (!text) {
    const auto kind = text.error().kind;
    if (kind == platform::OsErrorKind::NotFound || kind == platform::OsErrorKind::NotAFolder) {
      return {FileText::Outcome::Missing, {}};
    }
    return {FileText::Outcome::Failed, text.error().message};
  }
  // Checked here so that bad bytes are a read failure, not an invalid theme.
  if (!platform::utf8::valid(*text)) {
    return {FileText::Outcome::Failed, path + ": stream did not contain valid UTF-8"};
  }
  return {FileText::Outcome::Read, std::move(*text)};
}

}  // namespace

// std::visit needs an overload for each alternative of kind, so a new error struct without one
// here does not compile. BaseFailed asks its inner error for a message in turn, so a chain of
// failing bases reads from the outermost file inwards.
std::string ThemeError::message() const {
  struct Visitor {
    std::string operator()(const error::NotFound& e) const {
      return "no theme named '" + e.name + "'";
    }
    std::string operator()(const error::Read& e) const {
      return "could not read theme file: " + e.error;
    }
    std::string operator()(const error::Invalid& e) const {
      return "invalid theme file: " + e.error.render();
    }
    std::string operator()(const error::MissingBase& e) const {
      return "extends = \"" + e.base + "\", but no such theme exists";
    }
    std::string operator()(const error::EmptyList& e) const { return e.key + " must not be empty"; }
    std::string operator()(const error::BaseFailed& e) const {
      return "extends = \"" + e.base +
             "\", but that theme could not be loaded: " + e.inner->message();
    }
    std::string operator()(const error::Cycle& e) const {
      std::string chain;
      // The chain ends with the repeated name: a.toml extending b and b.toml extending a gives "a
      // -> b -> a".
      for (const auto& name : e.chain) chain += (chain.empty() ? "" : " -> ") + name;
      return "extends forms a cycle: " + chain;
    }
  };
  return std::visit(Visitor{}, kind);
}

ThemesFolder themes_dir(std::string_view app_id, const platform::Environment& environment) {
  auto home = config::home_dir(environment);
  if (!home) return std::nullopt;
  return config::settings_dir_in(*home, app_id) / "themes";
}

ThemesFolder themes_dir(std::string_view app_id) {
  return themes_dir(app_id, platform::Environment::current());
}

// visited holds the names of the files being merged higher up the chain. Names are added and never
// removed, which suffices because a file has a single base, so the chain cannot branch.
ThemeResult<ResolvedTheme> resolve(const ThemesFolder& folder, std::string_view name,
                                   std::vector<std::string>& visited) {
  // Checked before the file is read; otherwise files that extend each other would recurse until
  // the stack ran out.
  if (std::find(visited.begin(), visited.end(), name) != visited.end()) {
    visited.emplace_back(name);
    return fail(error::Cycle{visited});
  }
  FileText file = read_theme(folder, name);
  if (file.outcome == FileText::Outcome::Missing) {
    // The file was tried first, which is how a user file shadows a built-in. A built-in is
    // complete and extends nothing, so it is returned without entering visited.
    if (auto builtin = find_builtin(name)) return *builtin;
    return fail(error::NotFound{std::string(name)});
  }
  if (file.outcome == FileText::Outcome::Failed) return fail(error::Read{file.text_or_error});

  // Recorded before merge, because merge may come back here for the base and must then find this
  // name.
  visited.emplace_back(name);
  auto parsed = parse_theme_file(file.text_or_error);
  if (!parsed) return fail(error::Invalid{std::move(parsed.error())});
  auto merged = merge(*parsed, folder, visited);
  if (!merged) return merged;
  // Set last, since merge leaves the base's name or the file's own name key in place; a theme read
  // from a file thus carries the name it was asked for.
  merged->name = std::string(name);
  return merged;
}

// The order of the steps matters: the tab palette is built from the merged accents in t, so it has
// to follow the plain tokens.
ThemeResult<ResolvedTheme> merge(const ThemeFile& file, const ThemesFolder& folder,
                                 std::vector<std::string>& visited) {
  // 1. Base: a built-in named by extends is taken as it is, never a user file, so a file may
  // extend the built-in it shadows.
  ResolvedTheme t;
  if (!file.extends) {
    t = neon_retro();
  } else if (auto builtin = find_builtin(*file.extends)) {
    t = std::move(*builtin);
  } else {
    auto base = resolve(folder, *file.extends, visited);
    if (!base) {
      // A cycle passes through unchanged; a base that is nowhere is missing; a base that
      // exists but fails says why instead of claiming it does not exist.
      if (std::holds_alternative<error::Cycle>(base.error().kind)) return base;
      // NotFound here can only mean this file's own base, because a deeper merge has already
      // turned its NotFound into MissingBase. If a extends b and b extends an absent c, b yields
      // MissingBase for c and a wraps that in BaseFailed for b.
      if (std::holds_alternative<error::NotFound>(base.error().kind)) {
        return fail(error::MissingBase{*file.extends});
      }
      return fail(error::BaseFailed{*file.extends,
                                    std::make_shared<const ThemeError>(std::move(base.error()))});
    }
    t = std::move(*base);
  }

  // 2. and 3. The name and the fourteen independent tokens.
  if (file.name) t.name = *file.name;
  const auto take = [](Color& into, const std::optional<Color>& from) {
    if (from) into = *from;
  };
  take(t.bg, file.bg);
  take(t.surface, file.surface);
  take(t.surface_2, file.surface_2);
  take(t.border, file.border);
  take(t.fg, file.fg);
  take(t.muted, file.muted);
  take(t.scrim, file.scrim);
  take(t.accent, file.accent);
  take(t.accent_2, file.accent_2);
  take(t.accent_3, file.accent_3);
  take(t.danger, file.danger);
  take(t.attention, file.attention);
  take(t.ok, file.ok);
  take(t.selection, file.selection);

  // 4. Derived tokens follow a primary set in this file, unless pinned themselves.
  const auto derive = [](Color& into, const std::optional<Color>& own,
                         const std::optional<Color>& primary) {
    // primary is the value set in this file, not the merged one in t. A file that sets only bg
    // keeps the base's cursor; one that sets accent moves the cursor, even if the base had pinned
    // it.
    if (own) {
      into = *own;
    } else if (primary) {
      into = *primary;
    }
  };
  derive(t.cursor, file.cursor, file.accent);
  derive(t.boundary_ok, file.boundary_ok, file.accent);
  derive(t.boundary_err, file.boundary_err, file.danger);
  derive(t.boundary_neutral, file.boundary_neutral, file.muted);

  // 5. and 6. The lists; an empty one would break every modulo pick.
  if (file.tab_palette) {
    if (file.tab_palette->empty()) return fail(error::EmptyList{"tab_palette"});
    t.tab_palette = *file.tab_palette;
  } else if (file.accent || file.accent_2 || file.accent_3) {
    // Any one accent rebuilds the first three entries from the merged accents, and later entries
    // stay. With a base palette of five and only accent_2 set, the result is accent, the new
    // accent_2, accent_3 and the base's fourth and fifth colours.
    std::vector<Color> palette{t.accent, t.accent_2, t.accent_3};
    for (std::size_t i = 3; i < t.tab_palette.size(); ++i) palette.push_back(t.tab_palette[i]);
    t.tab_palette = std::move(palette);
  }
  if (file.group_colors) {
    if (file.group_colors->empty()) return fail(error::EmptyList{"group_colors"});
    t.group_colors = *file.group_colors;
  }

  // 7. Terminal colours, one by one.
  const auto layer_ansi = [&](AnsiColors& into, const std::optional<AnsiFile>& from) {
    // An absent table keeps the base's eight colours and a partial one changes just its own keys;
    // no primary feeds into these.
    if (!from) return;
    take(into.black, from->black);
    take(into.red, from->red);
    take(into.green, from->green);
    take(into.yellow, from->yellow);
    take(into.blue, from->blue);
    take(into.magenta, from->magenta);
    take(into.cyan, from->cyan);
    take(into.white, from->white);
  };
  layer_ansi(t.ansi, file.ansi);
  layer_ansi(t.ansi_bright, file.ansi_bright);

  // 8. Syntax colours: the table's value, else the primary set in this file.
  const SyntaxFile syntax = file.syntax.value_or(SyntaxFile{});
  // syntax is empty when the file has no such table, so a file that sets only accent still moves
  // the mnemonic colour.
  derive(t.syntax.comment, syntax.comment, file.muted);
  derive(t.syntax.string, syntax.string, file.ok);
  derive(t.syntax.number, syntax.number, file.accent_3);
  derive(t.syntax.mnemonic, syntax.mnemonic, file.accent);
  derive(t.syntax.illegal_mnemonic, syntax.illegal_mnemonic, file.danger);
  derive(t.syntax.directive, syntax.directive, file.accent_2);
  derive(t.syntax.label, syntax.label, file.fg);
  return t;
}

ThemeResult<ResolvedTheme> load_from(const ThemesFolder& folder, std::string_view name) {
  std::vector<std::string> visited;
  return resolve(folder, name, visited);
}

ThemeResult<ResolvedTheme> load(std::string_view app_id, std::string_view name) {
  return load_from(themes_dir(app_id), name);
}

LoadOutcome load_or_default_from(const ThemesFolder& folder,
                                 std::optional<std::string_view> requested,
                                 std::string_view fallback) {
  auto loaded = load_from(folder, requested.value_or(fallback));
  if (loaded) return {std::move(*loaded), std::nullopt};
  // find_builtin does not look in the themes folder, so a broken user file with the fallback's
  // name cannot fail again here.
  return {find_builtin(fallback).value_or(neon_retro()), std::move(loaded.error())};
}

LoadOutcome load_or_default(std::string_view app_id, std::optional<std::string_view> requested,
                            std::string_view fallback) {
  return load_or_default_from(themes_dir(app_id), requested, fallback);
}

std::vector<std::string> available_names_in(const ThemesFolder& folder) {
  std::vector<std::string> names;
  for (const auto& t : builtin_themes()) names.push_back(t.name);
  if (folder) {
    std::error_code ec;
    // An absent or unreadable folder sets ec and skips the loop, leaving the built-ins; an error
    // while stepping ends the loop and keeps the names found so far.
    std::filesystem::directory_iterator it(*folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      const std::filesystem::path& entry = it->path();
      if (entry.extension() != ".toml") continue;
      std::string stem = entry.stem().string();
      // Keeps out names that read_theme would refuse: "..toml" has the stem "." and is dropped.
      if (!platform::utf8::valid(stem) || !is_plain_name(stem)) continue;
      if (std::find(names.begin(), names.end(), stem) == names.end())
        names.push_back(std::move(stem));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> available_names(std::string_view app_id) {
  return available_names_in(themes_dir(app_id));
}

// Steps in list order and wraps: the last name and an unknown one both lead to the first. With
// fewer than two names there is nothing to step to.
std::optional<std::string> next_name(const std::vector<std::string>& names,
                                     std::string_view current) {
  if (names.size() < 2) return std::nullopt;
  const auto found = std::find(names.begin(), names.end(), current);
  if (found == names.end() || found + 1 == names.end()) return names.front();
  return *(found + 1);
}

// Lines without a leading # are live settings and must use keys that parse_theme_file knows. The
// keys under [syntax] work only once that header is uncommented too, as comment is no top-level
// key.
std::string_view template_text() {
  return "# A user theme for the Vessmer apps.\n"
         "#\n"
         "# Drop any number of `.toml` files in this folder; each one's *file name* is\n"
         "# the theme's name in the picker. A file named after a built-in shadows it,\n"
         "# so `neon-retro.toml` here re-colours the default rather than adding a theme.\n"
         "#\n"
         "# `extends` inherits every colour you do not set, so a useful theme can be\n"
         "# three lines. Bases: neon-retro, cyberpunk, amber, green, typewriter, c64,\n"
         "# workbench-1.2, workbench, workbench-3.3.\n"
         "extends = \"neon-retro\"\n"
         "\n"
         "# Setting a primary moves everything derived from it \u2014 `accent` also moves the\n"
         "# cursor, the clean-exit block boundary, the first tab colour and the mnemonic\n"
         "# syntax colour, so themes stay coherent instead of half-repainted.\n"
         "accent = \"#ffb347\"\n"
         "\n"
         "# Any token can still be pinned explicitly, which wins over that derivation.\n"
         "# muted = \"#8a85a0\"\n"
         "# selection = \"#c9a2ff\"\n"
         "\n"
         "# [syntax]\n"
         "# comment = \"#8a85a0\"\n"
         "# illegal_mnemonic = \"#ff5c6a\"\n";
}

platform::OsResult<std::filesystem::path> write_template(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return platform::os_fail(ec.value(), "cannot create " + folder.string());
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return platform::os_fail(ec.value(), "cannot list " + folder.string());
  // Any entry at all, not just a theme file, means the folder is in use; it is returned untouched
  // and that counts as success.
  if (it != std::filesystem::directory_iterator()) return folder;

  // O_EXCL: an entry that appeared since the listing is never overwritten.
  const std::string path = (folder / "my-theme.toml").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return platform::os_fail(errno, "cannot create " + path);
  // A partial file must go: left behind, it would make the folder non-empty and the next call
  // would return early without writing the template.
  if (auto written = platform::files::write_all(fd, template_text()); !written) {
    ::close(fd);
    ::unlink(path.c_str());
    return platform::os_fail(written.error(), "cannot write " + path);
  }
  // The first error wins: errno is saved before close can change it, and a close error counts only
  // if the sync succeeded.
  const bool synced = ::fsync(fd) == 0;
  int saved = synced ? 0 : errno;
  if (::close(fd) != 0 && synced) saved = errno;
  if (saved != 0) {
    ::unlink(path.c_str());
    return platform::os_fail(saved, "cannot write " + path);
  }
  return folder;
}

platform::OsResult<std::filesystem::path> create_template(std::string_view app_id) {
  auto folder = themes_dir(app_id);
  if (!folder) {
    return platform::fail(platform::OsErrorKind::NotFound,
                          "there is no home folder, so there is no themes folder");
  }
  return write_template(*folder);
}

}  // namespace theme
