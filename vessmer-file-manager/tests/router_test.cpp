// The router: every operation goes to the provider its identifier names, unknown providers are
// not connected, a move between two providers needs a copy, and providers registered, replaced
// and removed while operations run on them.
#include "vessmer-file-manager/src/router.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <thread>

#include "vessmer-file-manager/tests/local_fixture.hpp"

namespace router_test {

using provider::ProviderErrorKind;
using provider::ProviderResult;

// A device provider that answers from what it is built with and counts what it is asked.
class StandIn final : public provider::Provider {
 public:
  StandIn(std::string id, std::string root_name)
      : id_{std::move(id)}, root_(std::move(root_name)) {}

  const provider::ProviderId& id() const override { return id_; }
  ProviderResult<std::vector<provider::ProviderLocation>> roots() override {
    return std::vector{location_named(root_)};
  }
  // Overwrites the display text with a RETRO prefix, so a test can tell that a title came from
  // this provider: "Work:" comes back as "RETRO Work:".
  ProviderResult<provider::ProviderLocation> location(const provider::LocationId& l) override {
    ++calls;
    provider::ProviderLocation found = location_named(l.opaque);
    found.kind = provider::LocationKind::Retro;
    found.display = "RETRO " + l.opaque;
    return found;
  }
  ProviderResult<std::vector<provider::ProviderEntry>> list(const provider::LocationId&) override {
    ++calls;
    // A held call first reports that it is inside, then blocks; in the other order a test waiting
    // on entered would never get to open release. Both latches start at one, so an instance can
    // serve a single held listing.
    if (hold) {
      entered.count_down();
      release.wait();
    }
    provider::ProviderEntry entry;
    entry.name = root_;
    return std::vector{entry};
  }
  ProviderResult<provider::ProviderLocation> open_folder(const provider::EntryId&) override {
    return refused();
  }
  ProviderResult<std::optional<provider::ProviderLocation>> parent(
      const provider::LocationId&) override {
    return std::nullopt;
  }
  ProviderResult<provider::ProviderEntry> create_folder(const provider::LocationId&,
                                                        std::string_view) override {
    return refused();
  }
  ProviderResult<provider::ProviderEntry> create_file(const provider::LocationId&,
                                                      std::string_view) override {
    return refused();
  }
  ProviderResult<provider::ProviderEntry> rename(const provider::EntryId&,
                                                 std::string_view) override {
    return refused();
  }
  ProviderResult<bool> delete_entry(const provider::EntryId&, bool, bool) override {
    return refused();
  }
  ProviderResult<std::unique_ptr<provider::Reader>> open_read(const provider::EntryId&) override {
    return refused();
  }
  ProviderResult<provider::OpenedUpload> open_write(const provider::LocationId&,
                                                    std::string_view) override {
    return refused();
  }
  ProviderResult<provider::ProviderEntry> move_within(const provider::EntryId&,
                                                      const provider::LocationId&,
                                                      std::string_view) override {
    // Counted before the refusal, so the counter shows whether the router passed the move on even
    // though the result is an error.
    ++calls;
    return refused();
  }
  std::optional<std::filesystem::path> host_path(const provider::EntryId&) override {
    return std::filesystem::path("/stand-in");
  }

  // Atomic because an operation may run on a thread other than the one that reads the counter.
  std::atomic<int> calls = 0;
  // A plain bool, so it has to be set before another thread can reach the provider.
  bool hold = false;
  std::latch entered{1};
  std::latch release{1};

 private:
  provider::ProviderLocation location_named(const std::string& name) const {
    return {{id_, name},
            name,
            name,
            {provider::LocationCapability::Browse},
            provider::LocationKind::Retro};
  }
  // The fixed text lets the move test recognise an answer that came from the provider and not from
  // the router.
  static std::unexpected<provider::ProviderError> refused() {
    return provider::refuse(ProviderErrorKind::Unsupported, "stand-in");
  }
  provider::ProviderId id_;
  std::string root_;
};

class Router : public local_fixture::LocalFolder {
 protected:
  Router() {
    local::LocalServices services;
    // An environment holding nothing but HOME keeps the machine's own variables out, so the local
    // roots are predictable: the fixture's folder, then "/".
    services.environment = platform::Environment::none().set("HOME", root);
    services.no_trash = true;
    local = std::make_shared<local::LocalProvider>(local_fixture::kLocal, std::move(services));
    router = std::make_shared<router::ProviderRouter>(local);
  }
  // Kept beside the router so a test can check that get returns this very object.
  std::shared_ptr<local::LocalProvider> local;
  std::shared_ptr<router::ProviderRouter> router;
};

TEST_F(Router, ForwardsByTheIdentifiersProviderAndAnswersUnknownOnesAsNotConnected) {
  write("file", "x");
  EXPECT_EQ(router->id().text, "router");
  auto listed = router->list(here());
  ASSERT_TRUE(listed) << listed.error().message;
  EXPECT_EQ(listed->size(), 1u);

  // No provider is registered under this id. The entry carries its location inside it, so the
  // entry operations below meet the same missing provider as the location operations.
  const provider::LocationId absent{{"ultimate:192.168.1.64"}, "/"};
  const provider::EntryId absent_entry{absent, "/x"};
  // The list holds its own error objects, so they outlive the temporary results they are taken
  // from.
  for (const provider::ProviderError& error :
       {router->list(absent).error(), router->location(absent).error(),
        router->open_read(absent_entry).error(), router->rename(absent_entry, "y").error(),
        router->location_title(absent).error()}) {
    EXPECT_EQ(error.kind, ProviderErrorKind::Unavailable);
    EXPECT_EQ(error.message, "'ultimate:192.168.1.64' is not connected.");
  }
  // host_path returns an optional and has no error to give, so an unknown provider shows as an
  // empty one.
  EXPECT_FALSE(router->host_path(absent_entry));
  EXPECT_EQ(router->host_path(entry("file")), std::filesystem::path(path("file")));
  EXPECT_FALSE(router->contains(absent.provider));
  EXPECT_TRUE(router->contains(local_fixture::kLocal));
  EXPECT_EQ(router->get(local_fixture::kLocal), local);

  auto title = router->location_title({local_fixture::kLocal, "::drives"});
  ASSERT_TRUE(title);
  EXPECT_EQ(*title, std::pair(provider::LocationKind::Local, std::string("This PC")));
}

TEST_F(Router, AMoveBetweenTwoProvidersIsRefusedBeforeEitherIsAsked) {
  auto image = std::make_shared<StandIn>("cbm-image", "image");
  router->register_provider(image);
  write("file", "x");
  auto moved = router->move_within(entry("file"), {{"cbm-image"}, "/work/a.d64"}, "FILE");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().kind, ProviderErrorKind::CrossDevice);
  EXPECT_EQ(moved.error().message,
            "'local' and 'cbm-image' are different providers; the move needs a copy.");
  EXPECT_EQ(image->calls, 0);
  EXPECT_TRUE(local_fixture::exists(path("file")));
  // Within one provider the owner decides.
  EXPECT_EQ(
      router->move_within({{{"cbm-image"}, "a"}, "x"}, {{"cbm-image"}, "b"}, "y").error().message,
      "stand-in");
  EXPECT_EQ(image->calls, 1);
}

TEST_F(Router, RegisteredProvidersAreReplacedUnderTheirIdAndListedAfterTheLocalRoots) {
  // The local provider cannot be removed; false reports that nothing was.
  EXPECT_FALSE(router->unregister(local_fixture::kLocal));
  // Registered before the apollo provider but expected after it below, so the order of the roots
  // is not the order of registration.
  router->register_provider(std::make_shared<StandIn>("mega65:discovered", "SD"));
  router->register_provider(std::make_shared<StandIn>("apollo:vampire", "first"));
  auto second = std::make_shared<StandIn>("apollo:vampire", "second");
  router->register_provider(second);

  auto roots = router->roots();
  ASSERT_TRUE(roots) << roots.error().message;
  std::vector<std::string> opaque;
  for (const provider::ProviderLocation& root_location : *roots) {
    opaque.push_back(root_location.id.provider.text + " " + root_location.id.opaque);
  }
  // A single apollo root appears, the second one: registering an id again replaces its provider
  // and does not add another.
  EXPECT_EQ(opaque, (std::vector<std::string>{"local " + root, "local /", "apollo:vampire second",
                                              "mega65:discovered SD"}));
  EXPECT_EQ(router->get({"apollo:vampire"}), second);
  auto title = router->location_title({{"apollo:vampire"}, "Work:"});
  ASSERT_TRUE(title);
  EXPECT_EQ(*title, std::pair(provider::LocationKind::Retro, std::string("RETRO Work:")));

  // The first removal finds the provider and the second finds nothing, which is a false result and
  // not an error.
  EXPECT_TRUE(router->unregister({"apollo:vampire"}));
  EXPECT_FALSE(router->unregister({"apollo:vampire"}));
  EXPECT_EQ(router->list({{"apollo:vampire"}, "Work:"}).error().kind,
            ProviderErrorKind::Unavailable);
  // The local provider keeps working whatever the registry does.
  EXPECT_TRUE(router->list(here()));
}

// The order of steps carries this test: the listing has to be inside the provider before the
// provider is unregistered, or the router would look the id up too late and answer from the
// changed registry.
TEST_F(Router, AnOperationRunningWhenItsProviderGoesFinishesOnIt) {
  auto slow = std::make_shared<StandIn>("apollo:slow", "root");
  slow->hold = true;
  router->register_provider(slow);
  // The test gives up its own reference, so that expired() later tells whether the router or a
  // running call still holds the provider.
  std::weak_ptr<StandIn> watched = slow;
  slow.reset();

  auto running = std::async(std::launch::async, [&] {
    return router->list({{"apollo:slow"}, "/"});
  });
  // The pointer from lock() lives until the end of its statement, so waiting here does not prolong
  // the provider's life afterwards.
  watched.lock()->entered.wait();
  // Neither the registry's writers nor its readers wait for the device.
  EXPECT_TRUE(router->unregister({"apollo:slow"}));
  // The replacement takes the same id with hold left false, so nothing asked of it can block.
  router->register_provider(std::make_shared<StandIn>("apollo:slow", "replacement"));
  EXPECT_TRUE(router->roots());
  // The registry has let go of the provider by now; the reference that keeps it alive belongs to
  // the running call.
  ASSERT_FALSE(watched.expired());
  watched.lock()->release.count_down();

  auto listed = running.get();
  ASSERT_TRUE(listed) << listed.error().message;
  // "root" is the held provider's name; a second lookup after the swap would have led to
  // "replacement".
  EXPECT_EQ(listed->front().name, "root");
  // get() returns once the call has ended and dropped its reference, and with it the last owner is
  // gone.
  EXPECT_TRUE(watched.expired());
}

}  // namespace router_test
