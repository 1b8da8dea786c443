#include "tollix/src/manifest/tool_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/src/files.hpp"
#include "platform/src/os_error.hpp"
#include "platform/src/process.hpp"
#include "platform/src/utf8.hpp"
#include "tollix/src/manifest/member_path.hpp"
#include "tollix/src/manifest/tree_writer.hpp"
#include "zqm-core/src/unicode.hpp"

namespace tool_install {

namespace {

using manifest::install_error::FailedAfterVerify;

std::unexpected<manifest::InstallError> failed(std::string text) {
  return std::unexpected(manifest::InstallError{FailedAfterVerify{std::move(text)}});
}

std::string trimmed(std::string_view bytes) {
  return std::string(zqm::unicode::trim(platform::utf8::lossy(bytes)));
}

// The first line of a program's complaint that says anything, trimmed.
std::string complaint(std::string_view error) {
  while (!error.empty()) {
    const std::size_t end = error.find('\n');
    std::string line = trimmed(error.substr(0, end));
    if (!line.empty() || end == std::string_view::npos) return line;
    error.remove_prefix(end + 1);
  }
  return {};
}

// A fixed program run with the arguments, its output captured: the run, or why it did not
// start.
std::expected<platform::process::RunResult, std::string> run_program(
    const std::string& program, std::vector<std::string> arguments) {
  platform::process::Command command;
  command.program = program;
  command.arguments = std::move(arguments);
  command.output = platform::process::Stream::Pipe;
  command.error = platform::process::Stream::Pipe;
  auto child = platform::process::spawn(command);
  if (!child) return std::unexpected(child.error().message);
  auto ran = platform::process::run_started(std::move(*child), program, {});
  if (!ran) return std::unexpected(ran.error().message);
  return std::move(*ran);
}

bool exited_zero(const platform::process::RunResult& ran) {
  return ran.end == platform::process::RunEnd::Finished && ran.status.succeeded();
}

struct ReadDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::string archive_text(archive* a) {
  const char* text = archive_error_string(a);
  return text ? std::string(text) : std::string("the archive library gave no reason");
}

bool under_macosx_folder(std::string_view path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    if (path.substr(start, slash - start) == "__MACOSX") return true;
    start = slash + 1;
  }
  return false;
}

enum class Verdict : std::uint8_t { Write, Skip, Refuse };

// What becomes of one member, decided before anything of it is written: its name, a hard
// link's target and a symbolic link's target must stay inside the destination, and only
// files, folders and links are made.
struct Admitted {
  Verdict verdict = Verdict::Refuse;
  std::string path = {};
  std::string hard_link = {};  // the member it names, for a hard link
};

Admitted admit(archive_entry* entry, LinkSet& links) {
  const char* raw = archive_entry_pathname(entry);
  const std::string name = raw ? raw : "";
  const auto type = archive_entry_filetype(entry);
  auto path = safe_member_path(name);
  if (!path) {
    // "./" and its like name the destination itself.
    const bool names_root = type == AE_IFDIR && !name.empty() && name.front() != '/' &&
                            name.find("..") == std::string::npos;
    return {names_root ? Verdict::Skip : Verdict::Refuse};
  }
  if (under_macosx_folder(*path)) return {Verdict::Skip};
  if (const char* link = archive_entry_hardlink(entry)) {
    auto target = safe_member_path(link);
    if (!target) return {Verdict::Refuse};
    // A hard link to a symbolic link is a second symbolic link, whose target is read from
    // its own place.
    if (const std::string* points = links.target_of(*target);
        points != nullptr && !links.admit(*path, std::string(*points)))
      return {Verdict::Refuse};
    return {Verdict::Write, std::move(*path), std::move(*target)};
  }
  if (type == AE_IFLNK) {
    const char* target = archive_entry_symlink(entry);
    if (!target || !links.admit(*path, target)) return {Verdict::Refuse};
  } else if (type != AE_IFREG && type != AE_IFDIR) {
    return {Verdict::Refuse};
  }
  return {Verdict::Write, std::move(*path)};
}

// How much of its limits an archive has used so far.
struct Budget {
  const UnpackLimits& limits;
  std::uint64_t bytes = 0;  // of the members written before the one being written
  std::uint64_t members = 0;
  // Whether the member being written may reach `length` bytes past `offset`.
  [[nodiscard]] bool fits(la_int64_t offset, std::uint64_t length = 0) const {
    const std::uint64_t room = limits.bytes - bytes;
    return offset >= 0 && static_cast<std::uint64_t>(offset) <= room &&
           length <= room - static_cast<std::uint64_t>(offset);
  }
};

// Why a member's data was not written: the reason, or none when it passed the limits.
using DataFailure = std::optional<std::string>;

// The member's bytes into the file, holes included, and the size it came to; a zip member
// streamed with a trailing descriptor has no size in its header, so the data's own end counts.
// Each block is judged against the limits before it is written.
std::expected<la_int64_t, DataFailure> write_data(archive* in, int fd, la_int64_t size,
                                                  const Budget& budget) {
  const void* block = nullptr;
  std::size_t length = 0;
  la_int64_t offset = 0;
  la_int64_t end = 0;
  while (true) {
    const int read = archive_read_data_block(in, &block, &length, &offset);
    if (read == ARCHIVE_EOF) break;
    if (read < ARCHIVE_WARN) return std::unexpected(archive_text(in));
    if (!budget.fits(offset, length)) return std::unexpected(std::nullopt);
    const la_int64_t block_end = offset + static_cast<la_int64_t>(length);
    const char* bytes = static_cast<const char*>(block);
    std::size_t done = 0;
    while (done < length) {
      const ssize_t n = ::pwrite(fd, bytes + done, length - done,
                                 static_cast<off_t>(offset) + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::unexpected(platform::system_text(errno));
      done += static_cast<std::size_t>(n);
    }
    end = std::max(end, block_end);
  }
  if (size > end) {
    if (!budget.fits(size)) return std::unexpected(std::nullopt);
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
      return std::unexpected(platform::system_text(errno));
    end = size;
  }
  return end;
}

// Writes one admitted member and answers the bytes it came to; the reason when that failed.
std::expected<la_int64_t, DataFailure> write_member(TreeWriter& tree, archive* in,
                                                    archive_entry* entry, const Admitted& member,
                                                    const Budget& budget) {
  // Set-user and set-group bits are dropped; the execute bits stay.
  const auto mode = static_cast<mode_t>(archive_entry_perm(entry) & 0777);
  const auto none =
      [](std::expected<void, std::string> done) -> std::expected<la_int64_t, DataFailure> {
    if (!done) return std::unexpected(std::move(done.error()));
    return 0;
  };
  if (!member.hard_link.empty()) return none(tree.hard_link(member.path, member.hard_link));
  switch (archive_entry_filetype(entry)) {
    case AE_IFDIR:
      return none(tree.folder(member.path, mode));
    case AE_IFLNK:
      return none(tree.symlink(member.path, archive_entry_symlink(entry)));
    default:
      break;
  }
  const la_int64_t size =
      archive_entry_size_is_set(entry) ? std::max<la_int64_t>(archive_entry_size(entry), 0) : 0;
  // A size the header gives is judged before the file is made.
  if (!budget.fits(size)) return std::unexpected(std::nullopt);
  auto fd = tree.file(member.path, mode);
  if (!fd) return std::unexpected(std::move(fd.error()));
  auto written = write_data(in, fd->get(), size, budget);
  if (!written) {
    if (written.error()) return std::unexpected(member.path + ": " + *written.error());
    return written;
  }
  if (::close(fd->release()) != 0) {
    return std::unexpected(member.path + ": " + platform::system_text(errno));
  }
  return written;
}

// The whole download in memory; the installer's archives are a few megabytes.
constexpr std::size_t kLhaReadLimit = std::size_t{512} << 20;

std::expected<void, manifest::InstallError> unpack_lha_file(
    const std::filesystem::path& archive, const std::filesystem::path& destination) {
  auto bytes = platform::files::read_file(archive.string(), kLhaReadLimit);
  if (!bytes) return failed("cannot read the download: " + bytes.error().message);
  auto unpacked = unpack_lha(std::as_bytes(std::span(bytes->data(), bytes->size())), destination);
  if (!unpacked) return failed(fmt_unpack_error(unpacked.error()));
  return {};
}

}  // namespace

UnpackLimits unpack_limits(std::uint64_t archive_bytes) {
  const std::uint64_t scaled = archive_bytes > kUnpackCeiling / kUnpackFactor
                                   ? kUnpackCeiling
                                   : archive_bytes * kUnpackFactor;
  return {.archive_bytes = archive_bytes,
          .bytes = std::clamp(scaled, kUnpackFloor, kUnpackCeiling),
          .members = kMemberLimit};
}

std::string too_large_text(const UnpackLimits& limits) {
  return "unpacks to more than " + std::to_string(limits.bytes) +
         " bytes, too many for an archive of " + std::to_string(limits.archive_bytes) + " bytes";
}

std::string too_many_text(const UnpackLimits& limits) {
  return "holds more than " + std::to_string(limits.members) +
         " members, more than Tollix unpacks from one archive";
}

std::expected<void, manifest::InstallError> untar(const std::filesystem::path& archive,
                                                  const std::filesystem::path& destination) {
  std::error_code unknown;
  const std::uintmax_t size = std::filesystem::file_size(archive, unknown);
  return untar(archive, destination, unpack_limits(unknown ? 0 : size));
}

std::expected<void, manifest::InstallError> untar(const std::filesystem::path& archive,
                                                  const std::filesystem::path& destination,
                                                  const UnpackLimits& limits) {
  auto tree = TreeWriter::open(destination.string());
  if (!tree) return failed("could not be unpacked: " + tree.error());
  std::unique_ptr<struct archive, ReadDeleter> in(archive_read_new());
  if (!in) return failed("could not be unpacked: out of memory");
  archive_read_support_filter_gzip(in.get());
  archive_read_support_format_tar(in.get());
  archive_read_support_format_gnutar(in.get());
  archive_read_support_format_zip(in.get());
  if (archive_read_open_filename(in.get(), archive.c_str(), 64 * 1024) != ARCHIVE_OK) {
    return failed("could not be unpacked: " + archive_text(in.get()));
  }
  LinkSet links;
  Budget budget{limits};
  archive_entry* entry = nullptr;
  while (true) {
    const int next = archive_read_next_header(in.get(), &entry);
    if (next == ARCHIVE_EOF) return {};
    if (next < ARCHIVE_WARN) return failed("could not be unpacked: " + archive_text(in.get()));
    if (++budget.members > limits.members) return failed(too_many_text(limits));
    const Admitted member = admit(entry, links);
    if (member.verdict == Verdict::Refuse) {
      const char* name = archive_entry_pathname(entry);
      return failed("contains a member that would write outside the destination: " +
                    std::string(name ? name : ""));
    }
    if (member.verdict == Verdict::Skip) continue;
    auto written = write_member(*tree, in.get(), entry, member, budget);
    if (!written) {
      if (!written.error()) return failed(too_large_text(limits));
      return failed("could not be unpacked: " + *written.error());
    }
    budget.bytes += static_cast<std::uint64_t>(*written);
  }
}

std::expected<void, manifest::InstallError> unpack_disk_image(
    const DiskImagePrograms& programs, const std::filesystem::path& archive,
    const std::filesystem::path& destination) {
  const std::filesystem::path mount = destination / ".mnt";
  std::error_code error;
  std::filesystem::create_directories(mount, error);
  if (error) return failed("cannot create a mountpoint: " + error.message());

  auto attached = run_program(programs.hdiutil, {"attach", "-nobrowse", "-readonly", "-mountpoint",
                                                 mount.string(), archive.string()});
  if (!attached) return failed("cannot run hdiutil: " + attached.error());
  if (!exited_zero(*attached)) return failed("could not be mounted: " + complaint(attached->error));

  auto copied = run_program(programs.cp, {"-R", mount.string() + "/.", destination.string()});
  (void)run_program(programs.hdiutil, {"detach", mount.string()});
  std::filesystem::remove_all(mount, error);
  if (!copied) return failed("cannot run cp: " + copied.error());
  if (!exited_zero(*copied)) {
    return failed("could not be copied out of the disk image: " + complaint(copied->error));
  }

  // Hidden entries and links at the top are the image's decoration, not the tool.
  std::filesystem::directory_iterator it(destination, error);
  if (error) return {};
  for (const auto& item : it) {
    const std::string name = item.path().filename().string();
    std::error_code ignored;
    const bool link = item.is_symlink(ignored);
    if (!name.starts_with(".") && !link) continue;
    if (link || item.is_regular_file(ignored)) {
      std::filesystem::remove(item.path(), ignored);
    } else {
      std::filesystem::remove_all(item.path(), ignored);
    }
  }
  return {};
}

std::expected<void, manifest::InstallError> unpack(manifest::ArchiveKind kind,
                                                   const std::filesystem::path& archive,
                                                   const std::filesystem::path& destination) {
  switch (kind) {
    case manifest::ArchiveKind::Dmg:
      return unpack_disk_image(DiskImagePrograms{}, archive, destination);
    case manifest::ArchiveKind::Lha:
      return unpack_lha_file(archive, destination);
    case manifest::ArchiveKind::Zip:
    case manifest::ArchiveKind::TarGz:
      break;
  }
  return untar(archive, destination);
}

std::expected<void, std::string> remove_quarantine_with(const std::string& xattr,
                                                        const std::filesystem::path& path) {
  auto ran = run_program(xattr, {"-dr", "com.apple.quarantine", path.string()});
  if (!ran) return std::unexpected("could not run xattr: " + ran.error());
  if (exited_zero(*ran)) return {};
  std::string_view first(ran->error);
  first = first.substr(0, first.find('\n'));
  if (first.ends_with('\r')) first.remove_suffix(1);
  std::string line = trimmed(first);
  if (line.empty()) line = "the download flag is still on " + path.string();
  return std::unexpected(std::move(line));
}

std::expected<void, std::string> remove_quarantine(const std::filesystem::path& path) {
  return remove_quarantine_with("/usr/bin/xattr", path);
}

}  // namespace tool_install
