/*
 * Turns unpacked sources into programs by running a C compiler or make, and condenses a failed run
 * to one line of text. build_program and make_part take the same course: find the tools on the
 * given environment's PATH, check that the source folder exists, report the Building phase, then
 * run the tool inside that folder. A missing tool or a failed run comes back as BuildFailed, a
 * missing source folder as FailedAfterVerify. No state is kept between calls.
 */
#include "tollix/src/manifest/build_from_source.hpp"

#include <sys/stat.h>

#include <system_error>
#include <utility>

#include "platform/src/process.hpp"
#include "platform/src/utf8.hpp"

namespace manifest {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoCompiler =
    "this computer has no C compiler — install your distribution's build tools "
    "(`build-essential` on Debian and Ubuntu, `base-devel` on Arch, `gcc` and `make` on "
    "Fedora; Tollix will not install them for you), then try again";
constexpr std::string_view kNoMake =
    "this computer has a C compiler but no `make` — install your distribution's `make` "
    "package, then try again";
// make's questions are answered with empty lines; more than any recipe asks.
constexpr std::size_t kFedNewlines = 256;

// A program on the environment's PATH; nothing without one.
std::optional<fs::path> find_on_path(std::string_view name,
                                     const platform::Environment& environment) {
  if (auto found = platform::process::find_on_path(name, environment.get("PATH")))
    return fs::path(std::move(*found));
  return std::nullopt;
}

// The last line with text in it, trimmed; nothing when every line is blank.
std::optional<std::string> last_meaningful_line(std::string_view text) {
  // Walks back from the end, one line a pass. For "a\n\n" the first two passes see blank lines and
  // cut the text to "a\n" and then "a", which is returned. The emptiness test also keeps size() -
  // 1 from wrapping around.
  while (!text.empty()) {
    const std::size_t start = text.rfind('\n', text.size() - 1);
    const std::string_view line = start == std::string_view::npos ? text : text.substr(start + 1);
    const std::string_view trimmed = trim_space(line);
    if (!trimmed.empty()) return std::string(trimmed);
    // No line feed before this line means it was the first one, so nothing is left to search.
    if (start == std::string_view::npos) break;
    // Drops the line feed as well, so the text shrinks on each pass and the loop ends.
    text = text.substr(0, start);
  }
  return std::nullopt;
}

bool is_folder(const fs::path& path) {
  // With an error code, a path that is absent or cannot be examined reads as false instead of
  // throwing.
  std::error_code error;
  return fs::is_directory(path, error);
}

bool is_plain_file(const fs::path& path) {
  // stat follows symbolic links: a link to a regular file counts, a dangling link or a folder does
  // not.
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

platform::process::Command command_in(const fs::path& program, std::vector<std::string> arguments,
                                      const fs::path& folder,
                                      const platform::Environment& environment) {
  platform::process::Command command;
  command.program = program.string();
  command.arguments = std::move(arguments);
  command.working_folder = folder.string();
  command.environment = environment;
  return command;
}

}  // namespace

// The result is a view into the caller's text and must not outlive it. For " ab\n" the first kept
// index is 1 and the last is 2, which gives 2 characters.
std::string_view trim_space(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::expected<CCompiler, std::string> find_c_compiler(const platform::Environment& environment) {
  for (const std::string_view name : {"cc", "gcc", "clang"}) {
    // The first name found wins. The program is not run here, so a compiler that is present but
    // broken shows up later, as a failed build.
    if (auto found = find_on_path(name, environment))
      return CCompiler{std::move(*found), std::nullopt};
  }
  return std::unexpected(std::string(kNoCompiler));
}

std::string fill_make_variable(std::string_view text, const CCompiler& compiler) {
  const std::string sdk = compiler.sysroot ? "-isysroot " + compiler.sysroot->string() : "";
  auto replace_all = [](std::string subject, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a replacement that contains its own
    // placeholder cannot loop forever. With /usr/bin/cc and no SDK, "CC={cc} {sysroot}" becomes
    // "CC=/usr/bin/cc " with the space kept.
    for (std::size_t at = subject.find(from); at != std::string::npos;
         at = subject.find(from, at + to.size()))
      subject.replace(at, from.size(), to);
    return subject;
  };
  return replace_all(replace_all(std::string(text), "{cc}", compiler.path.string()), "{sysroot}",
                     sdk);
}

std::vector<std::string> compiler_flags(const CCompiler& compiler) {
  if (!compiler.sysroot) return {};
  // Two separate arguments, where fill_make_variable joins the same pair into one string for a
  // make variable.
  return {"-isysroot", compiler.sysroot->string()};
}

InstallStep build_program(const install_plan::BuildProgram& plan, const fs::path& assembly,
                          std::string_view member, std::uint64_t bytes,
                          const ProgressReport& progress,
                          const platform::Environment& environment) {
  using install_error::BuildFailed;
  auto compiler = find_c_compiler(environment);
  if (!compiler) return std::unexpected(BuildFailed{std::move(compiler.error())});
  const fs::path sources = assembly / plan.dir;
  if (!is_folder(sources))
    return std::unexpected(install_error::FailedAfterVerify{"does not contain " + plan.dir +
                                                            " — the source layout changed"});
  const fs::path output = assembly / member;
  std::error_code error;
  fs::create_directories(output.parent_path(), error);
  // The error code decides, not the return value, which is also false when the folder already
  // exists.
  if (error)
    return std::unexpected(
        BuildFailed{"cannot create " + output.parent_path().string() + ": " + error.message()});
  progress(bytes, InstallPhase::Building);

  std::vector<std::string> arguments = compiler_flags(*compiler);
  arguments.insert(arguments.end(), {"-O2", "-o", output.string()});
  arguments.insert(arguments.end(), plan.sources.begin(), plan.sources.end());
  // Link arguments follow the sources because linkers resolve libraries from left to right: a
  // library named ahead of the code that uses it can be passed over.
  arguments.insert(arguments.end(), plan.link_args.begin(), plan.link_args.end());
  auto ran = platform::process::run(
      command_in(compiler->path, std::move(arguments), sources, environment), {});
  // This covers a compiler that could not be run. Rejected source code gives a result with a
  // failing status, handled below.
  if (!ran)
    return std::unexpected(
        BuildFailed{"cannot run " + compiler->path.string() + ": " + ran.error().message});
  if (ran->status.succeeded()) return {};
  return std::unexpected(BuildFailed{"the compiler refused it — " +
                                     last_meaningful_line(platform::utf8::lossy(ran->error))
                                         .value_or("the compiler said nothing")});
}

InstallStep make_part(const MakeRecipe& recipe, const fs::path& part, std::string_view description,
                      std::uint64_t bytes, const ProgressReport& progress,
                      const platform::Environment& environment) {
  using install_error::BuildFailed;
  // The compiler is looked up before make because the text for a missing make says that a compiler
  // is there.
  auto compiler = find_c_compiler(environment);
  if (!compiler) return std::unexpected(BuildFailed{std::move(compiler.error())});
  std::optional<fs::path> make = find_on_path("make", environment);
  if (!make) make = find_on_path("gmake", environment);
  if (!make) return std::unexpected(BuildFailed{std::string(kNoMake)});
  const fs::path folder = part / recipe.dir;
  if (!is_folder(folder))
    return std::unexpected(install_error::FailedAfterVerify{std::string(description) +
                                                            ": does not contain " + recipe.dir +
                                                            " — the source layout changed"});

  std::vector<std::string> arguments = recipe.args;
  // Each filled variable stays a single argument, so a value with spaces in it is not split before
  // make sees it.
  for (const std::string& variable : recipe.variables)
    arguments.push_back(fill_make_variable(variable, *compiler));
  progress(bytes, InstallPhase::Building);

  platform::process::RunOptions options;
  if (recipe.feed_newlines) options.input = std::string(kFedNewlines, '\n');
  platform::process::Command command = command_in(*make, std::move(arguments), folder, environment);
  // Pipe goes together with the prepared newlines in options.input; without them a recipe gets no
  // input to read.
  command.input = options.input ? platform::process::Stream::Pipe : platform::process::Stream::Null;
  command.output = platform::process::Stream::Pipe;
  command.error = platform::process::Stream::Pipe;
  auto child = platform::process::spawn(command);
  if (!child)
    return std::unexpected(
        BuildFailed{"cannot run " + make->string() + ": " + child.error().message});
  auto ran = platform::process::run_started(std::move(*child), make->string(), options);
  if (!ran) return std::unexpected(BuildFailed{"cannot wait for make: " + ran.error().message});

  std::vector<std::string> missing;
  for (const std::string& output : recipe.outputs)
    if (!is_plain_file(folder / output)) missing.push_back(output);
  // Both tests are needed: make can exit with success without creating an expected file, and can
  // fail while the files exist.
  if (ran->status.succeeded() && missing.empty()) return {};

  // Error text is appended after normal output, so its last line with text wins, whatever was
  // printed last in time; normal output serves when the error text is blank.
  const std::string line = last_meaningful_line(platform::utf8::lossy(ran->output + ran->error))
                               .value_or("make said nothing");
  if (missing.empty())
    return std::unexpected(BuildFailed{std::string(description) + " would not build — " + line});
  std::string joined;
  for (const std::string& output : missing) joined += (joined.empty() ? "" : ", ") + output;
  return std::unexpected(
      BuildFailed{std::string(description) + " built without producing " + joined + " — " + line});
}

}  // namespace manifest
