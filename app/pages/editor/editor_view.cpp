/*
 * Hosts one code component and keeps it in step with the page's arguments, the app settings, the
 * colour scheme and the find state. The first document creates the controllers in show(), and
 * buildBody() then makes the component once; later changes go through rebuildEditor(), which
 * refreshes the style objects and reconfigures that same component. The component holds bare
 * pointers to the controllers, so it must be destroyed before them. Work that would disturb a
 * running notification or frame is put off to a microtask or a post-frame callback.
 */
#include "app/pages/editor/editor_view.h"

#include "app/pages/editor/editor_completion_popup.h"

#include "app/l10n/app_localizations.h"
#include "app/native/native_lib.h"
#include "app/pages/editor/find_panel.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/expand/null_status.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/indicators/activity_indicator.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/scrollbar.h"
#include "app/ui_toolkit/ormell_app.h"
#include "app/ui_toolkit/popups/popup_menu.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/theme.h"
#include "app/ui_toolkit/typography.h"
#include "app/ui_toolkit/ui_localizations.h"
#include "app/ui_toolkit/rows/fade_box.h"
#include "app/ui_toolkit/scaffold/app_bar.h"
#include "app/views/null_status_illustration.h"

#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace quorvex {

// The view reads this only in its constructor, so a replacement must be in place before the view
// is made.
std::function<bool()> editorNativeReady = [] { return isNativeLibInitialized(); };

namespace {

// The loading state: the view in the surface colour with a spinner.
class EditorLoadingBox : public ui::View {
 public:
  explicit EditorLoadingBox(QWidget* parent = nullptr) : ui::View(parent) {
    spinner_ = new ui::ActivityIndicator(false, this);
  }
  // Takes all the space offered. An unbounded side counts as 0, since an infinite size could not
  // be laid out.
  QSizeF measure(const ui::BoxConstraints& c) const override {
    return QSizeF(c.hasBoundedWidth() ? c.maxWidth : 0, std::isfinite(c.maxHeight) ? c.maxHeight : 0);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    ui::View::resizeEvent(e);
    // The spinner is measured at its own size and then centred: 20 wide in a box of 400, it starts
    // at 190.
    const QSizeF s = ui::measureWidget(spinner_, ui::BoxConstraints::loose(QSizeF(size())));
    spinner_->setGeometry(QRectF(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s).toRect());
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), ui::colorScheme(this)->surface.toQColor());
  }

 private:
  ui::ActivityIndicator* spinner_;
};

// Nothing, at the size it is given.
class EditorEmptyBox : public ui::View {
 public:
  // Constraining a zero size gives the smallest size the constraints allow.
  QSizeF measure(const ui::BoxConstraints& c) const override { return c.constrain(QSizeF(0, 0)); }
};

// Runs `f` when the watched widget loses the keyboard focus.
class EditorFocusWatch : public QObject {
 public:
  // The target is the parent, so the watch cannot outlive the widget it filters.
  EditorFocusWatch(QWidget* target, std::function<void()> f) : QObject(target), f_(std::move(f)) {
    target->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The callback runs before the target handles the event, and the event is passed on, not
    // consumed.
    if (event->type() == QEvent::FocusOut && f_) f_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> f_;
};

}  // namespace

EditorView::EditorView(views::AppServices services, EditorViewArgs args, QWidget* parent)
    : ui::View(parent), services_(services), bindings_(services.cells), args_(std::move(args)) {
  // Until the component exists rebuildEditor() does nothing, so an early change only stores the
  // value, which makeConfig() reads later.
  bindings_.watchField(state::appSettingProvider, &AppSettingProps::editorLineWrap, [this](bool wrap) {
    if (wrap == lineWrap_) return;
    lineWrap_ = wrap;
    rebuildEditor();
  });
  bindings_.watchField(state::appSettingProvider, &AppSettingProps::editorFontSize, [this](EditorFontSize size) {
    // Compared in pixels, so two settings that map to the same size cause no rebuild.
    const double px = fontSize(size);
    if (px == fontSize_) return;
    fontSize_ = px;
    rebuildEditor();
  });
  // Must exist before show() or buildBody() runs: both end up in resizeEvent(), which uses it
  // without a null check.
  loading_ = new ui::FadeBox(new EditorEmptyBox(), Qt::AlignCenter, ui::FadeBox::Kind::fade, this);
  // Over the text until a load shows in it: presses go through to the text
  // (a document ready before the route settled never shows the load).
  loading_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  if (editorNativeReady()) {
    show(args_.document);
  } else {
    // Nothing clears this error later, so setArgs() loads no document into a view that started
    // without the library.
    error_ = QStringLiteral("The native library is not initialized");
    buildBody();
  }
  updateLoading();
}

// Teardown runs from the users to the used. The menu's callbacks refer to the controller, so it
// closes first; the find listener goes next, so that disposing cannot trigger a rebuild; the
// component follows, then the find controller, which was built on the text controller, and last
// the text controller itself.
EditorView::~EditorView() {
  closeMenu();
  if (find_ && findListener_) find_->removeListener(findListener_);
  delete editor_;
  editor_ = nullptr;
  if (find_) find_->dispose();
  find_.reset();
  if (controller_) controller_->dispose();
  controller_.reset();
}

void EditorView::setArgs(EditorViewArgs args) {
  const CodeForgeDocument* before = args_.document;
  // Compared before args_ is overwritten below. A change of routeSettled or onReady alone needs no
  // new configuration.
  const bool rebuild = args.readOnly != args_.readOnly || args.language != args_.language ||
                       args.schema != args_.schema || args.undoController != args_.undoController;
  args_ = std::move(args);
  if (!error_ && args_.document != before) show(args_.document);
  if (rebuild) {
    // The controller's function holds a bare pointer into completionSource_, so it is cleared
    // before the source is destroyed.
    if (controller_) controller_->completionSource = nullptr;
    completionSource_.reset();
    // The language shapes the theme, but updateStyles() compares only the scheme. Dropping the
    // theme forces it to be built again.
    theme_ = nullptr;
    colorScheme_.reset();
    rebuildEditor();
  }
  updateLoading();
}

void EditorView::search(bool replace) {
  // Before the first document there is no find controller, and the request is dropped, not
  // remembered.
  if (find_) find_->show(replace && !args_.readOnly);
}

// The first document is loaded at once and creates everything; a later one waits for the end of
// the frame. A null document leaves the present text in place.
void EditorView::show(const CodeForgeDocument* document) {
  if (!document) return;
  if (!controller_) {
    controller_ = std::make_unique<CodeForgeController>();
    // Loaded before the find controller and the component are made, so both start on the real
    // text.
    load(*document);
    find_ = std::make_unique<FindController>(*controller_);
    findActive_ = find_->isActive();
    findListener_ = find_->addListener([this] { handleFindChanged(); });
    buildBody();
    updateLoading();
    ui::FrameScheduler::instance().addPostFrameCallback(
        [this](auto) {
          if (args_.onReady) args_.onReady();
        },
        this);
    return;
  }
  // A later document: into the same controllers after a frame, with a
  // fresh history.
  ui::FrameScheduler::instance().addPostFrameCallback(
      [this](auto) {
        // Reads args_ again instead of keeping the pointer passed in: if the document changes
        // twice within a frame, both callbacks load the newest one, and a null one in the meantime
        // loads nothing.
        if (!args_.document || !controller_) return;
        load(*args_.document);
        // Cleared after the load, so undo cannot step back into the previous document.
        if (args_.undoController) args_.undoController->clear();
      },
      this);
}

void EditorView::load(const CodeForgeDocument& document) {
  controller_->load(document);
  // Puts the caret at the start, whatever selection the earlier document left behind.
  controller_->setSelection(TextSelection::collapsed(0));
}

// Makes either the error status or the component, each at most once, so it can be called again.
// Both are lowered because loading_, an older sibling, has to stay on top of them.
void EditorView::buildBody() {
  if (error_) {
    if (!status_) {
      const AppLocalizations& t = currentAppLocalizations();
      status_ = new ui::NullStatus(views::illustrationOf(views::NullStatusIllustration::error),
                                   t.editorUnavailable(), *error_, nullptr, this);
      status_->show();
      status_->lower();
    }
  } else if (controller_ && find_ && !editor_) {
    updateStyles();
    editor_ = new CodeEditor(makeConfig(), this);
    editor_->show();
    editor_->lower();
  }
  // A child made after the view got its size would see no resize event, so the geometry is applied
  // by hand.
  resizeEvent(nullptr);
}

void EditorView::rebuildEditor() {
  if (!editor_) return;
  updateStyles();
  editor_->reconfigure(makeConfig());
}

// Brings the style objects up to date before makeConfig() hands them over. The scheme is compared
// by value, and the theme and selection colours are replaced together, when the scheme differs or
// setArgs() has dropped the theme.
void EditorView::updateStyles() {
  ui::ColorSchemePtr scheme = ui::colorScheme(this);
  if (!colorScheme_ || !(*colorScheme_ == *scheme) || !theme_) {
    colorScheme_ = *scheme;
    theme_ = std::make_shared<const EditorTheme>(editorHighlightTheme(*scheme, args_.language));
    selectionStyle_ = std::make_shared<const CodeSelectionStyle>(
        CodeSelectionStyle{scheme->primary, ui::textSelectionColorOf(*scheme)});
  }
  const ui::TextStyle footnote = ui::textStyleOf(this, ui::AppTextStyle::footnote);
  const ui::TextStyle code = editorCodeTextStyle(fontSize_, footnote);
  // An equal style keeps its object: the component lays out again only on
  // a new one.
  if (!textStyle_ || !(*textStyle_ == code)) textStyle_ = std::make_shared<const ui::TextStyle>(code);
  gutterTextStyle_ = editorLineNumberStyle(footnote);
  // Line 1 starts below the bar's scrim too, which fades out over what lies
  // under it; scrolled, the text still passes under both.
  const double barInset =
      ui::appBarInset(this) + (ui::isInCompactSheet(this) ? 0.0 : ui::ScaffoldBar::kScrimExtension);
  const EdgeInsets padding = editorInnerPadding(findActive_, barInset, ui::bottomInset(this));
  if (!innerPadding_ || !(*innerPadding_ == padding)) innerPadding_ = std::make_shared<const EdgeInsets>(padding);
}

// Besides building the configuration, this sets the completion and clipboard hooks on the
// controller, so it has to run again whenever readOnly, the language or the schema changes.
CodeForgeConfig EditorView::makeConfig() {
  if (controller_) {
    controller_->onClipboardWriteFailed = tasks_.guard([this] { showClipboardWriteFailed(); });
    // The source is kept across rebuilds for font size, wrap or padding; setArgs() drops it when
    // its inputs change.
    if (!args_.readOnly && !completionSource_)
      completionSource_ = editorCompletionSource(args_.language, args_.schema);
    if (args_.readOnly) completionSource_.reset();
    // Words and the language's source only where the user can type.
    controller_->wordCompletion = !args_.readOnly;
    // The controller gets a function around a bare pointer, renewed on each pass so that it never
    // refers to a source reset above. With no source it gets an empty function.
    CompletionSource* source = completionSource_.get();
    controller_->completionSource =
        source ? CodeForgeCompletionSource([source](const CodeForgeCompletionRequest& r) { return source->call(r); })
               : CodeForgeCompletionSource();
  }
  CodeForgeConfig c;
  c.controller = controller_.get();
  c.findController = find_.get();
  c.undoController = args_.undoController;
  c.verticalScrollController = &vertical_;
  c.editorTheme = theme_;
  c.language = grammarFor(args_.language);
  c.textStyle = textStyle_;
  c.innerPadding = innerPadding_;
  c.selectionStyle = selectionStyle_;
  c.readOnly = args_.readOnly;
  c.lineWrap = lineWrap();
  c.gutterTextStyle = gutterTextStyle_;
  c.useSpaces = true;
  // Copied, so the builder does not reach back into the view; a new value arrives with the next
  // configuration.
  const bool readOnly = args_.readOnly;
  c.findPanelBuilder = [readOnly](CodeEditor& editor, FindController& find) -> QWidget* {
    return new FindPanel(find, readOnly, ui::appBarInset(&editor));
  };
  c.onContextMenuRequest = [this](CodeEditor&, const CodeForgeContextMenuRequest& request) {
    showContextMenu(request);
  };
  // A bare pointer is enough here because the destructor deletes the component before the
  // controller.
  CodeForgeController* controller = controller_.get();
  c.verticalScrollbarBuilder = [controller](CodeEditor&, const CodeForgeScrollbarDetails& details,
                                            QWidget* child) -> QWidget* {
    ui::ValueNotifier<std::int64_t>* line = details.lineNumber;
    // The hint ignores the scroll offset it is passed and reads the current line and line count
    // each time it is asked.
    return new ui::FloatingScrollbar(
        child, details.verticalController,
        [line, controller](double) { return editorScrollbarHint(line->value(), controller->lineCount()); }, true);
  };
  // Holds a share of the style, so it stays valid after the view has moved on to another one.
  c.suggestionPopupBuilder = [style = textStyle_](CodeEditor&, const CodeForgeSuggestionDetails& details,
                                                  QWidget* previous) -> QWidget* {
    return buildEditorCompletionPopup(details, style ? *style : ui::TextStyle{}, previous);
  };
  c.tabSize = 2;
  return c;
}

// From here on the forced value wins in lineWrap(); the setting still updates lineWrap_ but no
// longer shows.
void EditorView::forceLineWrap(bool wrap) {
  forcedWrap_ = wrap;
  rebuildEditor();
}

void EditorView::handleFindChanged() {
  // Only opening or closing the panel changes the padding, so other find notifications stop here
  // without a rebuild.
  if (!find_ || find_->isActive() == findActive_) return;
  // Set before the rebuild, since updateStyles() picks the top padding from it.
  findActive_ = find_->isActive();
  rebuildEditor();
}

void EditorView::updateLoading() {
  // Once the controller exists it stays until the destructor, so the load cannot come back for a
  // later document.
  const bool shown = args_.routeSettled && !error_ && !controller_;
  if (shown == loadingShown_) return;
  loadingShown_ = shown;
  loading_->setChild(shown ? static_cast<QWidget*>(new EditorLoadingBox()) : new EditorEmptyBox());
  // While the spinner shows, the box takes the presses; otherwise they reach the text below.
  loading_->setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
  loading_->raise();
}

void EditorView::resizeEvent(QResizeEvent* event) {
  // The event is null when buildBody() calls this only to place the children.
  if (event) ui::View::resizeEvent(event);
  if (editor_) editor_->setGeometry(rect());
  if (status_) status_->setGeometry(rect());
  loading_->setGeometry(rect());
}

void EditorView::dependenciesChanged() {
  ui::View::dependenciesChanged();
  // Scheme, text styles and insets are read from the surroundings, so a change in them has to go
  // through updateStyles() again.
  rebuildEditor();
}

void EditorView::showClipboardWriteFailed() {
  // Without a dialog service the failure goes unreported.
  if (DialogService* d = services_.dialogs())
    d->showBanner(currentAppLocalizations().clipboardWriteFailed(), DialogService::Level::error);
}

void EditorView::closeMenu() {
  // A QPointer, so it also reads null once the route has been destroyed elsewhere.
  if (!menu_) return;
  if (ui::PopupNavigator* nav = menu_->navigator()) nav->remove(menu_);
  menu_ = nullptr;
}

// Opens the menu at the press and closes it again as soon as the text, the selection or the focus
// it was built for has changed. The snapshot taken here is what later notifications are compared
// with.
void EditorView::showContextMenu(const CodeForgeContextMenuRequest& request) {
  ui::PopupNavigator* navigator = ui::PopupNavigator::of(this);
  QWidget* host = navigator ? navigator->host() : nullptr;
  if (!host || !controller_) return;
  const QPointF point = host->mapFromGlobal(request.position);
  // Shared by the item actions, the listener and the completion callback. While suspended is set,
  // changes made by the menu's own action are ignored; done means closing has begun, so it is not
  // started twice.
  struct Snapshot {
    TextSelection selection;
    std::int64_t version = 0;
    bool hadFocus = false;
    bool suspended = false;
    bool done = false;
  };
  auto snap = std::make_shared<Snapshot>();
  snap->selection = controller_->selection();
  snap->version = controller_->version();
  QWidget* field = editor_ ? static_cast<QWidget*>(editor_->field()) : nullptr;
  snap->hadFocus = field && field->hasFocus();

  const std::vector<EditorMenuEntry> entries =
      editorMenuEntries(snap->selection.isCollapsed(), request.readOnly, request.isAllSelected());
  // Returns before closeMenu(), so a menu that is already open stays.
  if (entries.empty()) return;
  closeMenu();
  const AppLocalizations& t = currentAppLocalizations();
  std::vector<ui::PopupMenuItem> items;
  CodeForgeController* controller = controller_.get();
  for (EditorMenuEntry e : entries) {
    ui::PopupMenuItem item;
    switch (e) {
      case EditorMenuEntry::cut:
        item.label = t.cut();
        item.glyph = ui::Glyphs::cut();
        item.action = request.cut;
        break;
      case EditorMenuEntry::copy:
        item.label = t.copy();
        item.glyph = ui::Glyphs::copy();
        item.action = request.copy;
        break;
      case EditorMenuEntry::paste: {
        item.label = t.paste();
        item.glyph = ui::Glyphs::paste();
        auto paste = request.paste;
        item.action = [paste, controller] {
          // Pasting yields a task that may finish later, so the controller takes charge of it
          // under the name "paste".
          if (paste) controller->detachCommand(paste(), "paste");
        };
        break;
      }
      case EditorMenuEntry::selectAll: {
        item.label = t.selectAll();
        item.glyph = ui::Glyphs::selectAll();
        auto selectAll = request.selectAll;
        // Selecting all changes the selection, which would otherwise count as outdated and close
        // the menu. The check is suspended during the call, and the new selection then becomes the
        // one to compare with. The watch comes first because the call may end the view, after
        // which controller_ must not be read.
        item.action = [selectAll, snap, watch = tasks_.watch(), this] {
          snap->suspended = true;
          if (selectAll) selectAll();
          snap->suspended = false;
          if (watch.alive() && controller_) snap->selection = controller_->selection();
        };
        break;
      }
    }
    items.push_back(std::move(item));
  }
  menuEntries_ = entries;
  ui::AnchoredPopupOptions options;
  options.modal = false;
  // The anchor is an empty rectangle at the press, in the host's coordinates, captured by value so
  // that it stays put when the text scrolls.
  auto* route = new ui::AnchoredPopupRoute(
      [point]() -> std::optional<QRectF> { return QRectF(point, QSizeF(0, 0)); }, ui::UiLocalizations::of(this).close(),
      [items](QWidget*) -> QWidget* { return new ui::PopupMenu(items); }, ui::PopupPlacement::belowPoint, options);
  route->setOrigin(this);
  menu_ = route;
  QPointer<ui::AnchoredPopupRoute> pushed(route);
  QPointer<QWidget> focusField(field);
  // Closes the menu once what it refers to has changed.
  auto outdated = [this, snap, pushed, focusField] {
    if (snap->suspended || snap->done || !pushed || !controller_) return;
    const bool changed = !(controller_->selection() == snap->selection) || controller_->version() != snap->version ||
                         (snap->hadFocus && !(focusField && focusField->hasFocus()));
    if (!changed) return;
    // Set before the removal is scheduled, so further notifications until then do not schedule
    // another.
    snap->done = true;
    // Not from inside the controller's notification: the listener goes with it.
    ui::FrameScheduler::instance().scheduleMicrotask(
        [this, pushed] {
          // Checked again because the menu may have been closed or destroyed before the microtask
          // runs.
          if (pushed && pushed->isActive() && pushed->navigator()) pushed->navigator()->remove(pushed);
          // Cleared only if it is still this route, as a newer menu may have taken its place.
          if (menu_ == pushed) menu_ = nullptr;
        },
        this);
  };
  const CodeForgeController::ListenerId listener = controller_->addListener(outdated);
  if (field) {
    auto* watcher = new EditorFocusWatch(field, outdated);
    // The watcher belongs to the field, so without this each opened menu would leave a filter
    // behind on it.
    QObject::connect(route, &QObject::destroyed, watcher, &QObject::deleteLater);
  }
  // Runs when the route completes, by whatever way. The snapshot is marked first since it is valid
  // even if the view is gone; everything after the watch check touches the view.
  navigator->push(route, [this, watch = tasks_.watch(), listener, snap, pushed] {
    snap->done = true;
    if (!watch.alive()) return;
    if (menu_ == pushed) menu_ = nullptr;
    // The route may complete inside a controller notification.
    ui::FrameScheduler::instance().scheduleMicrotask(
        [this, listener] {
          if (controller_) controller_->removeListener(listener);
        },
        this);
  });
}

}  // namespace quorvex
