/*
 * Checks the layer that ties one field of a settings record, kept in a container cell, to a
 * settings row or a page. A FieldSource bundles reading, watching and writing that field; a row
 * built on it shows the value and sends the user's edit back the same way. CellBindings holds a
 * page's subscriptions and ends them when it is cleared or destroyed. The fixture seeds two cells
 * and counts the changes of the proxy configuration, so a test can tell a real write from one that
 * was skipped.
 */
#include "app/views/cell_bindings.h"

#include "app/common/scheduler.h"
#include "app/models/app_settings.h"
#include "app/models/patch_config.h"
#include "app/providers/state/settings_cells.h"
#include "app/providers/state/theme_values.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/views/cell_field.h"
#include "app/views/forms/config_items.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvex::views {
namespace {

using P = PatchDirarConfig;

// Captures the bare pointer, so the text must outlive the builder; the callers pass string
// literals. The localizations are ignored, which keeps the labels the same in any language.
views::LabelBuilder named(const char* text) {
  return [text](const AppLocalizations&) { return QString::fromUtf8(text); };
}

// There is no default branch, so a compiler can warn about an enumerator added later. The empty
// string covers a value outside the three.
QString stackName(TunStack s) {
  switch (s) {
    case TunStack::gvisor: return "gVisor";
    case TunStack::system: return "System";
    case TunStack::mixed: return "Mixed";
  }
  return {};
}

struct binding : ::testing::Test {
  // The counter is attached after both cells are seeded, so the seeding is not part of what it is
  // meant to count. It listens to the configuration cell alone; changes to the app settings do not
  // move it.
  binding() {
    cells.notifier(state::appSettingProvider).setValue(AppSettingProps{});
    cells.notifier(state::patchDirarConfigProvider).setValue(PatchDirarConfig{});
    writes = cells.listen(state::patchDirarConfigProvider, [this](const auto*, const auto&) { ++changes; });
  }
  const P& patch() { return cells.read(state::patchDirarConfigProvider); }
  // The update receives the current record as a copy, lets the caller alter it and returns it
  // whole, so fields the caller leaves alone keep their values.
  void set(const std::function<void(P&)>& change) {
    cells.notifier(state::patchDirarConfigProvider).update([&](P p) {
      change(p);
      return p;
    });
  }
  void setApp(const std::function<void(AppSettingProps&)>& change) {
    cells.notifier(state::appSettingProvider).update([&](AppSettingProps p) {
      change(p);
      return p;
    });
  }

  // Declared first, so the virtual clock is in place before the container is built and is taken
  // down after it.
  ui::ScopedVirtualClock clock;
  state::Container cells;
  // Holds the listener alive for the whole test; declared after the container, it ends before the
  // container does.
  state::Subscription writes;
  int changes = 0;
};

// A member, a field of a field, and a getter with its setter: each source
// reads the cell, follows it, and writes its field alone, once.
TEST_F(binding, AFieldSourceReadsFollowsAndWritesOneField) {
  FieldSource<bool> lan = cellField(cells, state::patchDirarConfigProvider, &P::allowLan);
  FieldSource<bool> tun = cellField(cells, state::patchDirarConfigProvider, &P::tun, &Tun::enable);
  // Presents an enum as a switch: true stands for always and false for off, and reading gives
  // false for any mode other than always. The setter returns the complete record, not just the
  // field.
  FieldSource<bool> lookup = cellField(
      cells, state::patchDirarConfigProvider, [](const P& p) { return p.findProcessMode == FindProcessMode::always; },
      [](P p, bool on) {
        p.findProcessMode = on ? FindProcessMode::always : FindProcessMode::off;
        return p;
      });
  struct Case {
    const char* name;
    FieldSource<bool>* field;
    std::function<void(P&)> elsewhere;  // the same field changed by someone else
    // Reads the record directly, so the result of a write is not judged by the source under test.
    std::function<bool(const P&)> value;
  };
  const Case cases[] = {
      {"member", &lan, [](P& p) { p.allowLan = true; }, [](const P& p) { return p.allowLan; }},
      {"nested", &tun, [](P& p) { p.tun.enable = true; }, [](const P& p) { return p.tun.enable; }},
      {"getter", &lookup, [](P& p) { p.findProcessMode = FindProcessMode::always; },
       [](const P& p) { return p.findProcessMode == FindProcessMode::always; }},
  };
  // Each round starts from a default record, since the round before has changed the port and one
  // of the fields.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set([](P& p) { p = PatchDirarConfig{}; });
    std::vector<bool> seen;
    // Lives for one round only, so the watch of one case is gone before the next begins.
    state::Subscription watching = c.field->watch([&](const bool& v) { seen.push_back(v); });
    EXPECT_EQ(seen, std::vector<bool>{false}) << "fires at once";
    EXPECT_FALSE(c.field->read());

    set([](P& p) { p.mixedPort = 7891; });
    EXPECT_EQ(seen.size(), 1u) << "another field changing fires nothing";
    set(c.elsewhere);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(c.field->read());

    // The field is already true from the change made elsewhere, so writing true must leave the
    // counter alone, and writing false must raise it by exactly one. The watcher has then seen
    // false, true, false.
    const int before = changes;
    c.field->write(true);
    EXPECT_EQ(changes, before) << "an equal value writes nothing";
    c.field->write(false);
    EXPECT_EQ(changes, before + 1);
    EXPECT_FALSE(c.value(patch()));
    EXPECT_EQ(patch().mixedPort, 7891) << "the rest of the record stays";
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
  }
}

// Each kind of settings row over a source: it shows the cell, follows a
// change made elsewhere, and the user's edit persists.
TEST_F(binding, ARowOfEachKindShowsItsFieldAndWritesTheEdit) {
  // The rows are raw pointers given to this widget as children, so Qt deletes them together with
  // it.
  auto host = std::make_unique<QWidget>();
  auto* toggle = toggleRow(cellField(cells, state::patchDirarConfigProvider, &P::allowLan), named("Allow LAN"));
  auto* choice = bindOptions(cellField(cells, state::patchDirarConfigProvider, &P::tun, &Tun::stack),
                             {TunStack::gvisor, TunStack::system, TunStack::mixed}, stackName, named("Stack"));
  // The normaliser trims what was typed before it is stored, which is why " wlan0 " further down
  // ends up as "wlan0".
  auto* text = textRow(cellField(cells, state::patchDirarConfigProvider, &P::interfaceName), named("Interface"),
                       {.normaliser = [](const QString& s) { return std::optional(s.trimmed()); }});
  for (QWidget* w : {static_cast<QWidget*>(toggle), static_cast<QWidget*>(choice), static_cast<QWidget*>(text)})
    w->setParent(host.get());

  // Collects the labels of the ticked menu entries; an entry with no checked state counts as
  // unticked.
  auto checked = [&] {
    QStringList out;
    for (const auto& item : choice->item()->optionsMenuItems())
      if (item.checked.value_or(false)) out << item.label;
    return out;
  };
  EXPECT_FALSE(toggle->value());
  // The number is the position in the offered list: the default stack, mixed, is third and so has
  // index 2.
  EXPECT_EQ(choice->value(), (ConfigOption{2, "Mixed"}));
  EXPECT_EQ(choice->item()->optionsValueLabel(), "Mixed");
  EXPECT_EQ(checked(), QStringList{"Mixed"});
  EXPECT_EQ(text->value(), QString());

  set([](P& p) {
    p.allowLan = true;
    p.tun.stack = TunStack::gvisor;
    p.interfaceName = "eth0";
  });
  EXPECT_TRUE(toggle->value());
  // Looks at the list item as well as the row, because the item's action carries the value the
  // switch is drawn from. std::get throws if the item holds another kind of action.
  EXPECT_TRUE(std::get<ListItem::ToggleAction>(toggle->item()->action()).value);
  EXPECT_EQ(choice->value(), (ConfigOption{0, "gVisor"}));
  EXPECT_EQ(checked(), QStringList{"gVisor"});
  EXPECT_EQ(text->value(), "eth0");

  // Three edits follow, made through the callbacks a user would trigger: the switch goes off, menu
  // entry 1 picks System, and the text is trimmed and stored. Each must reach the cell as one
  // change, hence the plus three.
  const int before = changes;
  std::get<ListItem::ToggleAction>(toggle->item()->action()).onChanged(false);
  EXPECT_FALSE(patch().allowLan);
  choice->item()->optionsMenuItems()[1].action();
  EXPECT_EQ(patch().tun.stack, TunStack::system);
  text->handleResult(QStringLiteral(" wlan0 "));
  EXPECT_EQ(patch().interfaceName, "wlan0");
  EXPECT_EQ(changes, before + 3);
  // The rows also show their own edits, read back after the write.
  EXPECT_EQ(choice->item()->optionsValueLabel(), "System");
  EXPECT_EQ(text->value(), "wlan0");
}

// A value outside the offered ones is shown by its own name, with no
// option checked; choosing one writes it.
TEST_F(binding, AChoiceOutsideItsOptionsShowsItsOwnNameUnchecked) {
  auto host = std::make_unique<QWidget>();
  auto* choice = bindOptions(cellField(cells, state::appSettingProvider, &AppSettingProps::delayTestTimeout),
                             {1000, 5000}, [](const Int& ms) { return QString::number(ms) + " ms"; }, named("Timeout"));
  choice->setParent(host.get());
  // The default of 8000 is not among 1000 and 5000, so the index is -1 while the label still comes
  // from the naming function. Picking entry 0 later turns this into index 0 with "1000 ms".
  EXPECT_EQ(choice->value(), (ConfigOption{-1, "8000 ms"}));
  for (const auto& item : choice->item()->optionsMenuItems()) EXPECT_FALSE(item.checked.value_or(false));
  choice->item()->optionsMenuItems()[0].action();
  EXPECT_EQ(cells.read(state::appSettingProvider).delayTestTimeout, 1000);
  EXPECT_EQ(choice->value(), (ConfigOption{0, "1000 ms"}));
}

TEST_F(binding, AnotherFieldChangingFiresNothing) {
  CellBindings bindings(cells);
  int fired = 0;
  bindings.watchField(state::appSettingProvider, &AppSettingProps::autoLaunch, [&](bool) { ++fired; });
  EXPECT_EQ(fired, 1) << "fires at once with the current value";
  // Both writes do change the record in the cell, so the count stays at 1 only because the watch
  // compares its own field.
  setApp([](AppSettingProps& p) { p.hideIp = true; });
  setApp([](AppSettingProps& p) { p.developerMode = true; });
  EXPECT_EQ(fired, 1);
  setApp([](AppSettingProps& p) { p.autoLaunch = true; });
  EXPECT_EQ(fired, 2);
}

// The change-only forms stay quiet now and then follow the cell as watch
// does: the whole value on any change, the field only on its own.
TEST_F(binding, ChangeOnlyBindingsSkipTheValueNow) {
  CellBindings bindings(cells);
  std::vector<bool> values;
  std::vector<bool> fields;
  bindings.onChange(state::appSettingProvider, [&](const AppSettingProps& p) { values.push_back(p.autoLaunch); });
  bindings.onFieldChange(state::appSettingProvider, &AppSettingProps::autoLaunch,
                         [&](bool on) { fields.push_back(on); });
  EXPECT_TRUE(values.empty());
  EXPECT_TRUE(fields.empty());
  setApp([](AppSettingProps& p) { p.hideIp = true; });
  setApp([](AppSettingProps& p) { p.autoLaunch = true; });
  // The hideIp change reports the whole record while autoLaunch is still false, and the second
  // change reports true. The field form skips the first and sees only true.
  EXPECT_EQ(values, (std::vector<bool>{false, true}));
  EXPECT_EQ(fields, (std::vector<bool>{true}));
  // Ends both subscriptions while the container lives on, so the next write adds to neither list.
  bindings.clear();
  setApp([](AppSettingProps& p) { p.autoLaunch = false; });
  EXPECT_EQ(values.size(), 2u);
  EXPECT_EQ(fields.size(), 1u);
}

// A watch made by a cell's own helper ends with the bindings that hold it.
TEST_F(binding, AHeldWatchEndsWithTheBindings) {
  auto bindings = std::make_unique<CellBindings>(cells);
  std::vector<state::Argb> seen;
  // The subscription comes from a helper and not from CellBindings itself; hold takes it over so
  // that it shares the lifetime of the rest.
  bindings->hold(state::listenPlatformColors(cells, [&](const state::PlatformColors& c) { seen.push_back(c.accentColor); }));
  auto accent = [](state::Argb a) {
    state::PlatformColors c;
    c.accentColor = a;
    return c;
  };
  state::setPlatformColors(cells, accent(0xff112233));
  // A single entry also shows that listening did not report the colors already present.
  EXPECT_EQ(seen, (std::vector<state::Argb>{0xff112233}));
  bindings.reset();
  state::setPlatformColors(cells, accent(0xff445566));
  EXPECT_EQ(seen.size(), 1u);
}

// A page holds its bindings and its rows; both kinds of subscription end
// with it, so a later change reaches nothing of the closed page.
TEST_F(binding, ClosingThePageEndsEverySubscription) {
  int fired = 0;
  FieldSource<bool> autoLaunch = cellField(cells, state::appSettingProvider, &AppSettingProps::autoLaunch);
  FieldSource<bool> counted = autoLaunch;
  // Wraps the row's watch so that each delivery to the row is counted too. The original watch is
  // captured as a copy, because calling it through the replaced member would make the wrapper call
  // itself.
  counted.watch = [&fired, watch = autoLaunch.watch](std::function<void(const bool&)> changed) {
    return watch([&fired, changed = std::move(changed)](const bool& v) {
      ++fired;
      changed(v);
    });
  };
  // The bindings are a member and the row is a child widget. On destruction the member goes first,
  // and then the QWidget base deletes the row, whose own watch ends with it.
  struct Page : QWidget {
    Page(state::Container& cells, int& fired, FieldSource<bool> row) : bindings(cells) {
      bindings.watch(state::appSettingProvider, [&fired](const AppSettingProps&) { ++fired; });
      bindings.watchField(state::appSettingProvider, &AppSettingProps::autoLaunch, [&fired](bool) { ++fired; });
      toggleRow(std::move(row), named("Auto launch"))->setParent(this);
    }
    CellBindings bindings;
  };
  auto page = std::make_unique<Page>(cells, fired, counted);
  // The row's watch is kept by the row, so only the two made through the bindings are counted
  // here.
  EXPECT_EQ(page->bindings.size(), 2u);
  // Each of the three watches fires once on being set up: the whole record, the field and the row.
  // The change to autoLaunch then reaches all three again, giving 6.
  EXPECT_EQ(fired, 3);
  setApp([](AppSettingProps& p) { p.autoLaunch = true; });
  EXPECT_EQ(fired, 6);
  page.reset();
  // Alters two fields in one update after the page is gone; either surviving kind of watch would
  // push the count past 6.
  setApp([](AppSettingProps& p) {
    p.autoLaunch = false;
    p.locale = "ja";
  });
  EXPECT_EQ(fired, 6);
}

}  // namespace
}  // namespace quorvex::views
