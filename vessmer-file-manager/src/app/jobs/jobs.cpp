/*
 * Wraps blocking work in tasks whose results are mapped to messages for the update. Work on a
 * location or entry goes through provider_job or provider_job_at, which add the remote-mount
 * time-out; connecting, disconnecting, mutations and opening a file use perform directly and have
 * no such limit here. Closures capture their inputs by value, because they run after the function
 * that built them has returned. Values that identify the request, such as side and generation,
 * travel in the mapping closure instead of through the work.
 */
#include "vessmer-file-manager/src/app/jobs/jobs.hpp"

#include <utility>

#include "platform/src/open.hpp"
#include "platform/src/utf8.hpp"
#include "toolkit/src/platform_tasks.hpp"
#include "vessmer-file-manager/src/app/jobs/connect_works.hpp"
#include "vessmer-file-manager/src/app/jobs/provider_job.hpp"
#include "vessmer-file-manager/src/app/jobs/works.hpp"
#include "vessmer-file-manager/src/hex/hex_load.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-file-manager/src/run/emulators.hpp"
#include "vessmer-file-manager/src/run/head.hpp"
#include "vessmer-file-manager/src/run/open_refusal.hpp"

namespace app {
namespace {

// A provider error becomes the text the update shows, unchanged.
template <class T>
Result<T> shown_result(provider::ProviderResult<T> result) {
  // Only the message text survives; the error's kind is dropped here, so code that receives the
  // result can't branch on it.
  if (!result) return std::unexpected(std::move(result.error().message));
  return std::move(*result);
}

}  // namespace

JobTask navigate_task(Side side, std::uint64_t generation, provider::LocationId location,
                      Router router) {
  // The identifier is needed twice, by the router lookup and by the work. A separate copy lets
  // both be moved without depending on the order in which the arguments are evaluated.
  auto id = location;
  return provider_job_at<ListedLocation>(
             router, std::move(id),
             [location = std::move(location), router] { return navigate_work(location, router); })
      .map([side, generation](provider::ProviderResult<ListedLocation> result) {
        return FileManagerMessage(
            message::FolderOpened{side, generation, shown_result(std::move(result))});
      });
}

JobTask reload_task(Side side, std::uint64_t generation, provider::ProviderLocation location,
                    Router router) {
  // Kind and display text are already known from the full location, so no router lookup is needed.
  // Both are taken before location.id is moved into the work; kind decides whether the time-out
  // applies.
  const auto kind = location.kind;
  std::string display = location.display;
  return provider_job<Entries>(
             kind, std::move(display),
             [id = std::move(location.id), router] { return reload_work(id, router); })
      .map([side, generation](provider::ProviderResult<Entries> result) {
        return FileManagerMessage(
            message::Reloaded{side, generation, shown_result(std::move(result))});
      });
}

// The folder is captured by both closures: the work lists it, and the answer carries it back so
// that the children can be matched to the entry that was expanded.
JobTask expand_task(Side side, std::uint64_t generation, provider::EntryId folder, Router router) {
  auto at = folder.location;
  return provider_job_at<Entries>(router, std::move(at),
                                  [folder, router] { return expand_work(folder, router); })
      .map([side, generation, folder](provider::ProviderResult<Entries> result) {
        return FileManagerMessage(
            message::ChildrenListed{side, generation, shown_result(std::move(result)), folder});
      });
}

// Opening an entry ends in the same message as navigating to a folder, so both outcomes arrive
// through one path. The location is copied out before the entry is moved into the work.
JobTask open_entry_task(Side side, std::uint64_t generation, provider::EntryId entry,
                        Router router) {
  auto at = entry.location;
  return provider_job_at<ListedLocation>(
             router, std::move(at),
             [entry = std::move(entry), router] { return open_entry_work(entry, router); })
      .map([side, generation](provider::ProviderResult<ListedLocation> result) {
        return FileManagerMessage(
            message::FolderOpened{side, generation, shown_result(std::move(result))});
      });
}

JobTask parent_task(Side side, std::uint64_t generation, provider::ProviderLocation location,
                    Router router) {
  const auto kind = location.kind;
  std::string display = location.display;
  return provider_job<std::optional<ListedLocation>>(
             kind, std::move(display),
             [id = std::move(location.id), router] { return parent_work(id, router); })
      .map([side, generation](provider::ProviderResult<std::optional<ListedLocation>> result) {
        // Starts as the answer for a root: a successful result holding an empty optional matches
        // neither branch below and keeps this text. A failure replaces it with the error's
        // message, and a parent that was found replaces it with the listing.
        Result<ListedLocation> opened = std::unexpected(std::string("Already at the root"));
        if (!result) {
          opened = std::unexpected(std::move(result.error().message));
        } else if (*result) {
          // The first dereference opens the expected, the second the optional inside it; the
          // branch condition has established that both hold a value.
          opened = std::move(**result);
        }
        return FileManagerMessage(message::FolderOpened{side, generation, std::move(opened)});
      });
}

}  // namespace app

namespace hex {

// The request number is captured by the mapping alone and comes back on success and failure alike,
// so an answer to an earlier load can be told from the current one.
app::JobTask load_task(provider::EntryId entry, std::uint64_t request, app::Router router) {
  auto at = entry.location;
  return app::provider_job_at<HexHead>(
             router, std::move(at),
             [entry = std::move(entry), router] { return load_work(entry, router); })
      .map([request](provider::ProviderResult<HexHead> result) {
        return app::FileManagerMessage(app::message::OpenHexViewer{
            app::hex::Loaded{request, app::shown_result(std::move(result))}});
      });
}

}  // namespace hex

namespace context {

app::JobTask read_head_task(provider::EntryId entry, std::uint64_t limit, app::Router router) {
  auto at = entry.location;
  return app::provider_job_at<std::string>(
             router, std::move(at),
             [entry, limit, router] { return read_head_work(entry, limit, router); })
      .map([entry](provider::ProviderResult<std::string> bytes) {
        // The provider result is passed on whole, not reduced to text, so the receiver still has
        // the error's kind as well as its message.
        return app::FileManagerMessage(
            app::message::Open{app::context::HeadRead{entry, std::move(bytes)}});
      });
}

// Both closures need the name, since exactly one of them produces the answer: the first when the
// opening ran, with whatever error it returned, the second when the worker itself failed. Path and
// opener are used only by the first and are moved into it.
app::JobTask open_with_default_app_task(std::filesystem::path path, std::string name,
                                        std::string opener) {
  return app::JobTask::perform(
      [path = std::move(path), name, opener = std::move(opener)] {
        platform::desktop::OpenOptions options;
        options.opener = opener;
        auto error = run::open_file_task(path, options);
        return app::FileManagerMessage(app::message::Open{app::context::Opened{name, error}});
      },
      [name](std::string why) {
        return app::FileManagerMessage(
            app::message::Open{app::context::Opened{name, std::move(why)}});
      });
}

}  // namespace context

namespace run {

// The folder serves only to look up the location's title and time-out rule; the read itself uses
// the path and doesn't go through the router.
app::JobTask read_head_task(provider::LocationId folder, std::string path, std::uint64_t limit,
                            RunIntent intent, std::string name, app::Router router) {
  return app::provider_job_at<std::pair<std::string, std::string>>(
             router, std::move(folder),
             [path = std::move(path), limit] { return read_head_work(path, limit); })
      .map([intent, name](provider::ProviderResult<std::pair<std::string, std::string>> read) {
        // An expected needs some initial state, so this starts with a default error that both
        // branches overwrite; it never reaches the message.
        provider::ProviderResult<action::Head> head = std::unexpected(provider::ProviderError{});
        if (read) {
          head = action::Head{std::move(read->first), std::move(read->second)};
        } else {
          head = std::unexpected(std::move(read.error()));
        }
        return app::FileManagerMessage(
            app::message::Run{action::HeadRead{name, std::move(head), intent}});
      });
}

app::JobTask choose_path_task(std::string tool, std::string field, bool folder) {
  // The choice of picker is made when the task is built, and both pickers yield an optional path,
  // so one mapping handles either.
  auto picked = folder ? toolkit::task::pick_folder("") : toolkit::task::pick_file("");
  return std::move(picked).map([tool = std::move(tool), field = std::move(field)](
                                   std::optional<std::filesystem::path> path) {
    std::optional<std::string> value;
    // The chosen path is first resolved for the field it was picked for, then turned into text.
    // The conversion is lossy, so a path that isn't valid UTF-8 may not come back byte for byte. A
    // cancelled picker skips this and leaves the value empty.
    if (path) value = platform::utf8::lossy(resolve_emulator_program(field, *path).native());
    return app::FileManagerMessage(
        app::message::Run{action::ToolPathChosen{std::move(value), tool, field}});
  });
}

}  // namespace run

namespace connect_tasks {
namespace {

// `item`: "connecting to '…'", for the text of a work that fails.
template <class Message, class Work>
app::JobTask connect_task(app::Side side, bool save, std::string item, Work work) {
  // Message must be brace-constructible from side, save flag and result, in that order. Both
  // closures build it the same way, so a provider error and a crashed worker reach the update as
  // the same kind of message, differing only in text.
  return app::JobTask::perform(
      [side, save, work] {
        return app::FileManagerMessage(Message{side, save, app::shown_result(work())});
      },
      [side, save, item](std::string why) {
        return app::FileManagerMessage(
            Message{side, save, std::unexpected(app::worker_failed(item, why).message)});
      });
}

std::string connecting_to(std::string_view device) {
  return "connecting to '" + provider::display_text(device) + "'";
}

}  // namespace

app::JobTask connect_ultimate_task(app::Side side, bool save, std::string host,
                                   app::Router router) {
  return connect_task<app::message::UltimateConnected>(
      side, save, connecting_to(host),
      [host, router] { return connect_ultimate_work(host, router); });
}

app::JobTask connect_apollo_task(app::Side side, bool save, std::string host, app::Router router) {
  return connect_task<app::message::ApolloConnected>(
      side, save, connecting_to(host),
      [host, router] { return connect_apollo_work(host, router); });
}

app::JobTask connect_mega65_task(app::Side side, bool save, std::string tool,
                                 std::optional<std::string> address, app::Router router) {
  // The fallback affects only the failure text, which then names 'the MEGA65'; the work still
  // receives the empty address.
  return connect_task<app::message::Mega65Connected>(
      side, save, connecting_to(address.value_or("the MEGA65")),
      [tool, address, router] { return connect_mega65_work(tool, address, router); });
}

app::JobTask disconnect_remote_mount_task(std::vector<app::Side> sides, std::string mount_point,
                                          std::string parent_folder) {
  return app::JobTask::perform(
      [sides, mount_point, parent_folder] {
        auto done = disconnect_remote_mount_work(mount_point, parent_folder);
        // The empty error is a placeholder that both branches below replace. Sides are added here
        // because the work knows only the mount point and parent folder.
        app::Result<app::UnmountedFolder> result = std::unexpected(std::string());
        if (done) {
          result = app::UnmountedFolder{std::move(done->first), std::move(done->second), sides};
        } else {
          result = std::unexpected(std::move(done.error().message));
        }
        return app::FileManagerMessage(app::message::RemoteMountDisconnected{std::move(result)});
      },
      [item = "disconnecting '" + provider::display_text(mount_point) + "'"](std::string why) {
        return app::FileManagerMessage(app::message::RemoteMountDisconnected{
            std::unexpected(app::worker_failed(item, why).message)});
      });
}

}  // namespace connect_tasks

namespace mutations {

namespace {

// The request as the item of a sentence: "creating 'a.prg'", "renaming 'a' to 'b'",
// "deleting 'a'" or "deleting 3 entries".
std::string mutation_item(const MutationRequest& request) {
  const auto quoted = [](std::string_view name) {
    return "'" + provider::display_text(name) + "'";
  };
  // The alternatives are tried in turn, and what is neither Create nor Rename must be Delete,
  // since std::get throws on a mismatch. A new alternative in the variant therefore needs its own
  // branch before that point.
  if (const auto* create = std::get_if<Create>(&request)) return "creating " + quoted(create->name);
  if (const auto* rename = std::get_if<Rename>(&request)) {
    const std::string_view path = rename->entry.opaque;
    const std::size_t slash = path.rfind('/');
    // Only the part after the last slash is shown: 'Games/a.prg' gives 'a.prg', while a path
    // without a slash is shown whole. The view borrows from the request, which outlives this call.
    return "renaming " + quoted(slash == std::string_view::npos ? path : path.substr(slash + 1)) +
           " to " + quoted(rename->new_name);
  }
  const auto& entries = std::get<Delete>(request).entries;
  if (entries.size() == 1) return "deleting '" + entries.front().display_name + "'";
  return "deleting " + std::to_string(entries.size()) + " entries";
}

}  // namespace

app::JobTask mutation_task(app::Side side, MutationRequest request, app::Router router,
                           std::shared_ptr<approval::HostChannel> host) {
  // The text has to be made now, because the request is moved into the work closure below and the
  // failure closure has no other source for it.
  std::string item = mutation_item(request);
  return app::JobTask::perform(
      [side, request = std::move(request), router, host] {
        auto outcome = mutation_work(request, router, host);
        // Changes are sent beside the result and not inside it, so those recorded before a step
        // failed still reach the update.
        return app::FileManagerMessage(app::message::MutationFinished{
            side, app::shown_result(std::move(outcome.result)), std::move(outcome.changes)});
      },
      [side, item = std::move(item)](std::string why) {
        return app::FileManagerMessage(app::message::MutationFinished{
            side, std::unexpected(app::worker_failed(item, why).message), {}});
      });
}

}  // namespace mutations
