// The page frame every screen is built in, as a page or in a sheet. A
// screen hands it a title, a body and descriptions of its actions; the
// scaffold places the leading back or close button by where the page is
// shown, folds the actions into three bar slots with "More", shows the
// selection buttons, trailing views, loading line, sort mode and, in a form
// sheet, the foot row of "Cancel" and the confirm action.
//
// A page may rebuild its arguments freely (setArgs); what must survive a
// rebuild (the search query, the sort flag) lives in the scaffold.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/color.h"
#include "app/ui_toolkit/popups/popup_menu_item.h"
#include "app/ui_toolkit/scaffold/icon_button_data.h"
#include "app/ui_toolkit/text_input/text_editing.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/view.h"
#include "app/views/focus_return.h"
#include "app/views/search_geometry.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace quorvex::ui {
class AppBar;
class FocusNode;
class OrmellScaffold;
class ScaffoldBar;
class BackLayerScope;
}  // namespace quorvex::ui

namespace quorvex::views {

class BarSearchLayer;
class KeywordStrip;
class SearchMotion;

// A page that can be searched passes one. An absent query: not searching; a
// present one (maybe empty): searching. The typed text goes straight to
// `onChanged` and is not kept here.
struct AppBarSearchState {
  std::function<void(const QString&)> onChanged;
  std::optional<QString> query;
  // The field's Return (optional).
  std::function<void()> onSubmitted = nullptr;
  AppBarSearchState withQuery(std::optional<QString> q) const {
    AppBarSearchState s = *this;
    s.query = std::move(q);
    return s;
  }
  bool searching() const { return query.has_value(); }
};

// One chip of the keyword strip under the bar. `key` is its identity: a
// chip keeps its state while the list around it changes.
struct ScaffoldKeyword {
  QString key;
  QString label;
  std::function<void()> onDeleted;  // given: the chip shows the remove glyph
  std::function<void()> onPressed;
  bool selected = false;
  bool startsSection = false;  // a 20 px gap before it instead of 8
  bool operator==(const ScaffoldKeyword& o) const {
    return key == o.key && label == o.label && selected == o.selected && startsSection == o.startsSection &&
           static_cast<bool>(onDeleted) == static_cast<bool>(o.onDeleted) &&
           static_cast<bool>(onPressed) == static_cast<bool>(o.onPressed);
  }
};
using ScaffoldKeywords = ui::ValueNotifier<std::vector<ScaffoldKeyword>>;

// Views are made by builders: the bar is rebuilt whenever its state changes.
using ViewBuilder = std::function<QWidget*()>;

struct ScaffoldArgs {
  QWidget* body = nullptr;  // taken over
  std::optional<ui::Color> backgroundColor;
  std::optional<QString> title;
  // Read on every build of the bar instead of `title` (a language switch
  // shows in the bar at once).
  std::function<QString()> titleText;
  ViewBuilder titleView;
  std::vector<ui::PopupMenuItem> titleMenuItems;
  bool isLoading = false;
  std::vector<ViewBuilder> trailing;
  std::optional<ui::IconButtonData> primaryAction;
  std::vector<ui::IconButtonData> actions;
  std::vector<ui::PopupMenuItem> menuItems;
  std::optional<ui::IconButtonData> confirmAction;
  std::optional<AppBarSearchState> searchState;
  std::vector<ui::IconButtonData> searchActions;
  bool keepSearchInBar = false;
  std::vector<ui::IconButtonData> selectionActions;
  // The keyword strip's chips (not owned; the page publishes new lists).
  ScaffoldKeywords* keywords = nullptr;
  std::optional<bool> resizeForKeyboard;
  bool sortable = false;
};

// Where the page is shown, decided on every build.
struct SheetPop {
  bool closesSheet = false;
  bool showsFootActions = false;
};
struct SheetForm {
  bool inBottomOrFormSheet = false;
  bool dockedSearch = false;
  std::optional<SheetPop> pop;
};
struct SheetPlace {
  bool inSheet = false;             // a sheet of any kind but a page sheet
  bool inBottomOrFormSheet = false;
  bool inSideSheet = false;
  bool inFormSheet = false;
  bool sheetHasNestedPages = false;  // the sheet offers a pop of its own
  bool canGoBack = false;
  bool mobile = false;
};
SheetForm sheetFormOf(const SheetPlace& place, bool hasConfirm, bool keepSearchInBar, bool hasSearch);

// The leading button by place.
enum class LeadingKind { none, back, close };
LeadingKind leadingKindOf(const SheetPlace& place, const SheetForm& form);

// Slots the selection buttons take: the first two share one.
int selectionSlots(std::size_t selectionActions);

// The sort toggle of a bar: sort glyph, "Sort".
ui::IconButtonData sortModeAction(QWidget* context, std::function<void()> onPressed, bool selected);

class Scaffold : public ui::View {
 public:
  explicit Scaffold(ScaffoldArgs args, QWidget* parent = nullptr);
  ~Scaffold() override;

  // A rebuild by the page. A new search state keeps the current query; none
  // closes a running search at once.
  void setArgs(ScaffoldArgs args);
  const ScaffoldArgs& args() const { return args_; }

  const std::optional<AppBarSearchState>& appBarState() const { return appBarState_; }
  bool isSorting() const { return sorting_; }
  bool isCompactBar() const { return compactBar_; }
  const SheetForm& sheetForm() const { return form_; }
  LeadingKind leadingKind() const { return leading_; }
  // What the bar shows now (tests and the overflow button read these).
  const std::vector<ui::IconButtonData>& barActions() const { return shown_; }
  const std::vector<ui::PopupMenuItem>& overflowItems() const { return overflow_; }

  // Opens the search (the bar's search button, Ctrl+F). The origin is
  // measured once the bar has been laid out.
  void openSearch();
  // Ctrl+F: handled (focus and select all, or open) only when the page has
  // a search, is not sorting and is frontmost; otherwise left to others.
  bool handleSearchShortcut(QKeyEvent* event);
  // The page's activity and, through every nested navigator, its route on top.
  bool isFrontmost() const;
  const std::optional<SearchOrigin>& searchOrigin() const { return origin_; }
  bool searchShown() const { return searchShown_; }
  SearchMotion& searchMotion();
  BarSearchLayer* barSearchLayer() const;
  KeywordStrip* keywordStrip() const;
  ui::TextEditingController& queryController() { return query_; }
  ui::FocusNode* searchFocus() const { return searchFocus_.get(); }
  // Closes a search in the bar; nothing when not searching.
  void handleExitSearching();
  void setSorting(bool sorting);

  ui::OrmellScaffold* frame() const { return frame_; }
  QWidget* body() const { return args_.body; }
  ui::AppBar* appBar() const { return bar_; }
  QWidget* footRow() const { return footRow_; }
  QWidget* dockedSearch() const { return docked_; }
  // The search button inside its group (none when it stands alone).
  QWidget* searchLeadView() const { return searchLeadView_; }

  QSizeF measure(const ui::BoxConstraints& constraints) const override;

 protected:
  void layoutChildren() override;
  void showEvent(QShowEvent* event) override;
  void dependenciesChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  // Neither shown nor the shown tab: what changes meanwhile can wait for the
  // show event (all of the home pager's tabs at once held the window at
  // each crossing of the phone width). Asks the tab first, so the page
  // hears when it becomes the shown one.
  bool outOfSight();

 private:
  // What the frame is made of besides the bar: the same shape keeps the frame.
  struct FrameShape {
    bool inSheet = false;
    bool compact = false;
    bool dockedSearch = false;
    bool footRow = false;
    ScaffoldKeywords* keywords = nullptr;
    std::optional<ui::Color> background;
    std::optional<bool> resizeForKeyboard;
    // A new title (a language switch) builds the whole frame: the bar alone
    // built again showed the old title's room.
    std::optional<QString> title;
    bool operator==(const FrameShape&) const = default;
    // A page's frame with no foot, footer or sheet of its own.
    bool plain() const { return !inSheet && !compact && !dockedSearch && !footRow; }
  };
  FrameShape frameShapeNow() const;
  SheetPlace placeNow();
  bool hasViewScope() const;
  void rebuild();
  // `keepFrame`: the frame may stay when only the bar differs.
  void rebuildFrame(bool keepFrame = false);
  QWidget* buildBar(QWidget* context);
  QWidget* buildLeading();
  void applyLeadingFade();
  QWidget* buildTitle(bool small);
  std::vector<QWidget*> buildActions();
  QWidget* buildSearchField(bool docked);
  QWidget* buildFootRow();
  void goBack();
  void closeSheet();
  void syncBackLayer();
  void startSearchMove();
  std::optional<QRectF> rectInBar(const QWidget* view) const;
  bool barLaidOut() const;
  std::optional<SearchOrigin> measureOrigin() const;
  void clearSearch();
  void returnSearchFocus(FocusReturn opener, int frames);
  QWidget* buildBarSearch(QWidget* field);
  QWidget* buildKeywords();
  bool searchInBar() const;
  // Tab reads the page as it is drawn: the bar, the keyword strip under it,
  // then the body.
  void orderKeyStops();
  void orderKeyStopsLater();

  ScaffoldArgs args_;
  // The language `args_.title` was read in: after a switch the bar says the
  // same title in the new language, so pages that hand in a plain text need
  // not rebuild for it.
  QString titleLocale_;
  // The bar bakes the theme's colours and the texts into what it builds.
  ui::LookStamp look_;
  std::optional<AppBarSearchState> appBarState_;
  ui::ValueNotifier<bool> loading_{false};
  ui::ValueNotifier<int> barRevision_{0};
  ui::TextEditingController query_;
  std::unique_ptr<ui::FocusNode> searchFocus_;
  ui::AnimationController leadingFade_;
  bool sorting_ = false;
  bool compactBar_ = true;
  SheetPlace place_;
  SheetForm form_;
  FrameShape frameShape_;
  LeadingKind leading_ = LeadingKind::none;
  std::vector<ui::IconButtonData> shown_;
  std::vector<ui::PopupMenuItem> overflow_;
  QPointer<QWidget> bodyHost_;
  ui::OrmellScaffold* frame_ = nullptr;
  ui::AppBar* bar_ = nullptr;
  QPointer<QWidget> leadingBox_;
  QWidget* footRow_ = nullptr;
  QWidget* docked_ = nullptr;
  ui::BackLayerScope* backLayer_ = nullptr;
  bool building_ = false;
  bool orderPending_ = false;
  // A change that the frame of an inactive tab follows once it is shown.
  bool framePending_ = false;
  std::unique_ptr<SearchMotion> motion_;
  std::optional<SearchOrigin> origin_;
  // The control that opened the search, given the focus back on its close.
  FocusReturn searchOpener_;
  bool searchShown_ = false;
  bool openPending_ = false;
  bool searchFocused_ = false;  // the search field held the focus when last heard
  int openTries_ = 0;
  QPointer<QWidget> barStack_, leadView_, searchLeadView_;
  QPointer<QWidget> layer_;  // a BarSearchLayer
  QPointer<QWidget> strip_;  // a KeywordStrip
};

// A plain settings-style page: a title and a body, nothing else.
class BaseScaffold : public Scaffold {
 public:
  BaseScaffold(QString title, QWidget* body, QWidget* parent = nullptr);
  // The title read anew on every build (it follows the language).
  BaseScaffold(std::function<QString()> title, QWidget* body, QWidget* parent = nullptr);
};

}  // namespace quorvex::views
