/*
 * Works out the texts under the command line and run arguments of the Target page from the form as
 * typed. Both previews go through prepare, which turns the form into a build context without
 * touching the manifest, then ask the toolchain adapter for its invocation or its artifacts. A
 * step that fails ends the preview, and its reason follows a Cannot run or Cannot deploy prefix
 * with ok false. The placeholder help needs no form, just the adapter.
 */
#include "tollix/src/app/settings/target_page_previews.hpp"

#include <utility>

#include "platform/src/utf8.hpp"
#include "tollix/src/app/settings/validate.hpp"
#include "tollix/src/app/workbench.hpp"
#include "tollix/src/build/adapter.hpp"
#include "tollix/src/project/active_target.hpp"
#include "tollix/src/project/project.hpp"
#include "tollix/src/settings/settings_drafts.hpp"
#include "vessmer-run/src/deploy/amiga_command.hpp"
#include "vessmer-run/src/deploy/deploy_folder.hpp"
#include "zqm-core/src/unicode.hpp"

namespace target_previews {
namespace {

// The adapter is borrowed from adapter_by_id and is not null in a value prepare returns; the
// context is built from a validated target separate from the stored one.
struct Prepared {
  const toolchains::ToolchainAdapter* adapter = nullptr;
  toolchains::BuildContext context;
};

// What a build of the form would be handed, or the first reason it cannot be built.
std::expected<Prepared, std::string> prepare(const tollix_app::Workbench& wb,
                                             const target_page::TargetForm& form) {
  if (!wb.project) return std::unexpected("no project is open");
  const project::Target* saved = project::find_target(wb.project->manifest, form.name);
  if (saved == nullptr) return std::unexpected("the target no longer exists");
  const toolchains::ToolchainAdapter* adapter = toolchains::adapter_by_id(form.toolchain);
  if (adapter == nullptr)
    return std::unexpected("no toolchain adapter registered for " + form.toolchain);
  auto target = project::validate_target(form, *saved);
  if (!target) return std::unexpected(std::move(target.error()));
  auto setup = machine_settings::shared_tool_rows(wb);
  if (!setup) return std::unexpected(std::move(setup.error()));
  return Prepared{adapter, project::ActiveTarget{wb.project->folder, std::move(*target),
                                                 wb.keychain, std::move(*setup)}};
}

bool needs_quotes(std::string_view piece) {
  // An empty argument without quotes would vanish between two spaces.
  if (piece.empty()) return true;
  for (std::size_t at = 0; at < piece.size();) {
    // Decodes whole code points because white space can take several bytes: the ideographic space
    // U+3000 is three in UTF-8, and a look at single bytes would miss it.
    const platform::utf8::Decoded d = platform::utf8::decode(piece, at);
    if (zqm::unicode::is_white_space(d.code)) return true;
    at += d.length;
  }
  return false;
}

void append_piece(std::string& line, std::string_view piece) {
  if (needs_quotes(piece)) {
    line += '"';
    line += piece;
    line += '"';
  } else {
    line += piece;
  }
}

}  // namespace

// Program /opt/acme with the arguments -o and my game.prg shows as /opt/acme -o "my game.prg".
std::string shown_command(std::string_view program, const std::vector<std::string>& arguments) {
  std::string line;
  append_piece(line, program);
  for (const std::string& argument : arguments) {
    line += ' ';
    append_piece(line, argument);
  }
  return line;
}

PreviewLine command_preview(const tollix_app::Workbench& wb, const target_page::TargetForm& form) {
  auto prepared = prepare(wb, form);
  if (!prepared) return {"Cannot run: " + prepared.error(), false};
  auto invocation = prepared->adapter->invocation(prepared->context);
  if (!invocation) return {"Cannot run: " + invocation.error(), false};
  return {"Runs: " + shown_command(invocation->program, invocation->arguments), true};
}

PreviewLine deploy_preview(const tollix_app::Workbench& wb, const target_page::TargetForm& form) {
  auto prepared = prepare(wb, form);
  if (!prepared) return {"Cannot deploy: " + prepared.error(), false};
  const std::vector<build::Artifact> artifacts = prepared->adapter->artifacts(prepared->context);
  const build::Artifact* runnable = nullptr;
  for (const build::Artifact& artifact : artifacts) {
    // The first artifact with a path is the one the line is made for; entries with an empty path
    // are passed over. runnable points into artifacts, which therefore has to stay alive and
    // unchanged while it is used.
    if (!artifact.path.empty()) {
      runnable = &artifact;
      break;
    }
  }
  if (runnable == nullptr)
    return {"Cannot deploy: the toolchain publishes no runnable artifact", false};
  auto command = deploy::amiga_file_name(runnable->path, form.run_arguments);
  if (!command) return {"Cannot deploy: " + command.error(), false};
  auto line = deploy::deploy_line(*command);
  if (!line) return {"Cannot deploy: " + line.error(), false};
  std::string shown = std::move(*line);
  // The line feed goes before counting, as the limit leaves it out: a line of 40 bytes and its
  // line feed shows as 40 / 118 bytes.
  if (!shown.empty() && shown.back() == '\n') shown.pop_back();
  const std::size_t bytes = shown.size();
  return {"Runs on Amiga: " + shown + "  \u00B7  " + std::to_string(bytes) + " / " +
              std::to_string(kDeployLineLimit) + " bytes",
          true};
}

std::string placeholder_help(const toolchains::ToolchainAdapter& adapter) {
  static constexpr toolchains::Placeholder kBuiltIn[] = {
      {"entry", "the entry source file, absolute"},
      {"root", "the project directory"},
      {"build", "the build directory, <root>/build"},
  };
  std::string lines;
  const auto add = [&lines](const toolchains::Placeholder& placeholder) {
    // A break goes before each item except the first, so the list ends without one and the text
    // after it sets its own spacing.
    if (!lines.empty()) lines += '\n';
    lines += "- `{";
    lines += placeholder.name;
    lines += "}` ";
    lines += placeholder.help;
  };
  for (const toolchains::Placeholder& placeholder : adapter.placeholders()) add(placeholder);
  for (const toolchains::Placeholder& placeholder : kBuiltIn) add(placeholder);
  return "**Placeholders**\n\n" + lines +
         "\n\nPut quotes around a word that contains spaces.\n\nThe default line isn't saved in "
         "the project. Once you edit it, it is.";
}

}  // namespace target_previews
