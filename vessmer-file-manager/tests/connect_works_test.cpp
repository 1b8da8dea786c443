// Connecting a MEGA65 card through the stand-in mega65_ftp: the target's texts, the provider
// registered only once its root was listed, a second connect swapping in the newer provider
// and a failed one leaving the router as it was.
#include <gtest/gtest.h>

#include <memory>

#include "platform/tests/temp_folder.hpp"
#include "vessmer-file-manager/src/app/jobs/connect_works.hpp"
#include "vessmer-file-manager/src/local/local_provider.hpp"
#include "vessmer-file-manager/src/router.hpp"
#include "vessmer-transfer/tests/fake_mega65ftp.hpp"

namespace connect_works_test {

TEST(ConnectWorks, AMega65CardIsRegisteredOnlyOnceItsRootIsListed) {
  transfer_test::FakeMega65Ftp fake;
  ASSERT_FALSE(fake.program().empty());
  platform::testing::write_text(fake.card() + "/DEMO.PRG", "ab");
  auto router = std::make_shared<router::ProviderRouter>(
      std::make_shared<local::LocalProvider>(provider::ProviderId{"local"}));
  const provider::ProviderId id{"mega65:discovered"};

  auto first = connect_tasks::connect_mega65_work(fake.program(), std::nullopt, router);
  ASSERT_TRUE(first.has_value()) << first.error().message;
  EXPECT_EQ(first->target.provider_id, id.text);
  EXPECT_EQ(first->target.name, "MEGA65 SD card");
  EXPECT_EQ(first->target.detail, "MEGA65 SD card");
  EXPECT_EQ(first->target.root, first->listed.location);
  ASSERT_EQ(first->listed.entries.size(), 1u);
  EXPECT_EQ(first->listed.entries[0].name, "DEMO.PRG");
  const auto registered = router->get(id);
  ASSERT_NE(registered, nullptr);

  // Connecting again swaps in the newer provider under the same id.
  ASSERT_TRUE(connect_tasks::connect_mega65_work(fake.program(), std::nullopt, router));
  const auto newer = router->get(id);
  EXPECT_NE(newer, registered);

  // A connect that fails leaves the provider registered before.
  fake.behave("exit 1");
  EXPECT_FALSE(connect_tasks::connect_mega65_work(fake.program(), std::nullopt, router));
  EXPECT_EQ(router->get(id), newer);

  auto missing = connect_tasks::connect_mega65_work("/nowhere/mega65_ftp", "10.0.0.7", router);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, provider::ProviderErrorKind::Unavailable);
  EXPECT_FALSE(router->contains(provider::ProviderId{"mega65:10.0.0.7"}));
}

}  // namespace connect_works_test
