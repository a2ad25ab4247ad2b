// The dashboard's cards over the app state: the profile card's counts read
// from the configuration file (and "—" past the size limit), the service
// manager's locked last switch and its drag written to the settings and
// followed by the card.
#include "app/pages/dashboard/profiles_card.h"
#include "app/pages/dashboard/service_status_card.h"

#include "app/common/scheduler.h"
#include "app/features/dashboard/profile_figures.h"
#include "app/l10n/app_localizations.h"
#include "app/models/app_settings.h"
#include "app/models/profile.h"
#include "app/providers/actions/action_context.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/profiles_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/service_status.h"
#include "app/providers/state/setup_values.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/buttons/styled_button.h"
#include "app/ui_toolkit/buttons/styled_text.h"
#include "app/ui_toolkit/indicators/skeleton.h"
#include "app/views/dashboard/dashboard_kit.h"
#include "app/ui_toolkit/rows/reorderable_list.h"
#include "app/ui_toolkit/values/switch.h"
#include "tests/support/recording_dialogs.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <thread>

namespace quorvex::pages {
namespace {

using namespace std::chrono_literals;

struct page_cards : ::testing::Test {
  ~page_cards() override {
    current.reset();
    ConfigCountsWatch::setConfigPathForTesting(std::nullopt);
    ConfigCountsWatch::resetCacheForTesting();
  }
  // Runs the loop until `done` or the deadline; the counts come from a worker.
  bool until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      clock.runUntilIdle();
      std::this_thread::yield();
    }
    return true;
  }
  // `yaml` written as the configuration file the counts are read from,
  // with a current profile over it.
  state::Container& countsOver(const std::string& yaml) {
    const std::string path = (configDir.path() + "/config.yaml").toStdString();
    std::ofstream(path) << yaml;
    ConfigCountsWatch::resetCacheForTesting();
    ConfigCountsWatch::setConfigPathForTesting(path);
    Profile profile = Profile::normal("local");
    profile.id = 7;
    current.emplace(std::vector<state::Container::Override>{
        {&state::currentProfileProvider, [profile]() -> std::any { return std::optional<Profile>(profile); }}});
    return *current;
  }
  VirtualScheduler clock;
  ScopedScheduler installed{clock};
  ui::ScopedVirtualClock frames;
  testing_support::ScopedDialogs dialogs;
  state::Container cells;
  QTemporaryDir configDir;
  std::optional<state::Container> current;
};

TEST_F(page_cards, counts_of_the_config_file_appear_without_a_set_up_and_not_past_the_limit) {
  ASSERT_TRUE(configDir.isValid());
  state::Container& cells =
      countsOver("proxy-groups:\n  - {name: a, type: select, proxies: [p1]}\n  - {name: b, type: select, proxies: [p1]}\n"
                 "proxies:\n  - {name: p1, type: direct}\n  - {name: p2, type: direct}\n  - {name: p3, type: direct}\n"
                 "rules:\n  - MATCH,a\n");
  const std::string path = (configDir.path() + "/config.yaml").toStdString();
  {
    ProfilesCard card(views::AppServices{cells});
    card.resize(360, 200);
    card.show();
    EXPECT_TRUE(until([&] { return card.countTexts() == QStringList({"2", "3", "1"}); }))
        << card.countTexts().join(",").toStdString();
  }

  // One byte past 8 MiB is not read: every count shows "—".
  {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    const std::string head = "rules:\n  - MATCH,DIRECT\n# ";
    f << head << std::string(static_cast<std::size_t>(dashboard::kMaxCountedConfigBytes + 1) - head.size() - 1, 'x')
      << '\n';
  }
  ConfigCountsWatch::resetCacheForTesting();
  ProfilesCard card(views::AppServices{cells});
  card.resize(360, 200);
  card.show();
  const QString dash = QString::fromUtf8("—");
  EXPECT_TRUE(until([&] { return card.countTexts() == QStringList({dash, dash, dash}); }))
      << card.countTexts().join(",").toStdString();
}

// The detail sheet opened while its counts load: a placeholder in each count
// tile, no figure (a 0 would read as a count), then the file's counts.
TEST_F(page_cards, the_detail_sheet_shows_no_figure_while_its_counts_load) {
  ASSERT_TRUE(configDir.isValid());
  state::Container& cells = countsOver(
      "proxy-groups:\n  - {name: a, type: select, proxies: [p1]}\n"
      "proxies:\n  - {name: p1, type: direct}\n  - {name: p2, type: direct}\n"
      "rules:\n  - MATCH,a\n  - MATCH,a\n  - MATCH,a\n");
  std::unique_ptr<QWidget> sheet(makeProfileDetailSheet(views::AppServices{cells}));
  sheet->resize(400, 700);
  sheet->show();
  const auto blocks = [&] {
    std::vector<views::DashboardBlock*> out;
    for (QWidget* w : sheet->findChildren<QWidget*>())
      if (auto* b = dynamic_cast<views::DashboardBlock*>(w); b && b->isVisibleTo(sheet.get())) out.push_back(b);
    return out;
  };
  // The tiles' texts: each tile is a value over its label.
  const auto figures = [&] {
    QStringList out;
    for (auto* block : blocks()) {
      std::vector<ui::StyledText*> texts;
      for (QWidget* w : block->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<ui::StyledText*>(w)) texts.push_back(t);
      if (texts.size() == 2) out << texts[0]->text();
    }
    return out;
  };
  const auto placeholders = [&] {
    int n = 0;
    for (auto* block : blocks())
      for (QWidget* w : block->findChildren<QWidget*>()) n += dynamic_cast<ui::SkeletonText*>(w) != nullptr;
    return n;
  };
  EXPECT_TRUE(figures().isEmpty()) << figures().join(",").toStdString();
  EXPECT_EQ(placeholders(), 4);
  EXPECT_TRUE(until([&] { return figures().size() == 4; })) << figures().join(",").toStdString();
  EXPECT_EQ(figures(), QStringList({"1", "2", "3", "0"}));
  EXPECT_EQ(placeholders(), 0);
}

std::vector<std::string> idsOf(const state::ServiceTargets& targets) {
  std::vector<std::string> out;
  for (ServiceTarget t : targets) out.emplace_back(serviceTargetId(t));
  return out;
}

TEST_F(page_cards, the_last_enabled_service_is_locked_and_a_drag_reaches_the_settings_and_the_card) {
  const state::ServiceTargets all = cells.read(state::serviceTargetsProvider);
  ASSERT_EQ(all.size(), 13u);
  // Everything off but the first.
  cells.notifier(state::appSettingProvider).update([&](AppSettingProps p) {
    for (std::size_t i = 1; i < all.size(); ++i) p.disabledServices.emplace_back(serviceTargetId(all[i]));
    return p;
  });
  clock.runUntilIdle();
  std::unique_ptr<QWidget> manager(makeServiceManageView(views::AppServices{cells}));
  manager->resize(400, 1200);
  manager->show();
  frames->pump();
  // The toolkit's views carry no meta-object: found by their C++ type.
  ui::OrmellReorderableListView* list = nullptr;
  for (QWidget* w : manager->findChildren<QWidget*>())
    if (!list) list = dynamic_cast<ui::OrmellReorderableListView*>(w);
  ASSERT_NE(list, nullptr);
  // The switch of each of the 13 rows.
  const auto switches = [&] {
    std::vector<ui::Switch*> out;
    for (std::size_t i = 0; i < 13; ++i)
      if (QWidget* row = list->rowFor(i))
        for (QWidget* w : row->findChildren<QWidget*>())
          if (auto* s = dynamic_cast<ui::Switch*>(w)) {
            out.push_back(s);
            break;
          }
    return out;
  };
  ASSERT_EQ(switches().size(), 13u);
  int on = 0, locked = 0;
  for (ui::Switch* s : switches()) {
    if (s->value()) ++on;
    if (s->value() && !s->switchEnabled()) ++locked;
  }
  EXPECT_EQ(on, 1);
  EXPECT_EQ(locked, 1);

  // With two on, both can be switched off.
  cells.notifier(state::appSettingProvider).update([&](AppSettingProps p) {
    p.disabledServices.erase(p.disabledServices.begin());
    return p;
  });
  clock.runUntilIdle();
  frames->pump();
  locked = 0;
  for (ui::Switch* s : switches())
    if (s->value() && !s->switchEnabled()) ++locked;
  EXPECT_EQ(locked, 0);

  // A drag of the first row below the second.
  cells.notifier(state::appSettingProvider).update([](AppSettingProps p) {
    p.disabledServices.clear();
    return p;
  });
  clock.runUntilIdle();
  ServiceStatusCard card(views::AppServices{cells}, 2);
  card.resize(360, 220);
  card.show();
  frames->pump();
  clock.runUntilIdle();
  // The first row moved below the second.
  list->reorder(0, 1);
  clock.runUntilIdle();
  frames->pump();
  clock.runUntilIdle();
  std::vector<std::string> expected = idsOf(all);
  std::swap(expected[0], expected[1]);
  EXPECT_EQ(idsOf(cells.read(state::serviceTargetsProvider)), expected);
  const nlohmann::json json = cells.read(state::appSettingProvider).toJson();
  ASSERT_TRUE(json.contains("serviceOrder"));
  EXPECT_EQ(json["serviceOrder"].get<std::vector<std::string>>(), expected);
  ASSERT_GE(card.views().size(), 2u);
  EXPECT_EQ(serviceTargetId(card.views()[0].target), expected[0]);
  EXPECT_EQ(serviceTargetId(card.views()[1].target), expected[1]);
}

// Marks the profile busy (the card puts a spinner where the sync button
// was) until the gate opens.
struct GatedUpdate final : ProfilesAction {
  GatedUpdate(ActionContext& context, state::Container& cells)
      : ProfilesAction(context, ProfilesEnvironment{}), cells_(cells) {}
  Task<void> updateProfile(Profile profile, bool) override {
    ++started;
    state::UpdatingMark busy(cells_.notifier(state::updatingKeysProvider), profile.updatingKey());
    auto waiting = gate.task();
    co_await waiting;
  }
  state::Container& cells_;
  Completer<void> gate;
  int started = 0;
};

// The header's first icon button is the sync button (the details chevron
// follows it); its centre in the card.
QPoint syncButtonAt(QWidget* card) {
  QPoint at(1 << 20, 0);
  // The toolkit's views carry no meta-object of their own.
  for (QWidget* w : card->findChildren<QWidget*>()) {
    auto* b = dynamic_cast<ui::IconButton*>(w);
    if (!b || !b->isVisible()) continue;
    const QPoint c = b->mapTo(card, b->rect().center());
    if (c.x() < at.x()) at = c;
  }
  return at;
}

QPoint focusAt(QWidget* card) {
  QWidget* f = QApplication::focusWidget();
  return f && card->isAncestorOf(f) ? f->mapTo(card, f->rect().center()) : QPoint(-1, -1);
}

// By the keyboard: Tab to the card's sync button, the key presses it, the
// button gives way to a spinner and the focus falls to nowhere; when the
// sync ends the focus is on the sync button built in its place (unless the
// user moved it meanwhile).
TEST_F(page_cards, the_sync_button_pressed_by_key_has_the_focus_again_when_the_sync_ends) {
  Profile profile = Profile::normal("Home", "https://a.example/s");
  profile.id = 7;
  std::unique_ptr<GatedUpdate> action;
  state::Container cells(std::vector<state::Container::Override>{
      {&state::currentProfileProvider, [profile]() -> std::any { return std::optional<Profile>(profile); }},
      {&state::profilesActionProvider, [&]() -> std::any { return static_cast<ProfilesAction*>(action.get()); }}});
  ActionContext context(cells);
  action = std::make_unique<GatedUpdate>(context, cells);
  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
    SCOPED_TRACE(key == Qt::Key_Space ? "space" : "return");
    QWidget window;
    window.resize(240, 200);
    new views::DashboardDensityScope(&window, {views::DashboardDensity::compact, 1});
    auto* card = new ProfilesCard(views::AppServices{cells}, &window);
    card->setGeometry(0, 0, 240, 160);
    auto* other = new QWidget(&window);  // a control beside the card
    other->setFocusPolicy(Qt::StrongFocus);
    other->setGeometry(0, 170, 20, 20);
    window.show();
    QApplication::setActiveWindow(&window);
    window.setFocus();
    const QPoint sync = syncButtonAt(card);
    for (int i = 0; i < 6 && focusAt(card) != sync; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(focusAt(card), sync);
    const QPointer<QWidget> pressed = QApplication::focusWidget();
    const int before = action->started;
    QTest::keyClick(pressed, key);
    clock.runUntilIdle();
    ASSERT_EQ(action->started, before + 1);
    EXPECT_TRUE(!QApplication::focusWidget() || QApplication::focusWidget() == &window);
    // Once more, the user tabs on meanwhile: the focus is left where it went.
    const bool movesOn = key == Qt::Key_Return;
    if (movesOn) other->setFocus(Qt::TabFocusReason);
    action->gate.complete();
    clock.runUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_FALSE(pressed) << "the card was built anew";
    if (movesOn) {
      EXPECT_EQ(QApplication::focusWidget(), other);
    } else {
      EXPECT_EQ(focusAt(card), sync);
    }
    action->gate = Completer<void>();
  }
}

// The meta text beside the profile's name gives way first: its type
// shrinks, then the name's, then it is hidden; the name is never cut while
// the meta shows.
TEST(profile_title, the_meta_shrinks_before_the_name_and_is_hidden_before_the_name_is_cut) {
  struct Case {
    const char* name;
    double title, meta, room, expected;
  };
  const Case cases[] = {
      {"both whole", 80, 60, 150, 60},
      {"meta shrinks", 80, 60, 130, 50},
      {"meta at 75 %, the name shrinks", 80, 60, 110, 45},
      {"both at 75 %", 80, 60, 105, 45},
      {"hidden", 80, 60, 104, 0},
      {"no meta", 80, 0, 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double meta = profileMetaWidth(c.title, c.meta, c.room);
    EXPECT_DOUBLE_EQ(meta, c.expected);
    // What is left holds the name at 75 % at least.
    if (meta > 0) {
      EXPECT_GE(c.room - meta, 0.75 * c.title);
    }
  }
}

// The card's other width choices: a word is kept while it and what stands
// beside it fit in the inner width, the counts' gaps narrow before a column
// gets too narrow for its label's longest word.
TEST(profile_card_fit, words_are_kept_while_they_fit_and_the_gaps_narrow_first) {
  struct Case {
    const char* name;
    double a, b, c, inner;
    bool expected;
  };
  // "Updated 3 min ago" (a) beside the meta (b), 12 px apart.
  const Case updated[] = {
      {"fits", 150, 60, 0, 222, true},
      {"one px short", 150, 60, 0, 221, false},
      {"no meta", 150, 0, 0, 162, true},
  };
  for (const Case& c : updated) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(profileUpdatedWordFits(c.a, c.b, c.inner), c.expected);
  }
  // "42 %" (a), " used" (b) and the traffic (c), 12 px apart: the word
  // and the traffic shrink together to 75 % before the word is left out.
  struct Scaled {
    const char* name;
    double inner, scale;
  };
  const Scaled used[] = {
      {"fits", 182, 1},
      {"one px short", 181, 0.95},
      {"at the smallest", 149.5, 0.75},
      {"past the smallest", 149, 0},
  };
  for (const Scaled& c : used) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(profileUsedScale(40, 30, 100, c.inner), c.scale);
  }
  // As measured at each step: a step whose texts measure wider than its
  // share of the whole ones does not fit where the share would (0.75
  // measures 106, not 97.5).
  const std::array<double, kProfileUsedSteps> measured{130, 124, 118, 112, 110, 106};
  const Scaled atSteps[] = {{"whole", 182, 1}, {"at 0.85", 164, 0.85}, {"at 0.8", 162, 0.8},
                            {"0.75 measures wider", 157.9, 0}, {"0.75 fits", 158, 0.75}};
  for (const Scaled& c : atSteps) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(profileUsedScale(40, measured, c.inner), c.scale);
  }
  EXPECT_EQ(profileStatsGap(200, 232), 16);
  EXPECT_EQ(profileStatsGap(200, 231), 8);
}

// A width that changes no choice re-places the card: what was built stays.
// One that changes a choice builds it again with the other text.
TEST_F(page_cards, the_profile_card_is_built_again_only_when_a_width_choice_changes) {
  Profile profile = Profile::normal("Home", "https://a.example/s");
  profile.id = 7;
  profile.lastUpdateDate = localNow();
  state::Container cells(std::vector<state::Container::Override>{
      {&state::currentProfileProvider, [profile]() -> std::any { return std::optional<Profile>(profile); }}});
  QWidget window;
  new views::DashboardDensityScope(&window, {views::DashboardDensity::standard, 1});
  auto* card = new ProfilesCard(views::AppServices{cells}, &window);
  card->setGeometry(0, 0, 420, 200);
  window.resize(420, 200);
  window.show();
  const QString whole = card->updateText();
  ASSERT_NE(whole, QString());
  const QPointer<QWidget> built = card->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(built);
  card->setGeometry(0, 0, 400, 200);
  EXPECT_TRUE(built) << "re-placed, not built again";
  EXPECT_EQ(card->updateText(), whole);
  EXPECT_EQ(built->width(), 400);
  card->setGeometry(0, 0, 120, 200);
  EXPECT_FALSE(built) << "built again for the narrower choice";
  EXPECT_NE(card->updateText(), whole);
  EXPECT_TRUE(whole.endsWith(card->updateText())) << whole.toStdString() << " / " << card->updateText().toStdString();
}

// A service badge painted again from its kept picture: as painted afresh
// (recorded, where nothing is kept), within the rounding of one blend; a
// new dot or fill shows at once.
TEST(ServiceBadgePicture, KeptPictureLandsAsThePaintingWould) {
  auto theme = ui::ThemeData::make({});
  QWidget host;
  new ui::Theme(&host, theme);
  auto* badge = new ServiceBadge(ServiceTarget::google, 40, 12, &host);
  badge->setGeometry(3, 5, 40, 40);
  auto compare = [&](double dpr) {
    QImage ground(int(50 * dpr), int(50 * dpr), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < ground.height(); ++y)
      for (int x = 0; x < ground.width(); ++x) ground.setPixel(x, y, qRgb((x * 11) & 255, (y * 7) & 255, 90));
    ground.setDevicePixelRatio(dpr);
    QPicture recorded;
    badge->render(&recorded, QPoint(), QRegion(), QWidget::RenderFlags());
    QImage fresh = ground.copy();
    {
      QPainter p(&fresh);
      p.drawPicture(QPointF(3, 5), recorded);
    }
    int worst = 0;
    for (int pass = 0; pass < 2; ++pass) {
      QImage kept = ground.copy();
      badge->render(&kept, QPoint(3, 5), QRegion(), QWidget::RenderFlags());
      for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x) {
          const QRgb a = kept.pixel(x, y), b = fresh.pixel(x, y);
          worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                            std::abs(qBlue(a) - qBlue(b))});
        }
    }
    return worst;
  };
  EXPECT_LE(compare(1), 2);
  EXPECT_LE(compare(2), 2);
  badge->setDot(ui::Color::fromArgb(0xFF20C040));
  EXPECT_LE(compare(1), 2);
  badge->setFill(ui::Color::fromArgb(0xFFE04030));
  badge->setActive(false);
  EXPECT_LE(compare(1), 2);
}

}  // namespace
}  // namespace quorvex::pages
