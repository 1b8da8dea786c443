// Listing requests leave the editor with its update, and the helper's answers reach the
// bound workspace's Explorer, whatever their order; answers of another workspace are dropped.
#include <gtest/gtest.h>

#include "vessmer-editor/src/app/host.hpp"
#include "vessmer-editor/src/app/io_events.hpp"
#include "vessmer-editor/tests/explorer/explorer_support.hpp"
#include "vessmer-editor/tests/support/app_fixture.hpp"

namespace listing_answers_test {

using namespace editor_app;
using namespace explorer_test;
using explorer::StatusKind;

// Drives a listing through its whole round trip. open queues a request and a poll frame moves it
// into app.outbox, take empties that outbox, and answer or fail turns the request into a
// completion that deliver feeds to the app. Keep what take returns, because the answers are built
// from it.
struct Window {
  EditorApp app = app_fixture::window();
  // The clock starts one hour past the epoch and nothing here advances it, so time stands still
  // within a test.
  std::shared_ptr<explorer::Instant> now =
      std::make_shared<explorer::Instant>(std::chrono::steady_clock::time_point{} + 1h);

  Window() { bind(5, 70); }
  // Replaces the whole workspace, so listings and queued requests of the former one vanish with
  // it, while app.outbox stays. The roots and the clock are set before rebuild, which makes the
  // rows from them.
  void bind(std::uint64_t id, std::uint64_t generation) {
    app.workspace = Workspace{};
    app.workspace->id = id;
    app.workspace->generation = generation;
    app.workspace->roots = {{1, "/w"}, {2, "/v"}};
    // The lambda holds its own share of the clock, so it stays valid however long the workspace
    // keeps it.
    app.workspace->shared->now = [clock = now] { return *clock; };
    explorer::rebuild(*app.workspace);
  }
  explorer::Workspace& ws() { return *app.workspace; }
  // Opens the folder's row and lets the update frame hand the request over.
  void open(const Path& folder) {
    // A folder gives no activation, hence nullopt. A failing ASSERT here leaves this helper, not
    // the calling test.
    ASSERT_EQ(explorer::select_key(ws(), explorer::tree_key(*ws().shared, folder)), std::nullopt);
    app_fixture::run(app, message::ExplorerPoll{});
  }
  std::vector<OutboxRequest> take() {
    auto out = std::move(app.outbox);
    // A moved-from vector has unspecified contents; clearing it makes sure the next take returns
    // new requests alone.
    app.outbox.clear();
    return out;
  }
  // Echoes the request's id and path. The generation can be overridden, so that a test can answer
  // a request of generation 70 as if it came from 69.
  void answer(const OutboxRequest& request, std::vector<Entry> entries,
              std::optional<std::uint64_t> generation = std::nullopt) {
    const Path folder(wire_path::into_path(*request.body.path()));
    fs_agent::HelperAnswer answer{request.id,
                                  generation.value_or(request.generation),
                                  {},
                                  fs_agent::HelperRequestKind::List,
                                  *request.body.path(),
                                  fs_agent::HelperPayload{listing_of(folder, entries)}};
    deliver(file_access::ReadAnswered{std::move(answer)});
  }
  // Takes the same route as answer, with an error in place of a listing. The text "M" is the
  // helper's message, which shows up again in a label below.
  void fail(const OutboxRequest& request, fs_agent::FsErrorKind kind) {
    deliver(file_access::ReadAnswered{fs_agent::failure_answer(request.id, request.generation, {},
                                                               fs_agent::HelperRequestKind::List,
                                                               *request.body.path(), kind, "M")});
  }
  void deliver(FileAccessCompletion completion) {
    static_cast<void>(apply_io_event(app, std::move(completion)));
  }
  // Two spaces per depth level let one comparison check both the order and the nesting of the
  // rows.
  std::vector<std::string> labels() {
    std::vector<std::string> out;
    for (const auto& row : ws().tree.rows)
      out.push_back(std::string(row.depth * 2, ' ') + row.label);
    return out;
  }
};

TEST(ExplorerAnswers, RequestsLeaveWithTheUpdate) {
  Window w;
  w.open("/w");
  const auto requests = w.take();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body.kind, fs_agent::HelperRequestKind::List);
  EXPECT_EQ(wire_path::into_path(*requests[0].body.path()), "/w");
  EXPECT_EQ(requests[0].generation, 70u);
  EXPECT_EQ(requests[0].root, 1u);
  // Handing the request over empties the workspace's queue but does not end the wait: the read
  // still counts as pending and the level as loading.
  EXPECT_TRUE(w.ws().requests.empty());
  EXPECT_TRUE(has_pending_reads(w.app));
  EXPECT_EQ(w.ws().loading_levels.size(), 1u);
}

TEST(ExplorerAnswers, ListingsArriveInAnyOrder) {
  Window w;
  w.open("/w");
  w.open("/v");
  const auto requests = w.take();
  ASSERT_EQ(requests.size(), 2u);
  // The second request is answered first, so a listing has to find its folder by what it carries
  // and not by its arrival.
  w.answer(requests[1], {{"b.s"}});
  w.answer(requests[0], {{"a.s"}, {"lib", 'd'}});
  // "lib" was listed after "a.s" but is shown before it, because folders sort ahead of files.
  EXPECT_EQ(w.labels(), (std::vector<std::string>{"w", "  lib", "  a.s", "v", "  b.s"}));
  EXPECT_TRUE(w.ws().loading_levels.empty());
}

TEST(ExplorerAnswers, AnswersOfAnotherWorkspaceAreDropped) {
  Window w;
  w.open("/w");
  auto requests = w.take();
  ASSERT_EQ(requests.size(), 1u);
  w.answer(requests[0], {{"a.s"}}, 69);  // an earlier generation
  EXPECT_EQ(w.ws().shared->listings.at("/w").index(), 1u) << "still loading";

  // The host binds another workspace before the answer comes back.
  w.open("/v");
  requests = w.take();
  // The request was sent under generation 70 and the new workspace has 71. Both have a root "/v",
  // so the path alone could not tell the stale answer apart.
  w.bind(6, 71);
  w.answer(requests[0], {{"b.s"}});
  EXPECT_FALSE(w.ws().shared->listings.contains("/v"));

  // Requests a previous workspace left behind are not sent for this one.
  w.ws().requests.push_back({"/w", 5, 1});
  app_fixture::run(w.app, message::ExplorerPoll{});
  EXPECT_TRUE(w.take().empty());
}

TEST(ExplorerAnswers, FailuresBecomeStatusRows) {
  using K = fs_agent::FsErrorKind;
  const struct {
    K kind;
    StatusKind shown;
    const char* label;  // nullptr: the Explorer's own text
  } cases[] = {
      {K::PermissionDenied, StatusKind::Error, "No permission to read w"},
      {K::HelperUnavailable, StatusKind::Error, "File browsing is unavailable (M)"},
      {K::NoLongerWanted, StatusKind::Stopped, nullptr},
      {K::HelperStopped, StatusKind::Stopped, nullptr},
  };
  for (const auto& c : cases) {
    Window w;
    w.open("/w");
    const auto requests = w.take();
    ASSERT_EQ(requests.size(), 1u);
    w.fail(requests[0], c.kind);
    // The rows are "w", its status row and "v", so the status is at index 1.
    ASSERT_EQ(w.ws().tree.rows.size(), 3u) << int(c.kind);
    EXPECT_EQ(explorer::status_row_kind(w.ws().tree.rows[1]), c.shown) << int(c.kind);
    if (c.label) {
      EXPECT_EQ(w.ws().tree.rows[1].label, c.label);
    }
    EXPECT_FALSE(w.app.status.has_value()) << "listing failures stay in the tree";
  }
}

TEST(ExplorerAnswers, RefusedRequestShowsTheRefusal) {
  Window w;
  w.open("/w");
  const auto requests = w.take();
  ASSERT_EQ(requests.size(), 1u);
  // This completion carries an id and a text but no path, so the folder must be found through the
  // id.
  w.deliver(file_access::ReadFailed{requests[0].id, "too many reads are waiting"});
  EXPECT_EQ(explorer::status_row_kind(w.ws().tree.rows[1]), StatusKind::Refused);
  EXPECT_EQ(w.ws().tree.rows[1].label, "too many reads are waiting");
  // Opening it again asks again.
  w.open("/w");
  w.open("/w");
  // Two selections lead to one request; the test does not check which of them asked.
  EXPECT_EQ(w.take().size(), 1u);
}

TEST(ExplorerAnswers, WithoutWorkspaceAnswersAreDropped) {
  Window w;
  w.open("/w");
  const auto requests = w.take();
  // From here on w.ws() would dereference an empty optional. answer and fail can still be used, as
  // they build on the saved request.
  w.app.workspace.reset();
  w.answer(requests[0], {{"a.s"}});
  w.fail(requests[0], fs_agent::FsErrorKind::NotFound);
  EXPECT_FALSE(w.app.workspace.has_value());
  EXPECT_FALSE(w.app.status.has_value());
}

}  // namespace listing_answers_test
