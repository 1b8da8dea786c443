#include "tollix/src/manifest/hosted.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "platform/src/fd.hpp"
#include "platform/src/files.hpp"
#include "platform/src/os_error.hpp"
#include "platform/src/process.hpp"
#include "tollix/src/manifest/pin_tables.hpp"

namespace manifest::hosted {
namespace {

// The archive kind an entry names: the row's own when it names none.
std::expected<ArchiveKind, std::string> archive_of(const Entry& entry, const ToolPin& row) {
  if (!entry.archive) return row.archive;
  if (*entry.archive == "zip") return ArchiveKind::Zip;
  if (*entry.archive == "tar.gz") return ArchiveKind::TarGz;
  if (*entry.archive == "lha") return ArchiveKind::Lha;
  return std::unexpected(*entry.archive);
}

struct Download {
  std::string document;
  std::string signature;
};

// The first line of curl's error output, trimmed; "curl failed" when it printed nothing.
std::string curl_failure(std::string_view error) {
  const std::string_view first = error.substr(0, error.find('\n'));
  const auto begin = first.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return "curl failed";
  const auto end = first.find_last_not_of(" \t\r");
  return std::string(first.substr(begin, end - begin + 1));
}

constexpr std::string_view kFetchPrefix = ".fetch-";

// ".fetch-" and a process id, then ".json" or ".json.sig": a download file of a fetch.
bool is_fetch_file(std::string_view name) {
  return platform::files::is_numbered_name(name, kFetchPrefix, 1, ".json") ||
         platform::files::is_numbered_name(name, kFetchPrefix, 1, ".json.sig");
}

// The files curl downloads into, made and locked by this process before curl runs and held
// until they are removed, so that a sweep tells a running fetch's files from a killed one's.
struct FetchFile {
  std::filesystem::path path;
  platform::UniqueFd held;
  FetchFile(std::filesystem::path at, platform::UniqueFd fd)
      : path(std::move(at)), held(std::move(fd)) {}
  FetchFile(const FetchFile&) = delete;
  FetchFile& operator=(const FetchFile&) = delete;
  ~FetchFile() { remove(); }
  void remove() {
    std::error_code ignored;
    if (held) std::filesystem::remove(path, ignored);
    held = {};
  }
};

std::expected<void, std::string> hold(FetchFile& file) {
  auto made = platform::files::create_held_temp(file.path.string(), 0600);
  if (!made)
    return std::unexpected("cannot create " + file.path.string() + ": " +
                           platform::system_text(made.error()));
  file.held = std::move(*made);
  return {};
}

// The name of the first file that curl filled past the limit, if one did.
std::optional<std::string_view> overfull(const FetchFile& document, const FetchFile& signature) {
  const auto over = [](const FetchFile& file) {
    struct stat info {};
    return ::fstat(file.held.get(), &info) == 0 &&
           static_cast<std::uint64_t>(info.st_size) > kDocumentLimit;
  };
  if (over(document)) return kManifestFile;
  if (over(signature)) return kSignatureFile;
  return std::nullopt;
}

// Both files in one run of curl, into download files of this process in the data folder, which
// are read and then removed whatever happened. curl's limits bound the run: 3 s to connect,
// 5 s in all, 1 MiB a file; a body sent without a length is bounded by the file-size limit
// curl runs under, which makes its next write fail, since curl's own limit cannot judge it.
// No redirect is followed: the manifest comes from the configured host or not at all. The run
// is started, and finished later, so that the caller can do other work while curl waits on
// the network.
class PendingDownload {
 public:
  PendingDownload(const FetchSettings& settings, const std::filesystem::path& folder)
      : document_file_{folder / (std::string(kFetchPrefix) + std::to_string(::getpid()) + ".json"),
                       {}},
        signature_file_{document_file_.path.string() + ".sig", {}},
        // Past curl's own limit only a curl that stopped answering is still running.
        deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(15)) {
    for (FetchFile* file : {&document_file_, &signature_file_})
      if (auto held = hold(*file); !held) {
        start_failure_ = std::move(held.error());
        return;
      }
    const std::string address = settings.base + std::string(kManifestPath);
    platform::process::Command command;
    command.program = "curl";
    command.arguments = {"-sSL",
                         "--max-redirs",
                         "0",
                         "--fail",
                         "--fail-early",
                         "--connect-timeout",
                         "3",
                         "--max-time",
                         "5",
                         "--max-filesize",
                         std::to_string(kDocumentLimit),
                         "-o",
                         document_file_.path.string(),
                         address,
                         "-o",
                         signature_file_.path.string(),
                         address + ".sig"};
    // One byte past the limit, so that a file at the limit is told from one cut off there.
    command.file_size_limit = kDocumentLimit + 1;
    // Its error output goes to a file in memory, which never fills while nobody reads it.
    command.error = platform::process::Stream::Memory;
    auto started = platform::process::spawn(command);
    if (started)
      curl_.emplace(std::move(*started));
    else
      start_failure_ = "cannot run curl: " + started.error().message;
  }
  PendingDownload(const PendingDownload&) = delete;
  PendingDownload& operator=(const PendingDownload&) = delete;

  std::expected<Download, std::string> finish() {
    std::expected<Download, std::string> got = std::unexpected(std::string());
    if (!curl_) {
      got = std::unexpected(start_failure_);
    } else {
      auto ended = curl_->wait_until(deadline_);
      if (ended && !*ended) curl_->kill_group();  // stopped answering: the kill is its end
      const std::string error = error_output();
      if (!ended) {
        got = std::unexpected("cannot run curl: " + ended.error().message);
      } else if (auto name = overfull(document_file_, signature_file_)) {
        got = std::unexpected("the server sent more than " + std::to_string(kDocumentLimit) +
                              " bytes for " + std::string(*name));
      } else if (!*ended || (*ended)->exit_code != 0) {
        got = std::unexpected(curl_failure(error));
      } else {
        auto document = platform::files::read_file(document_file_.path.string(), kDocumentLimit);
        auto signature =
            platform::files::read_file(signature_file_.path.string(), kDocumentLimit);
        const auto unread = [&](const platform::OsError& failure) {
          return error.empty() ? failure.message : curl_failure(error);
        };
        if (!document)
          got = std::unexpected(unread(document.error()));
        else if (!signature)
          got = std::unexpected(unread(signature.error()));
        else
          got = Download{std::move(*document), std::move(*signature)};
      }
      curl_.reset();
    }
    document_file_.remove();
    signature_file_.remove();
    return got;
  }

 private:
  // What curl wrote on its error output, its first 64 KiB.
  std::string error_output() {
    std::string text;
    const platform::UniqueFd fd = curl_->take_error();
    if (!fd) return text;
    char buffer[4096];
    for (off_t at = 0; text.size() < (std::size_t{64} << 10);) {
      const ssize_t n = ::pread(fd.get(), buffer, sizeof buffer, at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    return text;
  }

  FetchFile document_file_;
  FetchFile signature_file_;
  std::chrono::steady_clock::time_point deadline_;
  std::optional<platform::process::Child> curl_;
  std::string start_failure_;
};

std::span<const unsigned char> bytes_of(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// The signature and then the document, each replaced whole; a save cut off between the two
// leaves a pair that does not verify, which is then ignored as if there were no copy.
void save_copy(const std::filesystem::path& folder, const Download& got) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  if (!platform::files::replace_file((folder / kSignatureFile).string(), got.signature, 0644,
                                     "manifest"))
    return;
  static_cast<void>(platform::files::replace_file((folder / kManifestFile).string(), got.document,
                                                  0644, "manifest"));
}

}  // namespace

std::pair<std::vector<ToolPin>, std::vector<PinNote>> apply_pins(
    std::span<const ToolPin> table, const std::vector<Entry>& entries) {
  std::vector<ToolPin> rows(table.begin(), table.end());
  std::vector<PinNote> notes;
  for (const Entry& entry : entries) {
    if (entry.os != "linux") continue;
    const auto row = std::ranges::find_if(rows, [&](const ToolPin& pin) {
      return pin.adapter_id == entry.adapter_id && pin.field_key == entry.field_key;
    });
    if (row == rows.end()) {
      notes.emplace_back(pin_note::UnknownTool{entry.adapter_id, entry.field_key});
      continue;
    }
    if (!std::holds_alternative<install_plan::Archive>(row->plan)) {
      notes.emplace_back(pin_note::BuiltFromSource{row->label});
      continue;
    }
    if (compare_pin_versions(entry.version, row->version) < 0) {
      notes.emplace_back(pin_note::Refused{row->label, row->version, entry.version});
      continue;
    }
    const auto archive = archive_of(entry, *row);
    if (!archive) {
      notes.emplace_back(pin_note::UnknownArchive{row->label, archive.error()});
      continue;
    }
    const std::string& member = entry.member ? *entry.member : row->member;
    if (entry.version == row->version && entry.url == row->url && entry.sha256 == row->sha256 &&
        entry.bytes == row->bytes && member == row->member && *archive == row->archive)
      continue;
    notes.emplace_back(pin_note::Applied{row->label, row->version, entry.version});
    row->version = entry.version;
    row->url = entry.url;
    row->sha256 = entry.sha256;
    row->bytes = entry.bytes;
    row->member = member;
    row->archive = *archive;
  }
  return {std::move(rows), std::move(notes)};
}

std::pair<std::vector<ToolPin>, std::vector<PinNote>> apply_pins(
    const std::vector<Entry>& entries) {
  return apply_pins(linux_pins(), entries);
}

HostedState build_state(const Manifest& manifest, ManifestSource source,
                        std::optional<ManifestNote> note, std::span<const ToolPin> table) {
  ManifestStatus status;
  status.note = std::move(note);
  status.pin_notes = apply_pins(table, manifest.pins).second;
  status.published = manifest.published;
  status.sequence = manifest.sequence;
  status.source = source;
  if (source == ManifestSource::Fetched) status.releases = manifest.tollix;
  return {manifest, std::move(status)};
}

std::optional<Manifest> read_verified_copy(const std::filesystem::path& folder,
                                           const PublicKey& key) {
  auto document = platform::files::read_file((folder / kManifestFile).string(), kDocumentLimit);
  if (!document) return std::nullopt;
  auto signature = platform::files::read_file((folder / kSignatureFile).string(), kDocumentLimit);
  if (!signature) return std::nullopt;
  auto verified = verify_hosted_manifest(*document, bytes_of(*signature), key);
  if (!verified) return std::nullopt;
  return std::move(*verified);
}

HostedManifests::HostedManifests(FetchSettings settings) : settings_(std::move(settings)) {}

void remove_fetch_leftovers(const std::filesystem::path& folder) {
  platform::files::remove_leftover_temps(folder.string(), is_fetch_file);
}

void HostedManifests::load_saved_copy() {
  if (!settings_.folder) return;
  // What fetches of killed runs left behind goes at start, whether or not this run fetches.
  remove_fetch_leftovers(*settings_.folder);
  if (status_in_force()) return;
  std::optional<Manifest> copy = read_verified_copy(*settings_.folder, settings_.key);
  if (!copy) return;
  static_cast<void>(
      offer_state(build_state(*copy, ManifestSource::SavedCopy, std::nullopt, settings_.table)));
}

ManifestStatus HostedManifests::fetch_outcome(const std::function<void()>& meanwhile) {
  bool fetched = false;
  std::call_once(fetch_once_, [&] {
    outcome_ = fetch(meanwhile);
    fetched = true;
  });
  if (!fetched && meanwhile) meanwhile();
  return *outcome_;
}

std::span<const ToolPin> HostedManifests::pins_in_force() {
  const HostedState* state = nullptr;
  {
    const std::lock_guard lock(mutex_);
    if (!in_force_) return settings_.table;
    state = &*in_force_;  // set once, never changed after
  }
  std::call_once(pins_once_,
                 [&] { pins_ = apply_pins(settings_.table, state->manifest.pins).first; });
  return pins_;
}

std::optional<ManifestStatus> HostedManifests::status_in_force() const {
  const std::lock_guard lock(mutex_);
  if (!in_force_) return std::nullopt;
  return in_force_->status;
}

const HostedState& HostedManifests::offer_state(HostedState state) {
  const std::lock_guard lock(mutex_);
  if (!in_force_) in_force_ = std::move(state);
  return *in_force_;
}

ManifestStatus HostedManifests::fetch(const std::function<void()>& meanwhile) {
  std::expected<Download, std::string> network = std::unexpected(std::string());
  std::optional<PendingDownload> pending;
  if (!settings_.folder) {
    network = std::unexpected(settings_.folder.error());
  } else if (std::error_code failed;
             !std::filesystem::create_directories(*settings_.folder, failed) && failed) {
    network =
        std::unexpected("cannot create " + settings_.folder->string() + ": " + failed.message());
  } else {
    remove_fetch_leftovers(*settings_.folder);
    pending.emplace(settings_, *settings_.folder);
  }
  if (meanwhile) meanwhile();
  if (pending) network = pending->finish();
  const std::optional<Manifest> copy =
      settings_.folder ? read_verified_copy(*settings_.folder, settings_.key) : std::nullopt;

  std::optional<HostedState> state;
  std::optional<ManifestNote> note;
  if (!network) {
    note = note::Unreachable{std::move(network.error())};
  } else if (auto verified = verify_hosted_manifest(network->document, bytes_of(network->signature),
                                                    settings_.key);
             !verified) {
    note = std::visit([](auto rejection) { return ManifestNote(std::move(rejection)); },
                      std::move(verified.error()));
  } else if (copy && verified->sequence < copy->sequence) {
    note = note::Older{verified->sequence, copy->sequence};
  } else {
    save_copy(*settings_.folder, *network);
    state = build_state(*verified, ManifestSource::Fetched, std::nullopt, settings_.table);
  }
  if (!state) {
    if (!copy) {
      ManifestStatus alone;
      alone.note = std::move(note);
      return alone;
    }
    state = build_state(*copy, ManifestSource::SavedCopy, std::move(note), settings_.table);
  }
  const std::uint64_t sequence = state->status.sequence;
  std::optional<Releases> releases = state->status.releases;
  ManifestStatus ours = state->status;
  const HostedState& in_force = offer_state(std::move(*state));
  if (in_force.status.sequence == sequence) return ours;
  ManifestStatus status = in_force.status;
  status.newer_saved = sequence;
  status.releases = std::move(releases);
  return status;
}

}  // namespace manifest::hosted
