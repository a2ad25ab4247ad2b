/*
 * Assembles the tools page from three blocks in a stored-position list, and the advanced
 * configuration page from two. Cell changes and language changes end in a refresh of the list,
 * which calls the block builders again, so the rows are made from present state and need no
 * updating one by one. While building, each block also records its row titles for rowTitles(). A
 * row carries a page builder, which mostly looks up its target by route.
 */
#include "app/pages/tools/tools_view.h"

#include "app/features/tools/tools_choices.h"
#include "app/models/app_settings.h"
#include "app/pages/tools/tools_glyphs.h"
#include "app/pages/tools/tools_parts.h"
#include "app/providers/state/navigation_state.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/rows/list_sections.h"
#include "app/views/list_item.h"
#include "app/views/page_glyphs.h"
#include "app/views/scaffold.h"

#include <QEvent>
#include <QResizeEvent>

#include <algorithm>

namespace quorvex::pages {

namespace {

using ListItem = views::ListItem;

// Rows open with forceFull unless the caller says otherwise; only the navigation rows pass a flag
// of their own.
ListItem* openRow(const QString& title, ui::GlyphPtr glyph, ListItem::PageBuilder page, bool forceFull = true) {
  views::ListItemOpenArgs a;
  a.leading = toolsIcon(std::move(glyph));
  a.forceFull = forceFull;
  return ListItem::open(toolsText(title), std::move(page), std::move(a));
}

// An empty locale is a valid choice and is shown with the default text.
QString localeText(const std::optional<l10n::Locale>& locale, const AppLocalizations& t) {
  return locale ? localeLabel(*locale) : t.defaultText();
}

}  // namespace

ToolsView::ToolsView(views::AppServices services, QWidget* parent) : PageHost(parent), services_(services) {
  // The count of 3 has to agree with the cases in buildBlock() and with the size of titles_. The
  // key lets a later tools page start at the place this one was left.
  list_ = new ToolsList([] { return std::size_t(3); }, [this](std::size_t i) { return buildBlock(i); }, "tools");
  views::ScaffoldArgs args;
  args.title = toolsTexts(this).tools();
  args.body = list_;
  scaffold_ = new views::Scaffold(std::move(args), this);
  setFillsOnly();
  hostPage(scaffold_);
  // Bound after the list exists, because the callbacks use list_ directly.
  bindings_.onChange(state::moreToolsSelectorStateProvider, [this](const auto&) { list_->refresh(); });
  // Only the developer mode and the locale are compared, so a change in another setting leaves the
  // rows alone.
  bindings_.onFieldChange(
      state::appSettingProvider, [](const AppSettingProps& s) { return std::make_pair(s.developerMode, s.locale); },
      [this](const auto&) { list_->refresh(); });
}

// Cuts the cell callbacks before members and child widgets are torn down, so that no change can
// reach the list in the meantime.
ToolsView::~ToolsView() { bindings_.clear(); }

QWidget* ToolsView::buildBlock(std::size_t index) {
  switch (index) {
    case 0: return navigationBlock();
    case 1: return settingsSection();
    default: return otherSection();
  }
}

QWidget* ToolsView::navigationBlock() {
  const auto& items = services_.cells.read(state::moreToolsSelectorStateProvider).navigationItems;
  titles_[0].clear();
  // The list still counts this block when there are no items, so a gap of zero height takes its
  // place and no empty section is drawn.
  if (items.empty()) return new ToolsGap(0);
  std::vector<QWidget*> rows;
  for (const state::NavigationItem& item : items) {
    // The row opens at full size only if moreFull is among the item's modes; an item without it
    // passes false.
    const bool full = std::find(item.modes.begin(), item.modes.end(), NavigationItemMode::moreFull) != item.modes.end();
    const QString title = pageLabelText(item.label);
    titles_[0].push_back(title);
    // Builder, label and services are copied into the row's function, as it can run long after
    // this loop and after the item list has changed.
    state::PageBuilder builder = item.builder;
    const PageLabel page = item.label;
    const views::AppServices services = services_;
    rows.push_back(openRow(title, views::pageGlyph(item.glyph), [builder, services, page]() -> QWidget* {
      // The item's own builder has the first say. If there is none, or it returns null, the page
      // comes from the route with the label's enum name.
      if (builder)
        if (QWidget* built = builder(nullptr)) return built;
      return routePage(services, std::string(enumName(page)));
    }, full));
  }
  return ui::generateSection(std::move(rows));
}

QWidget* ToolsView::settingsSection() {
  const AppLocalizations& t = toolsTexts(this);
  const views::AppServices services = services_;
  const AppSettingProps& settings = services_.cells.read(state::appSettingProvider);

  // The choice type is optional because the default is one of the choices: an empty value goes to
  // chooseLocale() just as a chosen language does.
  auto* locale = ListItem::options<std::optional<l10n::Locale>>(
      [services](const std::optional<l10n::Locale>& chosen) { tools::chooseLocale(services.cells, chosen); },
      tools::localeChoices(), [&t](const std::optional<l10n::Locale>& l) { return localeText(l, t); },
      toolsText(t.language()), tools::currentLocaleChoice(settings.locale), toolsIcon(ToolsGlyphs::locale()));
  // Each build of the section replaces this pointer, and as a QPointer it turns null when the list
  // deletes the row.
  localeRow_ = locale;

  // Gives back a page builder that holds its own copy of the route. The lookup happens when that
  // builder runs, so a route without a screen throws then and not while the section is built.
  auto page = [services](std::string route, const QString&) {
    return [services, route = std::move(route)]() { return routePage(services, route); };
  };
  std::vector<QWidget*> rows{
      locale,
      openRow(t.theme(), ToolsGlyphs::theme(), page("tools/theme", t.theme())),
      openRow(t.hotkeyManagement(), ToolsGlyphs::keyboard(), page("tools/hotkeys", t.hotkeyManagement())),
      openRow(t.backupAndRestore(), ToolsGlyphs::backup(), page("tools/backup", t.backupAndRestore())),
      openRow(t.advancedConfig(), ToolsGlyphs::wrench(), page("tools/advanced", t.advancedConfig())),
      openRow(t.general(), ToolsGlyphs::gear(), page("tools/general", t.general())),
  };
  // Listed in the same order as the rows above; a row added there needs its title here too.
  titles_[1] = {t.language(), t.theme(), t.hotkeyManagement(), t.backupAndRestore(), t.advancedConfig(), t.general()};
  return ui::generateSection(std::move(rows), t.settings());
}

QWidget* ToolsView::otherSection() {
  const AppLocalizations& t = toolsTexts(this);
  const views::AppServices services = services_;
  std::vector<QWidget*> rows;
  titles_[2].clear();
  // Row and title are added together, so the recorded titles match what is shown: two entries
  // while developer mode is on, one otherwise.
  if (services_.cells.read(state::appSettingProvider).developerMode) {
    rows.push_back(openRow(t.developerMode(), ToolsGlyphs::chip(), [services] {
      return routePage(services, "tools/developer");
    }));
    titles_[2].push_back(t.developerMode());
  }
  rows.push_back(openRow(t.about(), ToolsGlyphs::info(), [services] {
    return routePage(services, "tools/about");
  }));
  titles_[2].push_back(t.about());
  return ui::generateSection(std::move(rows), t.other());
}

// A block's titles are recorded when it is built, so one that has not yet come into view has an
// empty entry.
std::vector<std::vector<QString>> ToolsView::rowTitles() const { return titles_; }

void ToolsView::changeEvent(QEvent* event) {
  View::changeEvent(event);
  if (event->type() != QEvent::LanguageChange) return;
  views::ScaffoldArgs next;
  next.title = toolsTexts(this).tools();
  // The arguments are replaced as a whole, so the present body has to be handed on; that keeps the
  // same list, and its scroll position with it.
  next.body = scaffold_->args().body;
  scaffold_->setArgs(std::move(next));
  list_->refresh();
}

// ---- the advanced configuration hub ----

QWidget* advancedConfigView(const views::AppServices& services) {
  // The services are captured by value because the list calls this after the function has
  // returned. Reading the localizations inside gives each later build the language of that moment.
  auto build = [services](std::size_t index) -> QWidget* {
    const AppLocalizations& t = currentAppLocalizations();
    auto page = [services](std::string route, const QString&) {
      return [services, route = std::move(route)]() { return routePage(services, route); };
    };
    if (index == 0) {
      // "DNS" is the same word in every language.
      const QString dns = QStringLiteral("DNS");
      return ui::generateSection({
          openRow(t.network(), ToolsGlyphs::network(), page("tools/advanced/network", t.network())),
          openRow(dns, views::pageGlyph("dns"), page("tools/advanced/dns", dns)),
          openRow(t.addedRules(), ToolsGlyphs::addedRules(), page("tools/advanced/rules", t.addedRules())),
          openRow(t.script(), ToolsGlyphs::script(), page("tools/advanced/scripts", t.script())),
      });
    }
    // Serves index 1, the only other one with a count of 2.
    return ui::generateSection(
        {
            openRow(t.proxies(), views::pageGlyph("proxies"), page("tools/advanced/proxies", t.proxies())),
            openRow(t.ruleProviders(), ToolsGlyphs::ruleProviders(),
                    page("tools/advanced/rule-providers", t.ruleProviders())),
            openRow(t.filters(), ToolsGlyphs::filters(), page("tools/advanced/filters", t.filters())),
            openRow(t.iconSets(), ToolsGlyphs::iconSets(), page("tools/advanced/icon-sets", t.iconSets())),
        },
        t.customResources());
  };
  // No storage key is passed, so this page starts at the top each time it is created.
  auto* list = new ToolsList([] { return std::size_t(2); }, build);
  return new views::BaseScaffold(currentAppLocalizations().advancedConfig(), list);
}

}  // namespace quorvex::pages
