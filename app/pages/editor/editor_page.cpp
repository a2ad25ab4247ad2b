/*
 * Shows one text in an editor and carries it from load to save. open() starts a load whose
 * document goes to show() at once, or waits in pending_ until didSettleRoute() runs. rebuild()
 * then copies the page's state into the view, the blocker and the bar. Changes to the undo
 * history, title or text controller meet in syncBarState(), which redraws the bar only when one of
 * its flags changed. Saving and leaving both commit the composition first, then give the caller a
 * reader of the text, not a copy. The coroutines work on the page itself, so the destructor
 * cancels them before anything else.
 */
#include "app/pages/editor/editor_page.h"

#include <QTimer>

#include "app/common/app_exception.h"
#include "app/common/common_print.h"
#include "app/l10n/app_localizations.h"
#include "app/pages/editor/editor_glyphs.h"
#include "app/pages/editor/editor_view.h"
#include "app/providers/state/settings_cells.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/glyphs/glyphs.h"
#include "app/ui_toolkit/navigator/navigator.h"
#include "app/ui_toolkit/navigator/pop_scope.h"
#include "app/ui_toolkit/navigator/route_motion_hold.h"
#include "app/ui_toolkit/popups/popup_route.h"
#include "app/ui_toolkit/text_input/input_decoration.h"
#include "app/ui_toolkit/text_input/text_field.h"
#include "app/views/route_table.h"
#include "app/views/scaffold.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QShortcut>

#include <exception>

namespace quorvex {

namespace {

// Reads through the page's controller while the page lives.
class PageEditedContent final : public EditorContent {
 public:
  PageEditedContent(LifeWatch page, QPointer<EditorView> view) : page_(page), view_(view) {}
  Task<QString> readText() override { return reader().readText(); }
  Task<QByteArray> readBytes() override { return reader().readBytes(); }

 private:
  // Checked again on each read, so a callback that keeps its reader after the page has gone gets a
  // StateError, not a dangling controller.
  CodeForgeController& reader() {
    if (!page_ || !view_ || !view_->controller()) throw StateError("editor closed");
    return *view_->controller();
  }
  LifeWatch page_;
  QPointer<EditorView> view_;
};

// Takes every pointer press while a save is pending.
class EditorPressBlocker : public QWidget {
 public:
  explicit EditorPressBlocker(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_NoSystemBackground); }

 protected:
  // An accepted event stops here, where an ignored one would go on to the parent widget. Keys are
  // not taken, so handleSave() has to check saving_ itself when Ctrl+S comes during a save.
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        e->accept();
        return true;
      default:
        return QWidget::event(e);
    }
  }
};

// The page's body: the view, with the blocker over it.
class EditorPageBody : public ui::View {
 public:
  using ui::View::View;
  QWidget* content = nullptr;
  QWidget* blocker = nullptr;

 protected:
  // Either pointer may still be null: the constructor fills them in one after the other once the
  // body exists.
  void layoutChildren() override {
    if (content) content->setGeometry(rect());
    if (blocker) blocker->setGeometry(rect());
  }
};

// The text is taken by value so that it lives in the coroutine's own frame for as long as the
// parse runs.
Task<std::optional<CodeForgeDocument>> documentFromText(QString text) {
  co_return co_await CodeForgeDocument::fromText(std::move(text));
}

// Does nothing on an empty optional, so callers need not check whether a document was ever loaded.
void disposeDocument(std::optional<CodeForgeDocument>& d) {
  if (d) d->dispose();
  d.reset();
}

}  // namespace

EditorPage::EditorPage(views::AppServices services, EditorPageArgs args, QWidget* parent)
    : PageHost(parent), services_(services), bindings_(services.cells), args_(std::move(args)), title_(args_.title) {
  // An explicit value wins. Without one the page is editable just when there is an onSave: no
  // value and no callback gives true, no value with a callback gives false.
  readOnly_ = args_.readOnly.value_or(!args_.onSave);
  undoListener_ = undo_.addListener([this] { syncBarState(); });
  title_.addListener([this] { syncBarState(); }, this);
  setFocusPolicy(Qt::StrongFocus);

  auto* body = new EditorPageBody();
  body_ = body;
  EditorViewArgs viewArgs;
  viewArgs.language = args_.language;
  viewArgs.schema = args_.schema;
  viewArgs.readOnly = readOnly_;
  viewArgs.undoController = &undo_;
  viewArgs.onReady = [this] { handleReady(); };
  view_ = new EditorView(services_, viewArgs, body);
  body->content = view_;
  // Made after the view, its sibling, and so stacked above it. It stays hidden until rebuild()
  // finds saving_ set.
  blocker_ = new EditorPressBlocker(body);
  blocker_->hide();
  body->blocker = blocker_;

  views::ScaffoldArgs sa;
  sa.body = body;
  scaffold_ = new views::Scaffold(std::move(sa), this);
  setFillsOnly();
  hostPage(scaffold_);

  bindings_.watchField(state::appSettingProvider, &AppSettingProps::editorFontSize, [this](EditorFontSize size) {
    fontSize_ = size;
    rebuildBar();
  });
  bindings_.watchField(state::appSettingProvider, &AppSettingProps::editorLineWrap, [this](bool wrap) {
    lineWrap_ = wrap;
    rebuildBar();
  });
  new ui::PopGuard(this, [this](QWidget* context) { return handlePop(context); });

  auto* save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), this, [this] { handleSave(); });
  save->setContext(Qt::WidgetWithChildrenShortcut);
  // Holding the keys down asks for one save, not a stream of them.
  save->setAutoRepeat(false);
  auto* find = new QShortcut(QKeySequence(QStringLiteral("Ctrl+F")), this, [this] { handleSearch(false); });
  find->setContext(Qt::WidgetWithChildrenShortcut);
  auto* replace = new QShortcut(QKeySequence(QStringLiteral("Ctrl+H")), this, [this] { handleSearch(true); });
  replace->setContext(Qt::WidgetWithChildrenShortcut);

  rebuildBar();
  // Without the native editor the page stands with its bar and no document.
  if (!editorNativeReady()) return;
  // A loader takes precedence over a given text. With neither, nothing is opened and document_
  // stays empty.
  auto loader = args_.loadDocument;
  if (!loader) {
    if (!args_.content) return;
    const QString text = *args_.content;
    loader = [text] { return documentFromText(text); };
  }
  open(std::move(loader));
}

EditorPage::~EditorPage() {
  // Its coroutines and the readers handed out end before the page comes apart.
  tasks_.cancel();
  // The listener captures this page, so it is taken off while the view and its controller still
  // exist.
  if (view_ && view_->controller() && controllerListener_) view_->controller()->removeListener(controllerListener_);
  // The bar's title field and the view hold on to members of this page.
  delete scaffold_;
  scaffold_ = nullptr;
  view_ = nullptr;
  undo_.removeListener(undoListener_);
  // Disposed only after the view is gone, since rebuild() gave the view a pointer to document_.
  disposeDocument(document_);
  disposeDocument(pending_);
  undo_.dispose();
}

// Replaces the arguments but keeps title_ and readOnly_. As isDirty() compares against the new
// args_.title, a typed title "b" stops counting as a change once the caller passes "b" as the
// title.
void EditorPage::setArgs(EditorPageArgs args) {
  const std::optional<QString> before = args_.content;
  args_ = std::move(args);
  rebuild();
  // An equal text is not loaded again; a reload would put a fresh document in place of the one
  // being edited.
  if (!args_.loadDocument && args_.content && args_.content != before && editorNativeReady()) {
    const QString text = *args_.content;
    open([text] { return documentFromText(text); });
  }
}

// Each load gets its own number, and only the latest may touch the page. If load 1 is still
// running when load 2 starts, load 1 returns to find 2 in openGeneration_ and throws its document
// away.
void EditorPage::open(std::function<Task<std::optional<CodeForgeDocument>>()> loader) {
  const int generation = ++openGeneration_;
  detach(runOpen(this, std::move(loader), generation));
}

Task<void> EditorPage::runOpen(EditorPage* self, std::function<Task<std::optional<CodeForgeDocument>>()> loader,
                               int generation) {
  // Large documents take long: the route facility waits for the load.
  views::PendingLoad pending;
  SafeRunOptions options;
  options.silence = false;
  // Two levels can be empty: the outer when the run gave no result, the inner when the loader gave
  // no document. Both become an empty d, which closes the page below.
  std::optional<std::optional<CodeForgeDocument>> result = co_await self->services_.run(loader, options);
  std::optional<CodeForgeDocument> d = result ? std::move(*result) : std::nullopt;
  // Comes before the test for a missing document, so that an outdated load that failed cannot
  // close a page already waiting for a newer one.
  if (self->openGeneration_ != generation) {
    disposeDocument(d);
    co_return;
  }
  if (!d) {
    self->removeOwnRoute();
    co_return;
  }
  if (self->routeSettled_) {
    self->show(std::move(*d));
  } else {
    // A document still waiting from an earlier load is disposed first, as it will never be shown.
    disposeDocument(self->pending_);
    self->pending_ = std::move(d);
  }
}

void EditorPage::show(CodeForgeDocument document) {
  // The old document waits on the heap until the view has let go of it: an
  // optional local here makes GCC's optimiser warn of an uninitialised read
  // in its destructor.
  std::unique_ptr<CodeForgeDocument> old;
  if (document_) old = std::make_unique<CodeForgeDocument>(std::move(*document_));
  document_.emplace(std::move(document));
  // Set directly, not through syncBarState(), because rebuild() draws the bar anyway and must find
  // the new flags in place.
  barState_ = currentBarState();
  rebuild();
  // Must follow rebuild(): until then the view's arguments still belong to the old document.
  if (old) old->dispose();
}

// Qt sends a show event each time the page appears again, but the wait for the route is started
// once.
void EditorPage::showEvent(QShowEvent* event) {
  ui::View::showEvent(event);
  if (settleStarted_) return;
  settleStarted_ = true;
  waitForSettledRoute();
}

// Looks again after every frame until the route's animation is complete and it is no longer
// arriving, then leaves the last step to whenRouteSettled(). A page without a route goes there
// directly.
void EditorPage::waitForSettledRoute() {
  // A deferred push has not started to move yet: wait for its entrance to
  // finish, not only for it to stand still.
  ui::Route* route = ui::Route::of(this);
  if (!route || (route->animation().isCompleted() && !ui::isRouteArriving(this))) {
    ui::whenRouteSettled(this, [this] { didSettleRoute(); }, this);
    return;
  }
  ui::FrameScheduler::instance().addPostFrameCallback([this](auto) { waitForSettledRoute(); }, this);
}

void EditorPage::didSettleRoute() {
  routeSettled_ = true;
  std::optional<CodeForgeDocument> d = std::move(pending_);
  // A moved-from optional still holds a value, so without the reset hasPendingDocument() would go
  // on answering true.
  pending_.reset();
  if (d) show(std::move(*d));
  else rebuild();
}

void EditorPage::forceLineWrap(bool wrap) { view_->forceLineWrap(wrap); }

void EditorPage::whenReady(std::function<void()> f) {
  if (ready_) f();
  else whenReady_.push_back(std::move(f));
}

// Runs when the view reports its controller. ready_ is set first, so a whenReady() call made from
// one of the callbacks below runs at once and does not join a list already taken.
void EditorPage::handleReady() {
  ready_ = true;
  CodeForgeController* controller = view_->controller();
  if (controller) controllerListener_ = controller->addListener([this] { syncBarState(); });
  syncBarState();
  // The caller's edit is applied once per page, even if the view reports ready again.
  if (controller && args_.edit && !editApplied_) {
    editApplied_ = true;
    const QString text = controller->text();
    detach(services_.run([&] { return runEdit(this, controller, text); }));
  }
  // Taken out of the member before the calls, so no callback can run twice if one of them leads
  // back here.
  auto waiting = std::move(whenReady_);
  whenReady_.clear();
  for (auto& f : waiting) f();
}

// The view may have gone or changed its controller while the edited text was parsed. The saved
// pointer is therefore compared with the live one before it is used, and the document is disposed
// either way.
Task<void> EditorPage::runEdit(EditorPage* self, CodeForgeController* controller, QString text) {
  CodeForgeDocument d = co_await CodeForgeDocument::fromText(self->args_.edit(text));
  if (self->view_ && self->view_->controller() == controller) controller->replaceDocument(d);
  d.dispose();
}

// Without a controller nothing counts as changed, not even the title. The title is compared by
// value, so changing "a" to "b" and back to "a" leaves the page unchanged again.
bool EditorPage::isDirty() const {
  CodeForgeController* controller = view_ ? view_->controller() : nullptr;
  if (!controller) return false;
  if (controller->isModified()) return true;
  return title_.text() != args_.title;
}

EditorBarState EditorPage::currentBarState() const {
  // A composition in progress can be undone (undo commits it first).
  const CodeForgeController* controller = view_ ? view_->controller() : nullptr;
  const bool composing = controller != nullptr && controller->isComposing();
  return EditorBarState{undo_.canRedo(), undo_.canUndo() || composing, isDirty()};
}

// Called on every change, but usually ends at the comparison: the first edit turns dirty on and
// redraws the bar, while further typing leaves the flags equal and the bar alone.
void EditorPage::syncBarState() {
  const EditorBarState now = currentBarState();
  if (now == barState_) return;
  barState_ = now;
  rebuildBar();
}

void EditorPage::rebuild() {
  // Starts from the view's present arguments so that those not set here, such as the undo
  // controller and onReady, are kept.
  EditorViewArgs a = view_->args();
  a.document = document();
  a.language = args_.language;
  a.schema = args_.schema;
  a.readOnly = readOnly_;
  a.routeSettled = routeSettled_;
  view_->setArgs(a);
  blocker_->setVisible(saving_);
  if (saving_) blocker_->raise();
  rebuildBar();
}

// Builds the whole bar from barState_, saving_ and the two settings, so these must be up to date
// before the call. It does nothing before the scaffold exists or once the destructor has cleared
// it.
void EditorPage::rebuildBar() {
  if (!scaffold_) return;
  const AppLocalizations& t = currentAppLocalizations();
  views::ScaffoldArgs sa = scaffold_->args();
  ui::TextEditingController* title = &title_;
  const bool editable = args_.titleEditable;
  sa.title.reset();
  // A factory that may run more than once. The text lives in title_, not in the field, so a newly
  // made field shows what the user typed.
  sa.titleView = [title, editable, &t]() -> QWidget* {
    ui::TextFieldArgs fa;
    fa.controller = title;
    fa.enabled = editable;
    fa.maxLines = 1;
    fa.maxLength = kEditorTitleMaxLength;
    ui::InputDecoration d;
    d.hintText = t.unnamed();
    d.counterText = QString();
    d.border = ui::NoInputBorder::instance();
    d.isCollapsed = true;
    fa.decoration = d;
    return new ui::TextField(fa);
  };
  ui::IconButtonData search;
  search.glyph = ui::Glyphs::search();
  search.tooltip = t.search();
  if (document_) search.onPressed = [this] { handleSearch(false); };
  sa.actions = {search};
  // Clears the button of the previous arguments, which would otherwise stay after onSave has been
  // taken away.
  sa.confirmAction.reset();
  if (args_.onSave) {
    ui::IconButtonData save;
    save.glyph = EditorGlyphs::check();
    save.tooltip = t.save();
    if (barState_.dirty && !saving_) save.onPressed = [this] { handleSave(); };
    sa.confirmAction = save;
  }
  std::vector<ui::PopupMenuItem> items;
  ui::PopupMenuItem undo;
  undo.label = t.undo();
  undo.glyph = EditorGlyphs::undo();
  if (barState_.canUndo) undo.action = [this] { undo_.undo(); };
  items.push_back(undo);
  ui::PopupMenuItem redo;
  redo.label = t.redo();
  redo.glyph = EditorGlyphs::redo();
  if (barState_.canRedo) redo.action = [this] { undo_.redo(); };
  items.push_back(redo);
  ui::PopupMenuItem size;
  size.label = t.fontSize();
  size.glyph = EditorGlyphs::fontSize();
  state::Container* cells = &services_.cells;
  for (EditorFontSize value : {EditorFontSize::standard, EditorFontSize::large, EditorFontSize::extraLarge}) {
    ui::PopupMenuItem entry;
    entry.label = value == EditorFontSize::standard ? t.standard()
                  : value == EditorFontSize::large  ? t.large()
                                                    : t.extraLarge();
    entry.checked = value == fontSize_;
    // Only the setting is written here. The watch in the constructor brings the new size back into
    // fontSize_ and redraws the bar, which moves the check mark.
    entry.action = [cells, value] {
      cells->notifier(state::appSettingProvider).update([value](const AppSettingProps& p) {
        AppSettingProps next = p;
        next.editorFontSize = value;
        return next;
      });
    };
    size.subItems.push_back(entry);
  }
  items.push_back(size);
  ui::PopupMenuItem wrap;
  wrap.label = t.lineWrap();
  wrap.glyph = EditorGlyphs::wrap();
  wrap.checked = lineWrap_;
  // The action writes the opposite of what this menu showed, not of the value at the time of the
  // press: built with wrap off, it writes true however often it runs.
  const bool shown = lineWrap_;
  wrap.action = [cells, shown] {
    cells->notifier(state::appSettingProvider).update([shown](const AppSettingProps& p) {
      AppSettingProps next = p;
      next.editorLineWrap = !shown;
      return next;
    });
  };
  items.push_back(wrap);
  sa.menuItems = std::move(items);
  scaffold_->setArgs(std::move(sa));
}

void EditorPage::handleSearch(bool replace) {
  if (view_) view_->search(replace);
}

void EditorPage::commitComposing() {
  // What the input method is composing is part of what is saved or handed on.
  if (CodeForgeController* controller = view_ ? view_->controller() : nullptr) controller->commitComposition();
}

// Nothing is read yet. The text comes from the controller when the receiver asks, so it includes
// edits made after this call.
EditorContentPtr EditorPage::content() {
  return std::make_shared<PageEditedContent>(tasks_.watch(), QPointer<EditorView>(view_));
}

// Clears popups and pages lying over this one, leaving its own route in place. The list of routes
// only limits the number of turns; each turn asks for the current top anew, as the previous one
// removed it.
void EditorPage::popRoutesAbove() {
  if (ui::PopupNavigator* popups = ui::PopupNavigator::of(this))
    while (popups->current()) popups->remove(popups->current());
  ui::Route* own = ui::Route::of(this);
  ui::Navigator* navigator = own ? own->navigator() : nullptr;
  if (!navigator) return;
  for (ui::Route* r : navigator->routes()) {
    (void)r;
    ui::Route* top = navigator->currentRoute();
    if (!top || top == own) break;
    navigator->removeRoute(top);
  }
}

void EditorPage::handleSave() {
  if (!args_.onSave || readOnly_ || saving_) return;
  // Must precede isDirty(): the text being composed may be the only change there is.
  commitComposing();
  if (!isDirty()) return;
  popRoutesAbove();
  // Taken before onSave runs so that runSave() can tell whether the text changed meanwhile.
  std::int64_t version = -1;
  if (CodeForgeController* controller = view_ ? view_->controller() : nullptr) {
    controller->flushBuffer();
    version = controller->version();
  }
  // No task from onSave means there is nothing to wait for, and the page does not enter the saving
  // state. The catch covers only what the callback throws itself; failures inside the task end in
  // runSave().
  std::optional<Task<void>> result;
  try {
    result = args_.onSave(this, title_.text(), content());
  } catch (const std::exception& e) {
    logWarning(std::string("editor save failed: ") + e.what());
    return;
  }
  if (!result) return;
  // Set before the task starts. A save that finished at once would otherwise clear the flag first
  // and leave the page blocked for good.
  saving_ = true;
  rebuild();
  detach(services_.run([&] { return runSave(this, std::move(*result), version); }));
}

Task<void> EditorPage::runSave(EditorPage* self, Task<void> saving, std::int64_t version) {
  // A failing callback keeps the page and its text; Save comes back.
  try {
    co_await saving;
    CodeForgeController* controller = self->view_ ? self->view_->controller() : nullptr;
    // Only the version handed over counts as saved. If it was 7 at the start and is 8 now, the
    // newer edit keeps the page dirty.
    if (self->args_.savesInPlace && controller && controller->version() == version) controller->markSaved();
  } catch (const TaskCancelled&) {
  } catch (const std::exception& e) {
    logWarning(std::string("editor save failed: ") + e.what());
  } catch (...) {
    logWarning("editor save failed");
  }
  // Reached after success, cancellation and failure alike, so the blocker goes and Save returns if
  // the page is still dirty.
  self->saving_ = false;
  self->rebuild();
}

// Answers true without asking when nothing changed or the caller gave no onPop; in the latter case
// edits do not hold the page back.
Task<bool> EditorPage::handlePop(QWidget* context) {
  commitComposing();
  if (!args_.onPop || !isDirty()) return Task<bool>::fromValue(true);
  return runPop(this, context);
}

Task<bool> EditorPage::runPop(EditorPage* self, QWidget* context) {
  // The widget may be destroyed while the question is open. The pointer is then null and the
  // answer becomes false, whatever the callback said.
  QPointer<QWidget> guard(context);
  const bool r = co_await self->args_.onPop(context, self->title_.text(), self->content());
  co_return r && guard;
}

void EditorPage::removeOwnRoute() {
  ui::Route* own = ui::Route::of(this);
  if (own && own->navigator()) own->navigator()->removeRoute(own);
}

namespace {
// Escape while the find panel shows closes the panel, wherever the focus
// went meanwhile (a press on one of its buttons, a bar rebuilt by the first
// edit): leaving the page is the next Escape's.
bool closesFindPanel(const QKeyEvent* event, const EditorView* view) {
  const FindController* find = view ? view->findController() : nullptr;
  return event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && find && find->isActive();
}
}  // namespace

// Qt offers a key as ShortcutOverride before it looks for a shortcut. Accepting it makes Escape
// arrive as a normal key press, which keyPressEvent() turns into closing the panel.
bool EditorPage::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && closesFindPanel(static_cast<QKeyEvent*>(event), view_)) {
    event->accept();
    return true;
  }
  return PageHost::event(event);
}

void EditorPage::keyPressEvent(QKeyEvent* event) {
  if (closesFindPanel(event, view_)) {
    // closesFindPanel() has just confirmed that both the view and its find controller exist.
    view_->findController()->hide();
    event->accept();
    return;
  }
  ui::View::keyPressEvent(event);
}

void EditorPage::changeEvent(QEvent* event) {
  ui::View::changeEvent(event);
  // The bar's title field and actions hold texts of the old language; they
  // are made again after the event has gone through the page.
  if (event->type() == QEvent::LanguageChange) QTimer::singleShot(0, this, [this] { rebuildBar(); });
}

}  // namespace quorvex
