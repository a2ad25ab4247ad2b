/*
 * Builds the proxies page around one fixed host widget whose child is either the tab view or the
 * list view. State arrives through a single watch and goes to apply, which compares it with the
 * last state and then swaps the body, rebuilds the bar, or both. Menu picks take the other
 * direction: they edit the stored style, and the change returns through that watch. The page's own
 * style, given by its route, outranks the stored one until a menu pick drops it. The route's
 * builder at the end turns a path and its arguments into such a page.
 */
#include "app/pages/proxies/proxies_view.h"

#include "app/l10n/app_localizations.h"
#include "app/models/enum_table.h"
#include "app/pages/proxies/proxies_glyphs.h"
#include "app/pages/proxies/proxies_list_view.h"
#include "app/pages/proxies/proxies_tab_view.h"
#include "app/pages/proxies/proxies_text.h"
#include "app/providers/actions/action_providers.h"
#include "app/providers/actions/proxies_action.h"
#include "app/providers/state/busy_keys.h"
#include "app/providers/state/proxies_view.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/views/app_glyphs.h"
#include "app/views/route_table.h"

#include "app/models/view_states.h"

#include <QEvent>
#include <QTimer>

namespace quorvex::pages {

namespace {

// Holds the body of the chosen style, filling it.
class ProxiesBody : public ui::SingleChildView {
 public:
  // Takes all the room offered, whatever the child would ask for, so that the tab or list view
  // gets the full body.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    return QSizeF(c.constrainWidth(c.maxWidth), c.constrainHeight(c.maxHeight));
  }
};

// Makes a submenu with one item per value and a check on the one equal to `current`. The checks
// are a snapshot: the menu has to be built again to show a later choice.
template <class E>
ui::PopupMenuItem optionEntry(const QString& label, ui::GlyphPtr glyph, E current,
                              const std::vector<std::pair<E, QString>>& values, std::function<void(E)> choose) {
  ui::PopupMenuItem entry;
  entry.label = label;
  entry.glyph = std::move(glyph);
  for (const auto& [value, text] : values) {
    ui::PopupMenuItem item;
    item.label = text;
    item.checked = value == current;
    const E v = value;
    item.action = [choose, v] { choose(v); };
    entry.subItems.push_back(item);
  }
  return entry;
}

}  // namespace

ProxiesView::ProxiesView(const views::AppServices& services, bool inSheet, std::optional<ProxiesType> style,
                         QWidget* parent)
    : views::Scaffold(views::ScaffoldArgs{}, parent), services_(services), bindings_(services.cells),
      inSheet_(inSheet), forced_(style) {
  // Made before the watch below, because apply reaches it through applyStyle and rebuild. It lives
  // as long as the page's body does, while its child changes with the style.
  host_ = new ProxiesBody();
  // The groups come once the core has answered: a picture of the page
  // waits for them (a few seconds at most, on the frame clock, so that a
  // run on the virtual clock does not wait them out in real time).
  auto pending = std::make_shared<std::unique_ptr<views::PendingLoad>>(std::make_unique<views::PendingLoad>());
  // The wait sits behind a shared pointer because three places may end it: the timer, the arrival
  // of the groups and the destructor. Whichever comes first resets the inner pointer, and the
  // later resets find it null and do nothing.
  pendingGroups_ = pending;
  ui::FrameScheduler::instance().startTimer(std::chrono::seconds(6), [pending] { pending->reset(); }, this);
  bindings_.watch(state::proxiesViewStateProvider, [this](const state::ProxiesViewState& s) { apply(s); });
}

ProxiesView::~ProxiesView() {
  // Ends the watch first, so that no state reaches apply while the page is being taken down.
  bindings_.clear();
  // A page that goes (no groups to show after all) waits for nothing more;
  // its timer would hold the wait for its full length.
  pendingGroups_->reset();
}

void ProxiesView::apply(const state::ProxiesViewState& s) {
  // The comparison needs the previous state, so it comes before `applied_` is overwritten. The
  // steps below read the new one.
  const state::ProxiesViewChange change = state::proxiesViewChange(applied_, s);
  applied_ = s;
  if (change.groupsArrived) pendingGroups_->reset();
  // The style goes before the bar: rebuild looks at `tabStyle_`, which applyStyle sets, to decide
  // whether the test and scroll buttons belong there.
  if (change.style) applyStyle();
  if (change.bar) rebuild();
}

void ProxiesView::applyStyle() {
  // Before the first state the default style stands in. The conditional makes a temporary, which
  // the reference keeps alive to the end of the method.
  const ProxiesStyleProps& style = applied_ ? applied_->style : ProxiesStyleProps{};
  const bool tab = forced_.value_or(style.type) == ProxiesType::tab;
  // The same flag alone is not enough to return. On the first call `tabStyle_` is already false,
  // yet for list style there is no list view, so one has to be made.
  if (tab == tabStyle_ && (tab ? tab_ != nullptr : list_ != nullptr)) return;
  tabStyle_ = tab;
  auto* body = static_cast<ProxiesBody*>(host_);
  // The old view goes before the new one is made, so at most one of `tab_` and `list_` is set.
  // Pointers taken from tabView() or listView() do not outlive a change of style.
  delete tab_;
  tab_ = nullptr;
  delete list_;
  list_ = nullptr;
  if (tab) {
    tab_ = new ProxiesTabView(services_);
    body->setChild(tab_);
  } else {
    list_ = new ProxiesListView(services_);
    body->setChild(list_);
  }
}

void ProxiesView::updateStyle(const std::function<ProxiesStyleProps(ProxiesStyleProps)>& change) {
  const bool wasForced = forced_.has_value();
  // Let go of before the edit, so that an apply set off by the edit already goes by the stored
  // style. `wasForced` remembers that there was one.
  forced_.reset();
  bindings_.edit(state::proxiesStyleSettingProvider, [&](const ProxiesStyleProps& p) { return change(p); });
  // A stored change comes back through the watch, which applies it. Only a
  // style of the page's own let go of is shown here: it may leave nothing new
  // to store, and then nothing comes back.
  if (wasForced) {
    applyStyle();
    rebuild();
  }
}

std::vector<ui::PopupMenuItem> ProxiesView::buildMenuItems() const {
  const AppLocalizations& t = textsOf(this);
  // The method is const so that it can be read from outside, but the picks must change the page.
  // They run later, behind the guard put on them below.
  auto* self = const_cast<ProxiesView*>(this);
  std::vector<ui::PopupMenuItem> items;
  const ProxiesStyleProps style = applied_ ? applied_->style : ProxiesStyleProps{};
  // The style actually shown, forced or stored. It sets the check in the first submenu and decides
  // below whether the icon styles are offered.
  const ProxiesType type = forced_.value_or(style.type);
  items.push_back(optionEntry<ProxiesType>(t.style(), ProxiesGlyphs::style(), type,
                                           {{ProxiesType::tab, t.tab()}, {ProxiesType::list, t.list()}},
                                           [self](ProxiesType v) {
                                             self->updateStyle([v](ProxiesStyleProps p) {
                                               p.type = v;
                                               return p;
                                             });
                                           }));
  items.push_back(optionEntry<ProxiesSortType>(
      t.sort(), views::AppGlyphs::sort(), style.sortType,
      {{ProxiesSortType::none, t.defaultText()}, {ProxiesSortType::delay, t.delay()}, {ProxiesSortType::name, t.name()}},
      [self](ProxiesSortType v) {
        self->updateStyle([v](ProxiesStyleProps p) {
          p.sortType = v;
          return p;
        });
      }));
  items.push_back(optionEntry<ProxiesLayout>(
      t.layout(), ProxiesGlyphs::layout(), style.layout,
      {{ProxiesLayout::loose, t.loose()}, {ProxiesLayout::standard, t.standard()}, {ProxiesLayout::tight, t.tight()}},
      [self](ProxiesLayout v) {
        self->updateStyle([v](ProxiesStyleProps p) {
          p.layout = v;
          return p;
        });
      }));
  items.push_back(optionEntry<ProxyCardType>(
      t.size(), ProxiesGlyphs::size(), style.cardType,
      {{ProxyCardType::loose, t.loose()}, {ProxyCardType::standard, t.standard()}, {ProxyCardType::compact, t.compact()}},
      [self](ProxyCardType v) {
        self->updateStyle([v](ProxiesStyleProps p) {
          p.cardType = v;
          return p;
        });
      }));
  // Icon styles are offered in list style alone. Since `type` is fixed when the menu is built, a
  // change of style needs a rebuild to add or drop this entry.
  if (type == ProxiesType::list) {
    items.push_back(optionEntry<ProxiesIconStyle>(t.iconStyle(), ProxiesGlyphs::iconStyle(), style.iconStyle,
                                                  {{ProxiesIconStyle::filled, t.iconStyleFilled()},
                                                   {ProxiesIconStyle::plain, t.iconStylePlain()},
                                                   {ProxiesIconStyle::hidden, t.iconStyleHidden()}},
                                                  [self](ProxiesIconStyle v) {
                                                    self->updateStyle([v](ProxiesStyleProps p) {
                                                      p.iconStyle = v;
                                                      return p;
                                                    });
                                                  }));
  }
  ui::PopupMenuItem hide;
  hide.label = t.hideTimeoutProxies();
  hide.glyph = ui::Glyphs::visibilityOff();
  hide.checked = style.hideTimeoutProxies;
  hide.section = ui::PopupMenuSection{};
  hide.action = [self] {
    self->updateStyle([](ProxiesStyleProps p) {
      // Flips the value stored at the time of the pick, not the one the check mark was built from.
      p.hideTimeoutProxies = !p.hideTimeoutProxies;
      return p;
    });
  };
  items.push_back(hide);
  // The menu is a window of its own that may outlast the page: its picks
  // end with the page's scope.
  std::function<void(ui::PopupMenuItem&)> guard = [&](ui::PopupMenuItem& item) {
    // Entries with a submenu have no action of their own, so an empty action is left empty and the
    // recursion reaches the items below. The lambda calls itself by name, which is why it is a
    // std::function and not `auto`.
    if (item.action) item.action = tasks_.guard(std::move(item.action));
    for (ui::PopupMenuItem& sub : item.subItems) guard(sub);
  };
  for (ui::PopupMenuItem& item : items) guard(item);
  return items;
}

// Puts together the complete scaffold arguments on each call, so a button or menu left out here is
// absent from the new set. The body is the same `host_` every time; the view inside it is not made
// anew.
void ProxiesView::rebuild() {
  const AppLocalizations& t = textsOf(this);
  views::ScaffoldArgs a;
  a.title = t.proxies();
  a.body = host_;
  a.isLoading = applied_ && applied_->loading;
  state::Container* cells = &services_.cells;
  // The callback holds the container and not the page: typed text goes straight into the query
  // cell of the proxies tag.
  a.searchState = views::AppBarSearchState{
      [cells](const QString& text) { cells->notifier(state::queryProvider(QueryTag::proxies)).setValue(text.toStdString()); },
      std::nullopt};
  if (tabStyle_) {
    ui::IconButtonData test;
    test.glyph = ProxiesGlyphs::lightning();
    test.tooltip = t.delayTest();
    test.isLoading = applied_ && applied_->testing;
    // The bar's buttons are the page's own.
    test.onPressed = [this] {
      // Looked up at the press, not when the button is built: `tab_` is null in list style and is
      // replaced when the style changes.
      if (tab_) tab_->delayTestCurrentGroup();
    };
    a.primaryAction = test;
    if (!inSheet_) {
      ui::IconButtonData scroll;
      scroll.glyph = ProxiesGlyphs::target();
      scroll.tooltip = t.scrollToSelected();
      scroll.onPressed = [this] {
        if (tab_) tab_->scrollToGroupSelected();
      };
      a.actions.push_back(scroll);
    }
  }
  // A sheet gets neither the options menu nor the scroll button, but keeps the search and, in tab
  // style, the delay test.
  if (!inSheet_) a.menuItems = buildMenuItems();
  setArgs(std::move(a));
}

void ProxiesView::changeEvent(QEvent* event) {
  views::Scaffold::changeEvent(event);
  // The title, tooltips and menu labels are plain strings fetched in rebuild, so a new language
  // needs them fetched again.
  if (event->type() == QEvent::LanguageChange) rebuild();
}

void registerProxiesRoutes() {
  views::RouteEntry entry;
  entry.name = "proxies";
  entry.isPage = true;
  entry.takesSubPages = true;
  // The sheet path is matched first and whole, and returns before the style argument is looked at.
  // For the page itself a missing style leaves the stored one in charge, while an unknown name
  // such as "grid" raises a RouteError and does not fall back.
  entry.builder = [](const views::AppServices& services, const views::RouteArgs& args) -> QWidget* {
    // The groups as the dashboard's card shows them in a sheet.
    if (args.subPages == std::vector<std::string>{"sheet"}) return new ProxiesView(services, true);
    if (!args.subPages.empty()) throw views::RouteError("unknown proxies page (sheet)");
    std::optional<ProxiesType> style;
    if (auto s = args.value("style")) {
      style = enumFromName<ProxiesType>(*s);
      if (!style) throw views::RouteError("unknown proxies style: " + *s + " (tab or list)");
    }
    // Opened by route, the page is not the navigation's shown page, whose
    // change is what refreshes the groups: ask for them once.
    services.action(state::proxiesActionProvider).updateGroupsDebounce();
    return new ProxiesView(services, false, style);
  };
  views::routeTable().add(std::move(entry));
}

}  // namespace quorvex::pages
