#include "vessmer-run/src/deploy/amiga_command.hpp"

#include "platform/src/utf8.hpp"
#include "vessmer-run/src/deploy/deploy_folder.hpp"
#include "zqm-core/src/unicode.hpp"

namespace deploy {

namespace {

// What the user reads for the first character the shell would split at or interpret.
std::string what_is(char32_t c) {
  if (zqm::unicode::is_white_space(c)) return "a space";
  return std::string("`") + static_cast<char>(c) + '`';
}

}  // namespace

std::expected<std::string, std::string> amiga_file_name(const std::filesystem::path& artifact,
                                                        std::string_view run_arguments) {
  const std::string name = artifact.filename().native();
  if (name.empty() || name == "." || name == ".." || !platform::utf8::valid(name)) {
    return std::unexpected("artifact has no usable file name: " + artifact.native());
  }
  for (std::size_t at = 0; at < name.size();) {
    const auto [code, length, valid] = platform::utf8::decode(name, at);
    if (zqm::unicode::is_white_space(code) || code == U'"' || code == U'*' || code == U';') {
      return std::unexpected("the Amiga cannot run `" + name + "`: its name contains " +
                             what_is(code) +
                             ", which the Amiga shell splits or interprets \u2014 rename the "
                             "entry file");
    }
    at += length;
  }
  const std::string_view arguments = zqm::unicode::trim(run_arguments);
  std::string command = arguments.empty() ? name : name + ' ' + std::string(arguments);
  if (auto line = deploy_line(command); !line) return std::unexpected(line.error());
  return command;
}

}  // namespace deploy
