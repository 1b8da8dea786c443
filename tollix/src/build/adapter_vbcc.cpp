/*
 * Works out how vc has to be called for an Amiga target and what that call yields. Resolution runs
 * in a fixed order: the program first, then the vbcc directory, which may be derived from the
 * program's path, then the NDK, which may sit beside that directory. invocation joins the expanded
 * command line with a VBCC and PATH environment, and resolve supplies the words for its
 * placeholders. Values meet one of two checks: quote for text placed between double quotes,
 * check_config_value for text the shell sees bare. Nothing is cached, so settings, environment and
 * disk are consulted again on each call.
 */
#include "tollix/src/build/adapter_vbcc.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/src/utf8.hpp"
#include "tollix/src/build/command.hpp"
#include "tollix/src/machines/machine_settings.hpp"
#include "tollix/src/project/active_target.hpp"
#include "vessmer-run/src/setup/setup_update.hpp"
#include "zqm-core/src/unicode.hpp"

namespace vbcc {
namespace {

namespace fs = std::filesystem;
using toolchains::BuildContext;
using Words = std::vector<std::string>;

// Names both the file that shell_safe_root looks for and the path {config} hands to vc, so the
// file that was checked is the one vc gets.
constexpr std::string_view kConfig = "aos68k";
constexpr std::string_view kNotConfigured =
    "vbcc directory not configured: set tools.vbcc.root in Preferences to the directory holding "
    "bin/, config/ and targets/, or point tools.vbcc.program at <that directory>/bin/vc";

// Each name listed here needs a branch in Vbcc::resolve, which answers nullopt for a name it does
// not know.
constexpr std::array kPlaceholders{
    toolchains::Placeholder{"program", "vc as set in Settings, $VBCC/bin/vc, or on PATH"},
    toolchains::Placeholder{"config", "<vbcc directory>/config/aos68k, absolute"},
    toolchains::Placeholder{"output", "\"build/<entry stem>\", quoted for vc's shell step"},
    toolchains::Placeholder{"includes", "one quoted -I<path> per include search path"},
    toolchains::Placeholder{"ndk", "-I<NDK Include_H>, quoted, when an NDK is configured or found"},
    toolchains::Placeholder{"defines", "one -D<SYMBOL> per define"},
    toolchains::Placeholder{"entry",
                            "the entry source, relative to the project (vc quotes it itself)"},
    toolchains::Placeholder{"libs", "one -l<lib> per link library"},
};

// The first string is the key the resolvers pass to setting(), so renaming one means changing its
// reader too. The key is "define", while the placeholder it feeds is "defines".
constexpr std::array kFields{
    toolchains::SettingField{"program", "vbcc driver (vc)", toolchains::SettingKind::File},
    toolchains::SettingField{"root", "vbcc directory (VBCC)", toolchains::SettingKind::Folder},
    toolchains::SettingField{"ndk", "AmigaOS NDK headers (Include_H)",
                             toolchains::SettingKind::Folder},
    toolchains::SettingField{"define", "Defines", toolchains::SettingKind::Text, false, true},
    toolchains::SettingField{"libs", "Link libraries", toolchains::SettingKind::Text, false, true},
};

std::string text(const fs::path& path) {
  return toolchains::path_text(path);
}

// Steps by whole code points, so white space outside ASCII is tested too and no byte inside a
// longer character is mistaken for a blank.
bool has_white_space(std::string_view value) {
  for (std::size_t at = 0; at < value.size();) {
    const platform::utf8::Decoded d = platform::utf8::decode(value, at);
    if (zqm::unicode::is_white_space(d.code)) return true;
    at += d.length;
  }
  return false;
}

// The test for text that will stand between double quotes. Spaces and semicolons pass because the
// quotes hold them; a value used bare needs check_config_value instead.
bool cannot_carry(std::string_view value) {
  return value.find_first_of("\"%\n$`\\") != std::string_view::npos;
}

std::string carry_refusal(std::string_view label, std::string_view value) {
  return std::string(label) + " " + command::quoted(value) +
         " contains a character vbcc's shell step cannot carry (" + std::string(kRefusalNote) + ")";
}

// The quotes become part of the word, because it is read again by vc's shell step. my src turns
// into "my src" with its quotes, while a$b is refused rather than escaped.
std::expected<std::string, std::string> quote(std::string_view value, std::string_view label) {
  if (cannot_carry(value)) return std::unexpected(carry_refusal(label, value));
  return "\"" + std::string(value) + "\"";
}

std::optional<std::string> setting(const BuildContext& context, std::string_view key) {
  return machine_settings::resolve_tool_setting(context, "vbcc", key);
}

// An empty variable counts as unset, so VBCC="" cannot lead to a path like bin/vc. The value is
// copied because getenv's pointer may not outlive a later change to the environment.
std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Tries the configured path, then $VBCC/bin/vc, then the bare name vc, which is left to a PATH
// search. A setting of blanks only counts as not set; an error from the store ends the search
// instead of falling through.
std::expected<std::string, std::string> resolve_program(const BuildContext& context) {
  auto chosen = setup_store::resolve_tool_path(
      "vbcc", setting(context, "program"),
      setup_store::managed_tool_setting(context.setup, "vbcc", "program"), "Machine");
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  if (*chosen) {
    const std::string_view trimmed = zqm::unicode::trim(**chosen);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  if (const auto root = env("VBCC")) return text(fs::path(*root) / "bin" / "vc");
  return std::string("vc");
}

// The root setting wins, then the program's own location, then VBCC. Nothing is looked up on disk
// here; shell_safe_root adds those checks for callers about to run vc.
std::expected<fs::path, std::string> resolve_root(const BuildContext& context,
                                                  std::string_view program) {
  if (const auto root = setting(context, "root")) {
    const std::string_view trimmed = zqm::unicode::trim(*root);
    if (!trimmed.empty()) return fs::path(std::string(trimmed));
  }
  // /opt/vbcc/bin/vc gives the folder /opt/vbcc/bin and so the directory /opt/vbcc. A bare vc has
  // no folder, and bin/vc has nothing above bin, so both go on to VBCC.
  const fs::path folder = fs::path(std::string(program)).parent_path();
  if (folder.filename() == "bin" && !folder.parent_path().empty()) return folder.parent_path();
  if (const auto root = env("VBCC")) return fs::path(*root);
  return std::unexpected(std::string(kNotConfigured));
}

// Without short names, a directory with white space is refused by the config-value check.
std::expected<fs::path, std::string> shell_safe_root(const BuildContext& context,
                                                     std::string_view program) {
  // Only a program with a slash can be checked as a file; a bare name is still to be found through
  // PATH.
  if (program.contains('/')) {
    std::error_code error;
    if (!fs::is_regular_file(std::string(program), error))
      return std::unexpected("the vc path does not point at a file: " + std::string(program) +
                             " \u2014 fix it in Preferences");
  }
  auto root = resolve_root(context, program);
  if (!root) return root;
  // Checked wherever the directory came from, since the config puts it into shell commands without
  // quotes. This precedes the disk lookup, so an unusable path is reported as such and not as a
  // missing config.
  if (auto checked = check_config_value(text(*root), "the vbcc directory"); !checked)
    return std::unexpected(std::move(checked.error()));
  const fs::path config = *root / "config" / kConfig;
  std::error_code error;
  if (!fs::is_regular_file(config, error))
    return std::unexpected("vbcc config " + std::string(kConfig) + " not found at " + text(config) +
                           " \u2014 is tools.vbcc.root the vbcc directory (the one holding bin/, "
                           "config/ and targets/)?");
  return root;
}

// Three outcomes: a path, nullopt when no NDK is configured or found, and an error when the
// setting cannot be resolved. A configured path is returned without a look at the disk, so callers
// test it themselves.
std::expected<std::optional<fs::path>, std::string> resolve_ndk(const BuildContext& context,
                                                                const fs::path& root) {
  auto chosen = setup_store::resolve_tool_path(
      "vbcc", setting(context, "ndk"),
      setup_store::managed_tool_setting(context.setup, "vbcc", "ndk"), "Machine");
  if (!chosen) return std::unexpected(std::move(chosen.error()));
  if (*chosen) {
    const std::string_view trimmed = zqm::unicode::trim(**chosen);
    if (!trimmed.empty()) return fs::path(std::string(trimmed));
  }
  // With the vbcc directory at /opt/vbcc this looks for /opt/NDK3.2/Include_H.
  const fs::path found = root.parent_path() / "NDK3.2" / "Include_H";
  std::error_code error;
  if (fs::is_directory(found, error)) return found;
  return std::nullopt;
}

// Returned without quotes because vc adds its own; quotes added here would be doubled. The
// characters that break out of double quotes are refused all the same.
std::expected<std::string, std::string> check_entry(const BuildContext& context) {
  const std::string entry = text(context.target.entry);
  if (cannot_carry(entry)) {
    return std::unexpected("the entry file name " + command::quoted(entry) +
                           " contains a character vbcc's shell step cannot carry (" +
                           std::string(kRefusalNote) + ")");
  }
  // vc takes a word starting with "-" for an option.
  if (entry.starts_with('-')) return "./" + entry;
  return entry;
}

// src/main.c gives main. Both {output} and artifacts() use this, and they must agree: after a
// successful run the build looks for the file artifacts() names and fails if it is absent.
std::string entry_stem(const BuildContext& context) {
  const fs::path stem = context.target.entry.filename().stem();
  return stem.empty() ? std::string("out") : text(stem);
}

// The words of a white-space separated setting, each checked for the config's shell.
std::expected<Words, std::string> checked_words(const BuildContext& context, std::string_view key,
                                                std::string_view prefix, std::string_view label) {
  Words words;
  const std::optional<std::string> value = setting(context, key);
  if (!value) return words;
  std::string current;
  // Ends the current word, if there is one, so runs of blanks yield no empty words. The check sees
  // the word before the prefix is added. With -D, the setting "FOO  BAR=1" becomes -DFOO and
  // -DBAR=1.
  const auto flush = [&]() -> std::expected<void, std::string> {
    if (current.empty()) return {};
    if (auto checked = check_config_value(current, label); !checked)
      return std::unexpected(std::move(checked.error()));
    words.push_back(std::string(prefix) + current);
    current.clear();
    return {};
  };
  for (std::size_t at = 0; at < value->size();) {
    const platform::utf8::Decoded d = platform::utf8::decode(*value, at);
    if (zqm::unicode::is_white_space(d.code)) {
      if (auto done = flush(); !done) return std::unexpected(std::move(done.error()));
    } else {
      current += value->substr(at, d.length);
    }
    at += d.length;
  }
  // The last word has no white space after it to end it, so without this call it would be lost.
  if (auto done = flush(); !done) return std::unexpected(std::move(done.error()));
  return words;
}

toolchains::Resolved one(std::expected<std::string, std::string> word) {
  if (!word) return std::unexpected(std::move(word.error()));
  return Words{std::move(*word)};
}

toolchains::Resolved many(std::expected<Words, std::string> words) {
  if (!words) return std::unexpected(std::move(words.error()));
  return std::move(*words);
}

// Holds no fields: each method works from the context it is given, which lets one shared instance
// serve every target.
class Vbcc final : public toolchains::ToolchainAdapter {
 public:
  std::expected<build::Invocation, std::string> invocation(
      const BuildContext& context) const override {
    auto program = resolve_program(context);
    if (!program) return std::unexpected(std::move(program.error()));
    // Runs before the template is expanded, so a custom command line that never mentions {config}
    // still has its vbcc directory and config file checked.
    auto root = shell_safe_root(context, *program);
    if (!root) return std::unexpected(std::move(root.error()));
    std::string_view line = default_command();
    // A command line of blanks only falls back to the default instead of running nothing.
    if (context.target.command) {
      const std::string_view own = zqm::unicode::trim(*context.target.command);
      if (!own.empty()) line = own;
    }
    auto expanded = command::expand_template(*this, context, line);
    if (!expanded) return std::unexpected(std::move(expanded.error()));
    // Takes the program from the expanded line, not the resolved one, so a custom command's own
    // folder joins the search path.
    auto path = compose_path(context, *root, expanded->program);
    if (!path) return std::unexpected(std::move(path.error()));
    return build::Invocation{.program = std::move(expanded->program),
                             .arguments = std::move(expanded->arguments),
                             .working_folder = context.project_folder,
                             .environment = {{"VBCC", text(*root)}, {"PATH", std::move(*path)}}};
  }

  std::vector<build::Diagnostic> parse_diagnostics(std::string_view output) const override {
    return vbcc::parse_diagnostics(output);
  }

  std::vector<build::Artifact> artifacts(const BuildContext& context) const override {
    return {{context.project_folder / "build" / entry_stem(context), "amiga-exe"}};
  }

  std::string_view default_command() const override {
    return "{program} +{config} -o {output} {includes} {ndk} {defines} {entry} {libs}";
  }

  std::span<const toolchains::Placeholder> placeholders() const override { return kPlaceholders; }

  // A name has three possible answers: its words, which may be none; an error that should stop the
  // build; or nullopt for an unknown name.
  toolchains::Resolved resolve(const BuildContext& context, std::string_view name) const override {
    if (name == "program") return one(resolve_program(context));
    if (name == "config") {
      auto program = resolve_program(context);
      if (!program) return std::unexpected(std::move(program.error()));
      auto root = shell_safe_root(context, *program);
      if (!root) return std::unexpected(std::move(root.error()));
      return Words{text(*root / "config" / kConfig)};
    }
    if (name == "output") {
      // The output name is derived from the entry, so the entry is checked first and the message
      // names the file the user can rename.
      if (auto entry = check_entry(context); !entry) return std::unexpected(entry.error());
      return one(quote(text(fs::path("build") / entry_stem(context)), "the output name"));
    }
    if (name == "includes") {
      Words words;
      for (const fs::path& root : context.target.source_roots) {
        auto quoted = quote(text(root), "a source root");
        if (!quoted) return std::unexpected(std::move(quoted.error()));
        words.push_back("-I" + *quoted);
      }
      return words;
    }
    if (name == "ndk") {
      auto program = resolve_program(context);
      if (!program) return std::unexpected(std::move(program.error()));
      auto root = shell_safe_root(context, *program);
      if (!root) return std::unexpected(std::move(root.error()));
      auto ndk = resolve_ndk(context, *root);
      if (!ndk) return std::unexpected(std::move(ndk.error()));
      // No NDK is not an error: the placeholder then adds no word to the command line.
      if (!*ndk) return Words{};
      std::error_code error;
      // Matters for a configured path, which resolve_ndk passes on unseen; the folder it finds by
      // itself has already been tested.
      if (!fs::is_directory(**ndk, error))
        return std::unexpected("the NDK path does not point at a directory: " + text(**ndk) +
                               " \u2014 fix it in Preferences");
      auto quoted = quote(text(**ndk), "the NDK path");
      if (!quoted) return std::unexpected(std::move(quoted.error()));
      return Words{"-I" + *quoted};
    }
    if (name == "defines") return many(checked_words(context, "define", "-D", "a define"));
    if (name == "entry") return one(check_entry(context));
    if (name == "libs") return many(checked_words(context, "libs", "-l", "a link library"));
    // This {root} is the project folder, unlike the setting of the same key, which is the vbcc
    // directory.
    if (name == "root") return one(quote(text(context.project_folder), "the project folder"));
    if (name == "build")
      return one(quote(text(context.project_folder / "build"), "the build folder"));
    return std::nullopt;
  }

  // Looks for each stage in the same PATH that vc will run under, since the config starts them by
  // bare name. One diagnostic is added per missing stage, so all gaps show in one build. A
  // non-empty result makes build::start fail before vc is launched.
  std::vector<build::Diagnostic> check_sources(const BuildContext& context) const override {
    const auto failed = [](std::string message) {
      return std::vector{
          build::Diagnostic{.file = std::nullopt, .message = std::move(message), .source = "vbcc"}};
    };
    auto program = resolve_program(context);
    if (!program) return failed(std::move(program.error()));
    auto root = resolve_root(context, *program);
    if (!root) return failed(std::move(root.error()));
    auto path = compose_path(context, *root, *program);
    if (!path) return failed(std::move(path.error()));
    std::vector<build::Diagnostic> out;
    for (const std::string_view stage : stage_programs) {
      bool found = false;
      std::string_view rest = *path;
      while (!found) {
        // Splits on colons as a shell does. "/a/bin::/usr/bin" yields /a/bin, an empty piece and
        // /usr/bin; an empty piece means the current directory, so the stage is then tried as a
        // bare relative name.
        const std::size_t colon = rest.find(':');
        const std::string_view piece = rest.substr(0, colon);
        const fs::path candidate =
            piece.empty() ? fs::path(std::string(stage)) : fs::path(std::string(piece)) / stage;
        std::error_code error;
        found = fs::is_regular_file(candidate, error);
        // No colon left means that was the last piece; without this the loop would not end for a
        // stage that is nowhere.
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
      }
      if (!found) {
        out.push_back(build::Diagnostic{
            .file = std::nullopt,
            .message = std::string(stage) + " is not on the PATH Tollix composes for vc (" + *path +
                       "): the " + std::string(kConfig) +
                       " config runs it by name \u2014 put it in " + text(*root) +
                       "/bin, or configure vasm in Preferences so its directory is "
                       "searched",
            .source = "vbcc"});
      }
    }
    return out;
  }

  std::span<const toolchains::SettingField> settings_fields() const override { return kFields; }

  // Never reports a failure: what cannot be resolved or is not a directory is left out, down to an
  // empty list. The compiler's own headers come before the NDK's.
  std::vector<fs::path> include_dirs(const BuildContext& context) const override {
    auto program = resolve_program(context);
    if (!program) return {};
    auto root = resolve_root(context, *program);
    if (!root) return {};
    std::vector<fs::path> candidates{*root / "targets" / "m68k-amigaos" / "include"};
    if (auto ndk = resolve_ndk(context, *root); ndk && *ndk) candidates.push_back(**ndk);
    std::vector<fs::path> out;
    for (fs::path& candidate : candidates) {
      std::error_code error;
      if (fs::is_directory(candidate, error)) out.push_back(std::move(candidate));
    }
    return out;
  }
};

}  // namespace

std::expected<void, std::string> check_config_value(std::string_view value,
                                                    std::string_view label) {
  // The shell metacharacters a Windows command line takes (* ? ; & | < > ( ) ^ !), then what
  // POSIX sh also expands in an unquoted word.
  constexpr std::string_view kMeta = "*?;&|<>()^!$`\\'#~[]{}";
  // Refusing is stricter than quoting: ~/vbcc or a path with a space would be changed or split by
  // the shell, because the config gives it no quotes.
  if (has_white_space(value) || value.find_first_of(kMeta) != std::string_view::npos) {
    return std::unexpected(std::string(label) + " " + command::quoted(value) +
                           " contains whitespace or shell metacharacters, which vbcc's config "
                           "expands unquoted through its shell \u2014 use a plain value");
  }
  // Of the characters this looks for, only the double quote and the percent sign can still be
  // present; the test above has already caught the others.
  if (cannot_carry(value)) return std::unexpected(carry_refusal(label, value));
  return {};
}

// With root /opt/vbcc, program /opt/vbcc/bin/vc, vasm in /opt/vasm and PATH=/usr/bin the result is
// /opt/vbcc/bin:/opt/vasm:/usr/bin. The configured folders come first so that their tools win over
// others of the same name.
std::expected<std::string, std::string> compose_path(const BuildContext& context,
                                                     const fs::path& root,
                                                     std::string_view program) {
  std::vector<fs::path> listed{root / "bin"};
  const auto add_parent = [&](std::string_view of) {
    const fs::path parent = fs::path(std::string(of)).parent_path();
    // A bare program name has no parent; adding it would put an empty entry in PATH, which means
    // the current directory. A folder already listed keeps its earlier place.
    if (parent.empty() || std::ranges::find(listed, parent) != listed.end()) return;
    listed.push_back(parent);
  };
  add_parent(program);
  auto vasm = setup_store::resolve_tool_path(
      "vasm", machine_settings::resolve_tool_setting(context, "vasm", "program"),
      setup_store::managed_tool_setting(context.setup, "vasm", "program"), "Machine");
  if (!vasm) return std::unexpected(std::move(vasm.error()));
  if (*vasm) {
    const std::string_view trimmed = zqm::unicode::trim(**vasm);
    if (!trimmed.empty()) add_parent(trimmed);
  }
  std::string out;
  for (const fs::path& path : listed) out += text(path) + ":";
  if (const auto inherited = env("PATH")) {
    out += *inherited;
  } else {
    // What the shell itself would search without a PATH.
    const std::size_t size = ::confstr(_CS_PATH, nullptr, 0);
    // The size confstr reports includes the closing NUL, and is 0 when the system has no value.
    std::string system(size, '\0');
    if (size > 0) ::confstr(_CS_PATH, system.data(), size);
    // Drops that NUL, which would otherwise sit inside the PATH text.
    if (!system.empty()) system.pop_back();
    out += system;
  }
  return out;
}

std::optional<fs::path> ndk_autodocs_dir(const BuildContext& context) {
  std::optional<fs::path> ndk;
  // A configured NDK is used directly, so its Autodocs can be found even when no vbcc directory is
  // known.
  if (const auto own = setting(context, "ndk"); own && !zqm::unicode::trim(*own).empty()) {
    ndk = fs::path(std::string(zqm::unicode::trim(*own)));
  } else {
    auto program = resolve_program(context);
    if (!program) return std::nullopt;
    auto root = resolve_root(context, *program);
    if (!root) return std::nullopt;
    auto found = resolve_ndk(context, *root);
    if (!found || !*found) return std::nullopt;
    ndk = **found;
  }
  // /sdk/NDK3.2/Include_H leads to /sdk/NDK3.2/Autodocs.
  const fs::path autodocs = ndk->parent_path() / "Autodocs";
  std::error_code error;
  if (fs::is_directory(autodocs, error)) return autodocs;
  return std::nullopt;
}

const toolchains::ToolchainAdapter& adapter() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const Vbcc instance;
  return instance;
}

}  // namespace vbcc
