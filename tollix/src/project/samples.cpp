/*
 * Lays a shipped sample out on disk as an ordinary project folder, or finds the copy made earlier.
 * copy_to_projects turns an id and the settings into a sample and a folder, copy_sample chooses
 * between an existing copy and a new one, and write_sample_manifest makes the new one. On the way
 * to disk the project file goes through manifest_text, which drops targets this build does not
 * offer. Errors come back as finished messages, and the work stops at the first one.
 */
#include "tollix/src/project/samples.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "platform/src/os_error.hpp"
#include "tollix/src/project/folders.hpp"
#include "tollix/src/project/path_rules.hpp"
#include "zqm-core/src/json/reader.hpp"
#include "zqm-core/src/json/writer.hpp"
#include "zqm-core/src/os.hpp"

namespace samples {
namespace {

namespace fs = std::filesystem;

// The folder without a number counts as the first copy, so the numbers tried run from 2 to 99.
constexpr unsigned kMostCopies = 99;

constexpr std::string_view kOffered[] = {"vice-x64sc",       "c64-ultimate", "xemu-xmega65",
                                         "mega65-etherload", "amiberry",     "fs-uae",
                                         "winuae",           "apollo"};

std::string cannot_create(const fs::path& folder, int error) {
  return cannot_create_message(folder, std::error_code(error, std::generic_category()));
}

// Looks at the link itself and not at what it points to, so a dangling symlink counts as something
// there and its name is not taken for a new folder.
bool nothing_at(const fs::path& path) {
  std::error_code error;
  return !fs::exists(fs::symlink_status(path, error));
}

bool holds_project_file(const fs::path& folder) {
  return !nothing_at(folder / project::kProjectFile);
}

// The project file as a copy gets it: the shipped text, unless a target names a run target
// this build lacks, in which case the filtered file written out again.
std::expected<std::string, std::string> manifest_text(std::string_view shipped) {
  auto parsed = zqm::json::parse(shipped);
  if (!parsed)
    return std::unexpected("a shipped sample manifest is not JSON: " + parsed.error().text());
  zqm::json::Value whole = zqm::json::sorted(zqm::json::Reader::general(parsed->root));
  zqm::json::Object* members = whole.object();
  // The shipped text goes back untouched when the root is no object, when targets is missing or no
  // array, or when the filter removed nothing. Only a copy that lost a target gets the writer's
  // layout.
  if (members == nullptr) return std::string(shipped);
  zqm::json::Value* targets = zqm::json::find(*members, "targets");
  auto* list = targets ? std::get_if<zqm::json::Array>(&targets->data) : nullptr;
  if (list == nullptr || !project::keep_sample_targets(*list, kOffered))
    return std::string(shipped);
  // The list points into this tree, so the removal above already shows here.
  return zqm::json::write_pretty(whole) + "\n";
}

// Creates the file, which must not exist yet, with the text.
std::expected<void, std::string> create_file(const fs::path& path, std::string_view text) {
  const auto failed = [&](int error) {
    return std::unexpected("cannot write " + os::path_text(path) + ": " +
                           platform::system_text(error));
  };
  // O_EXCL makes the open fail on a name that exists, even a symlink, so nothing is overwritten.
  platform::UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd) return failed(errno);
  if (auto written = platform::files::write_all(fd.get(), text); !written)
    return failed(written.error());
  // A write error can surface as late as close, so its result counts. Releasing first leaves this
  // as the one close of the descriptor.
  if (::close(fd.release()) != 0) return failed(errno);
  return {};
}

}  // namespace

const Sample* by_id(std::string_view id) {
  const auto table = shipped();
  const auto found = std::ranges::find(table, id, &Sample::id);
  return found == table.end() ? nullptr : &*found;
}

std::span<const std::string_view> offered_run_targets() {
  return kOffered;
}

std::expected<fs::path, std::string> write_sample_manifest(const Sample& sample,
                                                           const fs::path& parent) {
  std::error_code error;
  fs::create_directories(parent, error);
  if (error) return std::unexpected(cannot_create_message(parent, error));

  const std::string id(sample.id);
  std::optional<fs::path> folder;
  if (nothing_at(parent / id)) folder = parent / id;
  for (unsigned n = 2; !folder && n <= kMostCopies; ++n) folder = numbered_candidate(parent, id, n);
  if (!folder) {
    return std::unexpected(os::path_text(parent) + " already has " + std::to_string(kMostCopies) +
                           " copies of " + id);
  }
  // A folder that appeared since the test is not taken over: mkdir fails on it.
  if (::mkdir(folder->c_str(), 0777) != 0) return std::unexpected(cannot_create(*folder, errno));

  for (const SampleFile& file : sample.files) {
    const fs::path path = *folder / file.name;
    // A file name may carry subfolders; for a plain name this is the sample's own folder, which
    // exists, and that is no error.
    fs::create_directories(path.parent_path(), error);
    if (error) return std::unexpected(cannot_create_message(path.parent_path(), error));
    std::string text(file.text);
    if (file.name == project::kProjectFile) {
      auto content = manifest_text(file.text);
      if (!content) return std::unexpected(std::move(content.error()));
      text = std::move(*content);
    }
    if (auto created = create_file(path, text); !created)
      return std::unexpected(std::move(created.error()));
  }
  return *folder;
}

std::expected<SampleCopy, std::string> copy_sample(const Sample& sample,
                                                   const fs::path& projects_folder,
                                                   const std::optional<fs::path>& remembered) {
  // A remembered copy is judged by place and project file alone, without loading it, so one whose
  // project was renamed is still found. After the projects folder moves from /a to /b, a copy
  // remembered under /a is passed over.
  if (remembered && paths::starts_with(*remembered, projects_folder) &&
      holds_project_file(*remembered)) {
    return SampleCopy{*remembered, true};
  }
  const fs::path candidate = projects_folder / std::string(sample.id);
  if (holds_project_file(candidate)) {
    // Another project may sit in a folder of this name. It is left alone, and the fresh copy
    // becomes, for instance, c64-asm-hello-2.
    if (auto loaded = project::load_folder(candidate); loaded && loaded->manifest.name == sample.id)
      return SampleCopy{candidate, true};
  }
  auto written = write_sample_manifest(sample, projects_folder);
  if (!written) return std::unexpected(std::move(written.error()));
  return SampleCopy{std::move(*written), false};
}

std::expected<SampleCopy, std::string> copy_to_projects(
    std::string_view id, const std::optional<std::string>& configured,
    const std::optional<fs::path>& remembered) {
  const Sample* sample = by_id(id);
  if (sample == nullptr)
    return std::unexpected("no sample called " + std::string(id) + " ships with this build");
  return copy_sample(*sample, folders::projects_dir(configured), remembered);
}

}  // namespace samples

namespace project {

bool keep_sample_targets(zqm::json::Array& targets, std::span<const std::string_view> allowed) {
  // True from the test means remove. Entries it cannot judge stay: those that are no object and
  // those without a textual run_target. With only vice-x64sc allowed, a target naming winuae goes.
  const auto removed = std::erase_if(targets, [&](const zqm::json::Value& target) {
    const zqm::json::Object* members = target.object();
    if (members == nullptr) return false;
    const zqm::json::Value* run_target = zqm::json::find(*members, "run_target");
    if (run_target == nullptr || run_target->string() == nullptr) return false;
    return std::ranges::find(allowed, *run_target->string()) == allowed.end();
  });
  return removed > 0;
}

}  // namespace project
