/*
 * Installs one pinned tool: downloads its archive or archives with curl, proves each by SHA-256,
 * unpacks, builds or assembles them in a staging folder, and moves the finished tree into place in
 * one step. install_tool supplies the default sources and install_tool_from runs an Install
 * object, whose run method holds the order of the steps. Nothing is unpacked before its digest
 * matches, and the install folder is not touched until the tree is complete and marked. Errors
 * travel back as values, and the Install destructor clears the staging folder on success and
 * failure alike.
 */
#include "tollix/src/manifest/install.hpp"

#include "tollix/src/manifest/hosted_verify.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "platform/src/os_error.hpp"
#include "platform/src/process.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/manifest/build_from_source.hpp"
#include "tollix/src/manifest/installed.hpp"
#include "tollix/src/manifest/member_path.hpp"
#include "tollix/src/manifest/sha256.hpp"
#include "tollix/src/manifest/tool_install.hpp"

namespace manifest {
namespace fs = std::filesystem;
using install_error::BuildFailed;
using install_error::DownloadFailed;
using install_error::FailedAfterVerify;
using install_error::VerifyFailed;

namespace {

// The full name is this prefix, the adapter id, a dash and the process id; remove_dead_staging
// reads the id back from the end, so the two must change together.
constexpr std::string_view kStagingPrefix = ".staging-";
// Bytes kept of curl's complaints; the rest is read and dropped.
constexpr std::size_t kCurlErrorLimit = 64 * 1024;
constexpr std::size_t kHashRead = 64 * 1024;

std::string system_message(int errnum) {
  return platform::system_text(errnum);
}

std::optional<std::uint64_t> size_of_file(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

// Looks at the entry itself, so a symbolic link counts as present even when its target is missing.
bool exists_no_follow(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// A symbolic link to a folder does not count, so callers never take the far side of a link for
// part of the tree.
bool is_real_folder(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void remove_quietly(const fs::path& path) {
  (void)platform::files::remove_tree(path.string());
}

std::optional<std::string> sync_folder(const fs::path& folder) {
  if (auto synced = platform::files::sync_folder(folder.string()); !synced)
    return "cannot sync " + folder.string() + ": " + system_message(synced.error());
  return std::nullopt;
}

// Flushes every file written below the folder in one call, so the marker written after it
// never names a tree whose bytes a power cut could lose.
std::optional<std::string> sync_file_system(const fs::path& folder) {
  if (auto synced = platform::files::sync_file_system(folder.string()); !synced)
    return "cannot sync " + folder.string() + ": " + system_message(synced.error());
  return std::nullopt;
}

// One folder name: no separator, not "." or "..", no NUL.
bool is_one_component(std::string_view name) {
  // The length 3 is given because the NUL in the literal would otherwise end the set of separators
  // early.
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// A folder inside a tree given as the tree itself.
bool names_root(std::string_view dir) {
  return dir.empty() || dir == ".";
}

// The first name the pin gives that could reach outside the folders it is meant for: its
// folder names must be single names, and every path inside a tree must stay inside it.
std::optional<std::string> outside_name(const ToolPin& pin) {
  // Vendor and version are checked joined, as one folder name, so a separator in either is caught.
  for (const std::string& name : {pin.adapter_id, pin.vendor + "-" + pin.version})
    if (!is_one_component(name)) return name;
  std::vector<std::string_view> paths = {pin.member};
  if (const auto* build = std::get_if<install_plan::BuildProgram>(&pin.plan)) {
    // The tree itself, written as "" or ".", cannot lead outside, so it is not put to the path
    // check.
    if (!names_root(build->dir)) paths.emplace_back(build->dir);
    paths.insert(paths.end(), build->sources.begin(), build->sources.end());
  }
  if (const auto* assembled = std::get_if<install_plan::Assembled>(&pin.plan)) {
    for (const ArchivePart& part : assembled->parts) {
      for (const FileMapping& mapping : part.files) {
        paths.emplace_back(mapping.from);
        paths.emplace_back(mapping.to);
      }
      if (part.make) {
        if (!names_root(part.make->dir)) paths.emplace_back(part.make->dir);
        paths.insert(paths.end(), part.make->outputs.begin(), part.make->outputs.end());
      }
    }
  }
  for (const std::string_view path : paths)
    if (!tool_install::safe_member_path(path)) return std::string(path);
  return std::nullopt;
}

bool has_control_character(std::string_view text) {
  // The cast matters where char is signed: a byte of 0x80 or above would be negative and pass for
  // a control character. The space, 0x20, is included in the refusal.
  for (const char c : text)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return true;
  return false;
}

// Reads what is there of a non-blocking pipe, keeping up to the limit.
void drain(int fd, std::string& kept) {
  // Reading goes on after the limit is reached, since a full pipe would block curl. With 65,000
  // bytes kept, room is 536, so a read of 4,096 adds 536 and drops the rest.
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    // Ends on an empty pipe, on its end and on an error alike; the caller's next turn picks up
    // whatever comes later.
    if (got <= 0) return;
    const std::size_t room = kCurlErrorLimit - std::min(kCurlErrorLimit, kept.size());
    kept.append(buffer.data(), std::min(room, static_cast<std::size_t>(got)));
  }
}

// Every step of an install, in order, until the tree is in place.
class Install {
 public:
  // The pin, the progress report and the sources are held by reference and must outlive the
  // object. Staging lies inside the tools folder so that the final rename and the hard links stay
  // on one file system. The process id in its name tells a later run whether the owner is still
  // alive.
  Install(const ToolPin& pin, const fs::path& tools, const ProgressReport& progress,
          const InstallSources& sources)
      : pin_(pin),
        tools_(tools),
        progress_(progress),
        sources_(sources),
        staging_(tools /
                 (std::string(kStagingPrefix) + pin.adapter_id + "-" + std::to_string(::getpid()))),
        assembled_(staging_ / "assembled") {}

  // A copy would remove the shared staging folder when destroyed, under the other object's feet.
  Install(const Install&) = delete;
  Install& operator=(const Install&) = delete;
  // Only a folder this object made is removed; a run that ends early, for instance because the
  // tool is already installed, leaves staging alone.
  ~Install() {
    if (created_) remove_quietly(staging_);
  }

  // Runs the steps in an order that fails cheaply: the pin's names are checked before any of them
  // becomes a path, an installed tool returns before a compiler is looked for, and a missing
  // compiler is reported before anything is downloaded.
  InstallResult run() {
    if (auto outside = outside_name(pin_))
      return std::unexpected(
          DownloadFailed{"the pin names a path outside its folder: " + *outside});
    // Whatever this install comes to, what killed installs left behind goes first.
    remove_dead_staging(tools_);
    if (auto done = already_installed()) return *done;
    if (needs_compiler()) {
      auto compiler = find_c_compiler(sources_.environment);
      if (!compiler) return std::unexpected(BuildFailed{std::move(compiler.error())});
    }
    if (auto failed = make_staging()) return std::unexpected(std::move(*failed));
    step("staged");

    // The plan's type picks the fetch overload; each leaves the complete tree in assembled_ or
    // returns its error.
    InstallStep fetched = std::visit([this](const auto& plan) { return fetch(plan); }, pin_.plan);
    if (!fetched) return std::unexpected(std::move(fetched.error()));

    if (!exists_no_follow(assembled_ / pin_.member))
      return after_verify("does not contain " + pin_.member + " — the vendor's layout changed");
    if (auto failed = place()) return std::unexpected(std::move(*failed));
    return installed_program_path(pin_, tools_);
  }

 private:
  // Needs both the pin's digest in the marker and the program on disk. A tool whose program was
  // deleted is thus installed again although its marker remains.
  std::optional<fs::path> already_installed_path() const {
    if (!marker_names(install_folder(pin_, tools_), pin_.sha256)) return std::nullopt;
    fs::path program = installed_program_path(pin_, tools_);
    if (!exists_no_follow(program)) return std::nullopt;
    return program;
  }
  std::optional<InstallResult> already_installed() const {
    if (auto found = already_installed_path()) return InstallResult(std::move(*found));
    return std::nullopt;
  }

  bool needs_compiler() const {
    if (std::holds_alternative<install_plan::BuildProgram>(pin_.plan)) return true;
    if (const auto* assembled = std::get_if<install_plan::Assembled>(&pin_.plan))
      for (const ArchivePart& part : assembled->parts)
        if (part.make) return true;
    return false;
  }

  // Returns the bare unexpected, which converts to InstallResult as well as to InstallStep, so run
  // and the fetch steps can share it.
  static std::unexpected<InstallError> after_verify(std::string text) {
    return std::unexpected<InstallError>(FailedAfterVerify{std::move(text)});
  }

  void step(std::string_view name) const {
    if (sources_.at_step) sources_.at_step(name);
  }

  std::optional<InstallError> make_staging() {
    // remove_dead_staging spares folders with this process's id, so one left by an earlier process
    // that had the same id is cleared here.
    remove_quietly(staging_);
    for (const fs::path& folder : {staging_, assembled_}) {
      std::error_code error;
      fs::create_directories(folder, error);
      if (error) return DownloadFailed{"cannot create " + folder.string() + ": " + error.message()};
      // Set inside the loop, so that if the second folder cannot be made the destructor still
      // removes the first.
      created_ = true;
    }
    return std::nullopt;
  }

  // Downloads one archive into the file, falling back to the maker's mirror, and proves it.
  InstallStep download(std::string_view url, std::string_view sha256, bool mirrored,
                       bool pinned_release, std::uint64_t base, std::uint64_t bytes,
                       const fs::path& file) {
    // base counts the bytes of parts already done, so progress runs on across a tool made of
    // several archives. Any failure of this attempt, not just an unreachable host, leads to the
    // mirror when there is one.
    auto first = curl_download(url, file, base, bytes, progress_, sources_);
    if (!first) {
      const auto mirror =
          mirror_url(url, sha256, mirrored, sources_.mirror_base, sources_.mirror_list);
      if (!mirror) return std::unexpected(DownloadFailed{std::move(first.error())});
      // The first attempt may have left part of a file, and curl_download reads the file's size
      // for its progress and its limit, so the second attempt has to start from an empty one.
      const platform::UniqueFd emptied(
          ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
      if (!emptied.valid())
        return std::unexpected(
            DownloadFailed{"cannot truncate " + file.string() + ": " + system_message(errno)});
      auto second = curl_download(*mirror, file, base, bytes, progress_, sources_);
      if (!second)
        return std::unexpected(
            DownloadFailed{std::string(url_host(url)) + " could not be reached (" + first.error() +
                           "), and neither could the Vessmer Labs mirror at " +
                           std::string(url_host(*mirror)) + ": " + second.error()});
    }
    step("downloaded");
    progress_(base + bytes, InstallPhase::Verifying);
    // The same digest is required whichever server sent the bytes, so the mirror cannot supply
    // different content.
    auto verified = verify_sha256(file, sha256, pinned_release);
    if (!verified) return verified;
    // Recorded only after the match, for write_marker to use once the tree is complete.
    digests_.emplace_back(sha256);
    step("verified");
    progress_(base + bytes, InstallPhase::Unpacking);
    return {};
  }

  InstallStep unpack(ArchiveKind kind, const fs::path& archive, const fs::path& destination) {
    if (!sources_.unpack) return after_verify("no unpacker was given");
    auto unpacked = sources_.unpack(kind, archive, destination);
    if (unpacked) step("unpacked");
    return unpacked;
  }

  InstallStep fetch(const install_plan::Archive&) { return fetch_whole(nullptr); }
  InstallStep fetch(const install_plan::BuildProgram& plan) { return fetch_whole(&plan); }

  // A null build means the unpacked tree is already the finished install. Otherwise the program is
  // compiled inside the unpacked tree, which becomes the install with its sources.
  InstallStep fetch_whole(const install_plan::BuildProgram* build) {
    const fs::path file = staging_ / "download";
    auto got =
        download(pin_.url, pin_.sha256, pin_.mirrored, pin_.pinned_release, 0, pin_.bytes, file);
    if (!got) return got;
    auto unpacked = unpack(pin_.archive, file, assembled_);
    if (!unpacked || build == nullptr) return unpacked;
    auto built =
        build_program(*build, assembled_, pin_.member, pin_.bytes, progress_, sources_.environment);
    if (built) step("built");
    return built;
  }

  InstallStep fetch(const install_plan::Assembled& plan) {
    // already_installed_path looks for the pin's own digest, but the downloads below record only
    // those of the parts. Without this line the tool would never count as installed. A pin with
    // two parts ends with three digests.
    digests_.emplace_back(pin_.sha256);
    std::uint64_t base = 0;
    // Each part gets its own download file and folder, numbered by position. With parts of 30 and
    // 20 bytes, the second reports progress from 30 up to 50.
    for (std::size_t n = 0; n < plan.parts.size(); ++n) {
      const ArchivePart& part = plan.parts[n];
      const fs::path file = staging_ / ("download-" + std::to_string(n));
      auto got = download(part.url, part.sha256, part.mirrored, part.pinned_release, base,
                          part.bytes, file);
      if (!got) return got;
      const fs::path folder = staging_ / ("part-" + std::to_string(n));
      std::error_code error;
      fs::create_directories(folder, error);
      if (error) return after_verify("cannot create " + folder.string() + ": " + error.message());
      auto unpacked = unpack(part.archive, file, folder);
      if (!unpacked) return unpacked;
      if (part.make) {
        auto built = make_part(*part.make, folder, part.description, base + part.bytes, progress_,
                               sources_.environment);
        if (!built) return built;
        step("built");
      }
      // Only the mapped files reach the new tree; the rest of the part goes with the staging
      // folder. Parts are taken in order, so a later one replaces a file that an earlier one put
      // at the same place.
      for (const FileMapping& mapping : part.files) {
        const fs::path from = folder / mapping.from;
        if (!exists_no_follow(from))
          return after_verify(part.description + ": does not contain " + mapping.from +
                              " — the vendor's layout changed");
        const fs::path to = assembled_ / mapping.to;
        fs::create_directories(to.parent_path(), error);
        if (error)
          return after_verify("cannot create " + to.parent_path().string() + ": " +
                              error.message());
        auto copied = copy_into(from, to);
        if (!copied) return copied;
      }
      step("assembled");
      base += part.bytes;
    }
    return {};
  }

  // Brings into the new tree, as hard links, the entries of the old install folder that the
  // new tree lacks, so the old tree's files stay where they were once the two are exchanged.
  std::optional<std::string> keep_old_entries(const fs::path& old_folder) {
    std::error_code error;
    fs::directory_iterator entries(old_folder, error);
    if (error) return "cannot read " + old_folder.string() + ": " + error.message();
    for (const fs::directory_entry& entry : entries) {
      const fs::path target = assembled_ / entry.path().filename();
      // Only names at the top level are compared. If both trees have a "bin", the new one stands
      // whole and nothing from the old "bin" is merged into it.
      if (exists_no_follow(target)) continue;
      if (auto failed = link_tree(entry.path(), target)) return failed;
    }
    return std::nullopt;
  }

  // Folders cannot be hard-linked, so they are created anew and their contents linked one by one,
  // down to the last level. The first failure stops the walk and is returned as text.
  static std::optional<std::string> link_tree(const fs::path& from, const fs::path& to) {
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0)
      return "cannot read " + from.string() + ": " + system_message(errno);
    if (S_ISDIR(info.st_mode)) {
      if (::mkdir(to.c_str(), info.st_mode & 07777) != 0)
        return "cannot create " + to.string() + ": " + system_message(errno);
      std::error_code error;
      fs::directory_iterator entries(from, error);
      if (error) return "cannot read " + from.string() + ": " + error.message();
      for (const fs::directory_entry& entry : entries)
        if (auto failed = link_tree(entry.path(), to / entry.path().filename())) return failed;
      return std::nullopt;
    }
    // The link is made again with the same target text, not followed. It sits at the same depth as
    // before, so a relative target still resolves once the trees are exchanged.
    if (S_ISLNK(info.st_mode)) {
      std::error_code error;
      const fs::path target = fs::read_symlink(from, error);
      if (!error) fs::create_symlink(target, to, error);
      if (error) return "cannot keep " + from.string() + ": " + error.message();
      return std::nullopt;
    }
    if (::link(from.c_str(), to.c_str()) != 0)
      return "cannot keep " + from.string() + ": " + system_message(errno);
    return std::nullopt;
  }

  std::optional<std::string> write_marker() {
    if (auto failed = sync_file_system(assembled_)) return failed;
    // Comes after the sync, and adds one digest per verified archive, besides the pin's own for an
    // assembled tool.
    for (const std::string& digest : digests_)
      if (auto failed = add_to_marker(assembled_, digest)) return failed;
    return std::nullopt;
  }

  // Puts the finished tree in place with one rename, or exchanges the merged tree with the
  // existing folder in one step; either way a reader sees the old tree or the new one.
  std::optional<InstallError> place() {
    const fs::path target = install_folder(pin_, tools_);
    // A symbolic link or a plain file at the target is not a folder to merge with, so it takes the
    // path of a first install.
    const bool replacing = is_real_folder(target);
    // Only this installer writes the marker: one that came in an archive would let other
    // pins pass as installed.
    remove_quietly(assembled_ / kInstallMarker);
    // Merging has to follow the marker's removal: keep_old_entries skips names the new tree
    // already has, so a marker from an archive would otherwise keep out the old folder's.
    if (replacing) {
      if (auto failed = keep_old_entries(target)) return FailedAfterVerify{std::move(*failed)};
      step("merged");
    }
    if (auto failed = write_marker()) return FailedAfterVerify{std::move(*failed)};
    step("marked");
    // An exchange needs both paths to exist, so a first install uses a plain rename instead.
    if (!replacing) {
      std::error_code error;
      fs::create_directories(tools_, error);
      if (error)
        return FailedAfterVerify{"cannot create " + tools_.string() + ": " + error.message()};
      auto moved = platform::files::rename_no_replace(assembled_.string(), target.string());
      if (!moved) return FailedAfterVerify{"cannot move it into place: " + moved.error().message};
    } else if (::renameat2(AT_FDCWD, assembled_.c_str(), AT_FDCWD, target.c_str(),
                           RENAME_EXCHANGE) != 0) {
      return FailedAfterVerify{"cannot move it into place: " + system_message(errno)};
    }
    step("placed");
    // The rename is a change to the folder that holds the names, so that folder is synced for the
    // move to survive a power cut. A failure here is reported although the tree is already in
    // place.
    if (auto failed = sync_folder(tools_)) return FailedAfterVerify{std::move(*failed)};
    // After the exchange "assembled" holds the old tree; the staging folder's removal takes it.
    return std::nullopt;
  }

  const ToolPin& pin_;
  const fs::path tools_;
  const ProgressReport& progress_;
  const InstallSources& sources_;
  // Declared before assembled_, whose initial value is built from it; members are initialised in
  // the order of declaration.
  const fs::path staging_;
  const fs::path assembled_;
  std::vector<std::string> digests_;
  bool created_ = false;
};

}  // namespace

InstallSources default_install_sources() {
  InstallSources sources;
  // The maker's download server keeps a copy of every mirrored archive.
  sources.mirror_base = "https://" + std::string(hosted::download_host());
  sources.mirror_list = mirror_archives();
  sources.unpack = [](ArchiveKind kind, const fs::path& archive, const fs::path& destination) {
    return tool_install::unpack(kind, archive, destination);
  };
  return sources;
}

InstallResult install_tool(const ToolPin& pin, const fs::path& tools_folder,
                           const ProgressReport& progress) {
  return install_tool_from(pin, tools_folder, progress, default_install_sources());
}

// The staging folder is gone by the time the caller has the result, since the object is destroyed
// on return.
InstallResult install_tool_from(const ToolPin& pin, const fs::path& tools_folder,
                                const ProgressReport& progress, const InstallSources& sources) {
  Install install(pin, tools_folder, progress, sources);
  return install.run();
}

// The comparison divides instead of multiplying, so a huge pinned size cannot wrap round to a
// small limit. With a factor of 2, a slack of 10 and a ceiling of 100, a size of 44 gives 98, and
// 45 or more gives 100.
std::uint64_t download_limit(std::uint64_t pinned_bytes) {
  if (pinned_bytes >= (kDownloadCeiling - kDownloadSlack) / kDownloadFactor)
    return kDownloadCeiling;
  return pinned_bytes * kDownloadFactor + kDownloadSlack;
}

// Runs curl as a child process and polls it until it ends, reporting the file's growth as
// progress. Success means only that the transfer finished; the caller must still check the digest.
// On failure the file may be left partly written.
std::expected<void, std::string> curl_download(std::string_view url, const fs::path& file,
                                               std::uint64_t base, std::uint64_t pinned_bytes,
                                               const ProgressReport& progress,
                                               const InstallSources& sources) {
  if (has_control_character(url))
    return std::unexpected("the address holds a space or a control character");
  const auto curl = platform::process::resolve_program("curl", sources.environment);
  if (!curl) return std::unexpected("cannot run curl: " + curl.error().message);
  const std::uint64_t limit = download_limit(pinned_bytes);
  platform::process::Command command;
  command.program = *curl;
  // --fail turns an HTTP error into a failed exit, so an error page is not taken for the archive.
  // Redirects are followed, and --proto-redir holds them to the same two schemes as the first
  // address.
  command.arguments = {"-sSL",
                       "--fail",
                       "--proto",
                       "=https,http",
                       "--proto-redir",
                       "=https,http",
                       "--max-filesize",
                       std::to_string(limit),
                       "--connect-timeout",
                       std::to_string(sources.connect_timeout_seconds),
                       "--max-time",
                       std::to_string(sources.max_time_seconds),
                       "-o",
                       file.string(),
                       "--url",
                       std::string(url)};
  command.environment = sources.environment;
  command.error = platform::process::Stream::Pipe;
  // curl's own limit judges only a body sent with its length; this one holds for any body, the
  // write past it failing. One byte past the limit, so that a file of the limit is told from one
  // cut off there.
  command.file_size_limit = limit + 1;
  auto child = platform::process::spawn(command);
  if (!child) return std::unexpected("cannot run curl: " + child.error().message);
  const platform::UniqueFd errors = child->take_error();
  ::fcntl(errors.get(), F_SETFL, ::fcntl(errors.get(), F_GETFL) | O_NONBLOCK);
  std::string complaint;

  progress(base, InstallPhase::Downloading);
  for (;;) {
    // The pipe is emptied on every turn before asking whether curl has ended; a curl blocked on a
    // full pipe would never end.
    drain(errors.get(), complaint);
    auto status = child->try_wait();
    if (!status) return std::unexpected("cannot wait for curl: " + status.error().message);
    // Measured after try_wait, so once curl is known to have ended this is the final size.
    const std::optional<std::uint64_t> size = size_of_file(file);
    if (*status) {
      // Judged before the exit status, so an oversized body gets this message and not curl's
      // complaint about a failed write. With a limit of 100 the file can grow to 101: a size of
      // 100 passes and 101 is refused.
      if (size && *size > limit)
        return std::unexpected("the server sent more than " + std::to_string(limit) +
                               " bytes for a download pinned at " + std::to_string(pinned_bytes) +
                               " bytes");
      if ((*status)->succeeded()) {
        if (size) progress(base + *size, InstallPhase::Downloading);
        return {};
      }
      // Picks up what curl wrote between the drain at the top of the turn and its exit, which is
      // often the message that explains the failure.
      drain(errors.get(), complaint);
      std::string text(trim_space(platform::utf8::lossy(complaint)));
      if (text.empty()) text = "curl ended with " + (*status)->describe();
      return std::unexpected(std::move(text));
    }
    // Before curl has created the file there is no size, and the turn reports nothing.
    if (size) progress(base + *size, InstallPhase::Downloading);
    std::this_thread::sleep_for(sources.poll_interval);
  }
}

// Writes the high half of each byte first, so 0xaf becomes "af". The digits are lowercase because
// verify_sha256 compares the text exactly.
std::string hex_digest(std::span<const unsigned char> bytes) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xf];
  }
  return text;
}

InstallStep verify_sha256(const fs::path& file, std::string_view expected, bool pinned_release) {
  const platform::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  // Reads errno when called, so it has to be called straight after the open or read that failed.
  auto unreadable = [&file] {
    return std::unexpected(
        VerifyFailed{"cannot read " + file.string() + ": " + system_message(errno)});
  };
  if (!fd.valid()) return unreadable();
  Sha256 hash;
  std::vector<unsigned char> buffer(kHashRead);
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
    if (got < 0) {
      // A signal that interrupts the read is not a fault of the file, so the same read is tried
      // again.
      if (errno == EINTR) continue;
      return unreadable();
    }
    if (got == 0) break;
    hash.update(std::span(buffer.data(), static_cast<std::size_t>(got)));
  }
  std::string actual = hex_digest(hash.finish());
  if (actual == expected) return {};
  return std::unexpected(
      install_error::DigestMismatch{std::string(expected), std::move(actual), pinned_release});
}

InstallStep copy_into(const fs::path& source, const fs::path& destination) {
  std::error_code error;
  auto failed = [&error] {
    return std::unexpected(FailedAfterVerify{"could not be assembled: " + error.message()});
  };
  // A folder is merged into a folder already at the destination, replacing files of the same name.
  // Anything else there, a symbolic link included, is removed first, so the copy cannot write
  // through a link to another place.
  if (is_real_folder(source)) {
    if (exists_no_follow(destination) && !is_real_folder(destination)) {
      fs::remove(destination, error);
      if (error) return failed();
    }
    fs::create_directories(destination, error);
    if (!error)
      fs::copy(source, destination,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing |
                   fs::copy_options::copy_symlinks,
               error);
    if (error) return failed();
    return {};
  }
  // Copying a file onto an existing folder would put it inside that folder under its own name, so
  // the folder has to go first.
  if (is_real_folder(destination)) {
    auto removed = platform::files::remove_tree(destination.string());
    if (!removed)
      return std::unexpected(
          FailedAfterVerify{"could not be assembled: " + removed.error().message});
  }
  fs::copy(source, destination,
           fs::copy_options::overwrite_existing | fs::copy_options::copy_symlinks, error);
  if (error) return failed();
  return {};
}

void remove_dead_staging(const fs::path& tools_folder) {
  std::error_code error;
  fs::directory_iterator entries(tools_folder, error);
  // A tools folder that does not exist yet or cannot be read has nothing to clear, and the install
  // goes on.
  if (error) return;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kStagingPrefix)) continue;
    // The prefix ends in a dash, so one is always found. In ".staging-my-tool-4312" the last dash
    // is the one before 4312, whatever dashes the adapter id holds.
    const std::size_t dash = name.rfind('-');
    int pid = 0;
    const char* digits = name.data() + dash + 1;
    const auto [end, parsed] = std::from_chars(digits, name.data() + name.size(), pid);
    // The whole tail must be a positive number, because kill gives zero and negative ids the
    // meaning of process groups. Signal 0 below sends nothing and only tests for the process; an
    // error other than ESRCH, such as a lack of permission, leaves the folder in place.
    if (parsed != std::errc() || end != name.data() + name.size() || pid <= 0) continue;
    // A process that no longer runs is the only owner whose folder may go.
    if (pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH) remove_quietly(entry.path());
  }
}

}  // namespace manifest
