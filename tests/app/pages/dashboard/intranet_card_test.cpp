// The intranet card's copy: "ADDRESS:PORT" with Allow LAN on, the bare
// address with it off, read back from the clipboard; no address (or no
// network) disables the copy button. The takeover switches only write
// their settings.
#include "app/pages/dashboard/takeover_cards.h"

#include "app/common/scheduler.h"
#include "app/providers/state/runtime_cells.h"
#include "app/providers/state/settings_cells.h"
#include "app/views/dashboard/dashboard_controls.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/indicators/skeleton.h"
#include "app/ui_toolkit/press_region.h"
#include "app/ui_toolkit/values/switch.h"
#include "tests/support/recording_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace quorvex::pages {
namespace {

struct intranet_card : ::testing::Test {
  intranet_card() {
    cells.notifier(state::localIpProvider).setValue(std::string("192.168.1.5"));
    setLan(true);
  }
  void setLan(bool on) {
    cells.notifier(state::patchDirarConfigProvider).update([on](PatchDirarConfig p) {
      p.allowLan = on;
      p.mixedPort = 7890;
      return p;
    });
    clock.runUntilIdle();
  }
  VirtualScheduler clock;
  ScopedScheduler installed{clock};
  testing_support::ScopedDialogs dialogs;
  state::Container cells;
};

TEST_F(intranet_card, copies_address_and_port_with_allow_lan_and_the_address_without) {
  std::vector<std::string> banners;
  dialogs->onBanner = [&](const std::string& text, BannerLevel) { banners.push_back(text); };
  IntranetIpCard card(views::AppServices{cells});
  card.resize(360, 200);
  QGuiApplication::clipboard()->setText("before");
  card.copy();
  clock.runUntilIdle();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "192.168.1.5:7890");
  EXPECT_EQ(banners, std::vector<std::string>{"Copied successfully"});

  setLan(false);
  card.copy();
  clock.runUntilIdle();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "192.168.1.5");
  EXPECT_TRUE(card.copyButton()->isEnabled());
}

TEST_F(intranet_card, without_an_address_the_copy_button_is_disabled) {
  IntranetIpCard card(views::AppServices{cells});
  for (const std::optional<std::string>& address : {std::optional<std::string>(), std::optional<std::string>("")}) {
    cells.notifier(state::localIpProvider).setValue(address);
    clock.runUntilIdle();
    EXPECT_FALSE(card.copyText().has_value());
    EXPECT_FALSE(card.copyButton()->isEnabled());
    QGuiApplication::clipboard()->setText("kept");
    card.copy();
    clock.runUntilIdle();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "kept");
  }
}

// The address being read is a load a picture of the card waits for; an
// answer, an address or none, ends it.
TEST_F(intranet_card, holds_a_pending_load_while_the_address_is_read) {
  ui::ScopedVirtualClock frames;
  const int before = views::pendingLoadCount();
  cells.notifier(state::localIpProvider).setValue(std::nullopt);
  clock.runUntilIdle();
  IntranetIpCard card(views::AppServices{cells});
  EXPECT_EQ(views::pendingLoadCount(), before + 1);
  for (const std::string& answer : {std::string("192.168.1.5"), std::string()}) {
    cells.notifier(state::localIpProvider).setValue(answer);
    clock.runUntilIdle();
    EXPECT_EQ(views::pendingLoadCount(), before) << answer;
    cells.notifier(state::localIpProvider).setValue(std::nullopt);  // a connectivity change
    clock.runUntilIdle();
    EXPECT_EQ(views::pendingLoadCount(), before + 1) << answer;
  }
}

// A resize keeps the address line as it was built; what it was built from
// changing builds it again, at the next resize for the density's scale.
TEST_F(intranet_card, the_address_line_is_built_again_only_when_what_it_shows_changes) {
  QWidget host;
  auto* density = new views::DashboardDensityScope(&host, {views::DashboardDensity::standard, 1});
  auto* card = new IntranetIpCard(views::AppServices{cells}, &host);
  host.resize(400, 300);
  card->resize(300, 200);
  // Shown: a hidden widget hears of its size only when shown.
  host.show();
  // The line's one child of type T (the views have no meta-objects of
  // their own, so findChildren would take any widget).
  auto only = [&]<typename T>(T*) -> T* {
    const QObjectList children = card->addressLine()->children();
    return children.size() == 1 ? dynamic_cast<T*>(children.front()) : nullptr;
  };
  auto fitText = [&] { return only(static_cast<views::DashboardFitText*>(nullptr)); };
  auto lineHeight = [&] {
    views::DashboardFitText* t = fitText();
    return t ? card->addressLine()->minimumHeight() : -1;
  };
  ASSERT_NE(fitText(), nullptr);
  const int height = lineHeight();
  struct Case {
    const char* name;
    std::function<void()> change;
    bool rebuilt;
  };
  const std::vector<Case> cases = {
      {"a wider card", [&] { card->resize(340, 200); }, false},
      {"a narrower card", [&] { card->resize(280, 200); }, false},
      {"another address",
       [&] {
         cells.notifier(state::localIpProvider).setValue(std::string("10.0.0.7"));
         clock.runUntilIdle();
       },
       true},
      {"Allow LAN off", [&] { setLan(false); }, false},
      {"a larger scale, then a resize",
       [&] {
         density->set({views::DashboardDensity::standard, 1.5});
         card->resize(300, 220);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Watched: a new text may take the old one's address.
    const QPointer<views::DashboardFitText> before = fitText();
    ASSERT_NE(before, nullptr);
    c.change();
    ASSERT_NE(fitText(), nullptr);
    EXPECT_EQ(before.isNull(), c.rebuilt);
  }
  EXPECT_EQ(fitText()->text(), "10.0.0.7");
  EXPECT_GT(lineHeight(), height);
  // No address yet: the placeholder instead of the text.
  cells.notifier(state::localIpProvider).setValue(std::optional<std::string>());
  clock.runUntilIdle();
  EXPECT_EQ(fitText(), nullptr);
  EXPECT_NE(only(static_cast<ui::SkeletonText*>(nullptr)), nullptr);
}

TEST(intranet_copy_text, by_address_and_allow_lan) {
  EXPECT_EQ(intranetCopyText(std::nullopt, true, 7890), std::nullopt);
  EXPECT_EQ(intranetCopyText(std::string(), true, 7890), std::nullopt);
  EXPECT_EQ(intranetCopyText(std::string("10.0.0.2"), false, 7890), QString("10.0.0.2"));
  EXPECT_EQ(intranetCopyText(std::string("10.0.0.2"), true, 7891), QString("10.0.0.2:7891"));
}

TEST_F(intranet_card, takeover_rows_write_only_their_own_setting) {
  NetworkTakeoverCard card(views::AppServices{cells});
  card.resize(400, 220);
  ASSERT_EQ(card.rows().size(), 2u);
  const PatchDirarConfig patch = cells.read(state::patchDirarConfigProvider);
  const NetworkProps network = cells.read(state::networkSettingProvider);
  // A tap on the TUN row turns TUN on and leaves the rest of the patch alone.
  card.rows()[1]->block()->press()->accessiblePress();
  clock.runUntilIdle();
  PatchDirarConfig expected = patch;
  expected.tun.enable = !patch.tun.enable;
  EXPECT_EQ(cells.read(state::patchDirarConfigProvider), expected);
  EXPECT_EQ(cells.read(state::networkSettingProvider), network);
  // The system proxy row writes the network settings only.
  card.rows()[0]->block()->press()->accessiblePress();
  clock.runUntilIdle();
  EXPECT_EQ(cells.read(state::networkSettingProvider).systemProxy, !network.systemProxy);
  EXPECT_EQ(cells.read(state::patchDirarConfigProvider), expected);
  // Subtitles follow: "Port 7890" under a system proxy that is on.
  EXPECT_EQ(card.rows()[1]->value(), expected.tun.enable);
}

}  // namespace
}  // namespace quorvex::pages
