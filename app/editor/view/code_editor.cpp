/*
 * Assembles the editing widget and keeps it in step with its configuration. Construction binds the
 * controller, then builds a field that holds pointers to the editor's own scroll controller,
 * notifiers and animations, so the field has to be gone before those members are. A later
 * configuration either updates the existing field in place or, when the controller object differs,
 * unbinds the old controller and builds a new field. Changes in the controllers, the scroll
 * position and the caret come back through guarded listeners, which restart the blink, refresh the
 * scrollbar's line label, sync the find panel or rebuild the popup.
 */
#include "app/editor/view/code_editor.h"

#include "app/editor/view/text_input_adapter.h"

#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/layout/context.h"
#include "app/ui_toolkit/lists/horizontal_scrollbar.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"
#include "app/ui_toolkit/view.h"

#include <QMouseEvent>
#include <QResizeEvent>

#include <utility>

namespace quorvex {

namespace {

// Hears of the window's metrics where the editor stands (the editor is a
// plain widget, outside the views' dependency tracking).
class MetricsWatcher : public ui::View {
 public:
  MetricsWatcher(QWidget* parent, std::function<void(double)> changed) : View(parent), changed_(std::move(changed)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
  }
  // The bottom view inset where the editor stands; reading it makes this
  // view a dependant of the window's metrics.
  double bottomInset() { return ui::mediaDataOf(this).viewInsets.bottom(); }

 protected:
  // Reads the inset again on each change, whether or not the inset is what changed, so the
  // receiver has to compare it with the value it saw last.
  void dependenciesChanged() override {
    View::dependenciesChanged();
    const double inset = bottomInset();
    if (changed_) changed_(inset);
  }

 private:
  std::function<void(double)> changed_;
};

}  // namespace


namespace {

constexpr Duration kBlinkDuration{500};
constexpr Duration kLineFlashDuration{800};

}  // namespace

// The initialisers read config_ and not the parameter, which has been moved from by then; this
// relies on config_ being declared ahead of vscroll_. tasks_ is declared last, so it is ready when
// the body runs. The body sets both styles, the area and the controller before buildField(), which
// reads them.
CodeEditor::CodeEditor(CodeForgeConfig config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      vscroll_(config_.verticalScrollController),
      caretBlink_(this, ui::AnimationController::Options{0, kBlinkDuration}),
      lineHighlight_(this, ui::AnimationController::Options{0, kLineFlashDuration}) {
  selectionStyle_ = config_.selectionStyle
                        ? config_.selectionStyle
                        : std::make_shared<const CodeSelectionStyle>(
                              CodeSelectionStyle{std::nullopt, ui::Color::fromArgb(kDefaultSelectionColor)});
  gutterStyle_ = gutterStyleFor();
  findSlot_ = new QWidget(this);
  area_ = new QWidget(this);
  controller_ = config_.controller;
  attachController();
  if (vscroll_) vscrollListener_ = vscroll_->addListener(tasks_.guard([this] { updateScrollbarLineNumberIndicator(); }), this);
  buildField();
  caretRectListener_ = caretRect_.addListener(tasks_.guard([this] { rebuildPopupLayer(); }), this);
  ui::FrameScheduler::instance().addPostFrameCallback(
      tasks_.guard([this](auto) { updateScrollbarLineNumberIndicator(); }), this);
  auto* metrics = new MetricsWatcher(this, tasks_.guard([this](double inset) { handleMetricsChange(inset); }));
  // Seeds the baseline, so that an inset already present at creation does not count as growth
  // later.
  lastBottomInset_ = metrics->bottomInset();
  setMouseTracking(true);
}

CodeEditor::~CodeEditor() {
  // The scope that guards the callbacks is cancelled before anything is taken apart. The metrics
  // watcher needs this most: it is not deleted here, so it lives until the QWidget base deletes
  // its children, after this class's members are gone.
  tasks_.cancel();
  if (vscroll_) vscroll_->removeListener(vscrollListener_);
  detachController();
  caretRect_.removeListener(caretRectListener_);
  delete std::exchange(suggestionPopup_, nullptr);
  // detachController() leaves this listener alone, so it is removed here, as it is in
  // reconfigure().
  if (findController_) findController_->removeListener(findListener_);
  // The children go before the members they hold (scroll controller,
  // notifiers, animations), which die before the QWidget base would delete them.
  field_ = nullptr;
  viewport_ = nullptr;
  // The host is the viewport itself or the embedder's wrapper around it, so this one delete takes
  // the viewport and the field along. field_ is already null, so an event that reaches
  // eventFilter() during the deletion, such as a loss of focus, no longer acts on the field.
  delete std::exchange(scrollbarHost_, nullptr);
  hbar_ = nullptr;
  delete std::exchange(area_, nullptr);
  findPanel_ = nullptr;
  delete std::exchange(findSlot_, nullptr);
}

// Colours come from the theme's "root" entry; without a theme or that entry they keep the defaults
// of GutterStyle. The line number style is taken from the configuration in either case.
std::shared_ptr<const GutterStyle> CodeEditor::gutterStyleFor() const {
  GutterStyle g;
  if (config_.editorTheme) {
    if (auto it = config_.editorTheme->find(QStringLiteral("root")); it != config_.editorTheme->end()) {
      g.backgroundColor = it->second.backgroundColor;
      g.foldIconColor = it->second.color;
    }
  }
  g.lineNumberStyle = config_.gutterTextStyle;
  return std::make_shared<const GutterStyle>(g);
}

// Needs controller_ set and not null. It overwrites findController_ and findListener_, so an
// earlier find listener has to be removed before this is called again.
void CodeEditor::attachController() {
  controller_->attachView(this);
  controller_->readOnly = config_.readOnly;
  controller_->setIndentation(config_.useSpaces, config_.tabSize);
  controllerListener_ = controller_->addListener(tasks_.guard([this] {
    // The blink restarts shown on every change; the scrollbar label follows.
    resetCursorBlink();
    updateScrollbarLineNumberIndicator();
  }));
  findController_ = config_.findController;
  if (findController_) findListener_ = findController_->addListener(tasks_.guard([this] { syncFindPanel(); }));
  attachUndoController();
  attachPopupLayer();
}

// Undoes attachController() except for the find listener. detachView() has to come last, because
// detachUndoController() clears the registration only while the controller still names this view.
// A StateError from removing the listener is swallowed so that the remaining steps still run.
void CodeEditor::detachController() {
  if (controller_ == nullptr) return;
  detachPopupLayer();
  closeImeConnection();
  try {
    controller_->removeListener(controllerListener_);
  } catch (const StateError&) {
  }
  detachUndoController();
  controller_->detachView(this);
}

void CodeEditor::attachUndoController() {
  undoRedoController_ = config_.undoController;
  controller_->setUndoController(undoRedoController_);
}

void CodeEditor::detachUndoController() {
  // Only a registration this view made and the controller still holds.
  if (controller_->view() == this && undoRedoController_ != nullptr) controller_->setUndoController(nullptr);
  undoRedoController_ = nullptr;
}

// Replaces the viewport and field as a whole; the horizontal scrollbar is made once and kept. It
// runs at creation and again when the controller changes.
void CodeEditor::buildField() {
  field_ = nullptr;
  delete std::exchange(scrollbarHost_, nullptr);
  viewport_ = new CodeViewport(vscroll_, &hscroll_);
  viewport_->setLineWrap(config_.lineWrap);
  CodeFieldConfig fc;
  fc.controller = controller_;
  fc.verticalScroll = vscroll_;
  fc.horizontalScroll = &hscroll_;
  fc.caretBlink = &caretBlink_;
  fc.lineHighlight = &lineHighlight_;
  fc.selectionActive = &selectionActive_;
  fc.caretRect = &caretRect_;
  fc.onContextMenuRequest = tasks_.guard([this](QPointF p) { handleContextMenuRequest(p); });
  fc.magnifier = &magnifier_;
  fc.editorTheme = config_.editorTheme;
  fc.language = config_.language;
  fc.innerPadding = config_.innerPadding;
  fc.textStyle = config_.textStyle;
  fc.gutterStyle = gutterStyle_;
  fc.selectionStyle = selectionStyle_;
  fc.readOnly = config_.readOnly;
  fc.lineWrap = config_.lineWrap;
  field_ = new CodeField(std::move(fc), viewport_);
  // Routes the field's key, focus and input method events through eventFilter() before the field
  // sees them.
  field_->installEventFilter(this);
  QWidget* wrapped = nullptr;
  // A wrapper returned here has to take the viewport in as a descendant, since later only the host
  // is given a geometry and deleted. A null result falls back to the bare viewport.
  if (config_.verticalScrollbarBuilder) {
    wrapped = config_.verticalScrollbarBuilder(*this, CodeForgeScrollbarDetails{vscroll_, &scrollbarLineNumber_},
                                               viewport_);
  }
  scrollbarHost_ = wrapped ? wrapped : viewport_;
  scrollbarHost_->setParent(area_);
  // Qt does not show a child added to a parent that is already visible, which is the case when the
  // field is rebuilt on screen.
  scrollbarHost_->show();
  if (hbar_ == nullptr) hbar_ = new ui::HorizontalScrollbar(&hscroll_, area_);
  hbar_->setAlwaysShowThumb(hovering_);
  layoutParts();
}

// Brings the existing field up to date without replacing it. The styles it passes are the computed
// members, so reconfigure() refreshes those first.
void CodeEditor::applyToField() {
  if (field_ == nullptr) return;
  viewport_->setLineWrap(config_.lineWrap);
  field_->setEditorTheme(config_.editorTheme);
  field_->setLanguage(config_.language);
  field_->setTextStyle(config_.textStyle);
  field_->setInnerPadding(config_.innerPadding);
  field_->setReadOnly(config_.readOnly);
  field_->setLineWrap(config_.lineWrap);
  field_->setGutterStyle(gutterStyle_);
  field_->setSelectionStyle(selectionStyle_);
}

void CodeEditor::reconfigure(CodeForgeConfig config) {
  CodeForgeConfig old = std::move(config_);
  config_ = std::move(config);
  // The theme is compared by pointer, so an equal theme in a new object still rebuilds the style.
  // This and the selection style are settled before the branch below because both of its ways read
  // them.
  if (config_.editorTheme != old.editorTheme || config_.gutterTextStyle != old.gutterTextStyle) {
    gutterStyle_ = gutterStyleFor();
  }
  if (config_.selectionStyle != old.selectionStyle) {
    selectionStyle_ = config_.selectionStyle
                          ? config_.selectionStyle
                          : std::make_shared<const CodeSelectionStyle>(
                                CodeSelectionStyle{std::nullopt, ui::Color::fromArgb(kDefaultSelectionColor)});
  }
  // The vertical scroll controller is the one taken at creation.
  config_.verticalScrollController = vscroll_;
  if (config_.controller == old.controller) {
    if (config_.findController != old.findController) {
      if (findController_) findController_->removeListener(findListener_);
      findController_ = config_.findController;
      if (findController_) findListener_ = findController_->addListener(tasks_.guard([this] { syncFindPanel(); }));
    }
    if (config_.undoController != old.undoController) {
      detachUndoController();
      attachUndoController();
    }
    controller_->setIndentation(config_.useSpaces, config_.tabSize);
    applyToField();
    if (config_.readOnly != old.readOnly) {
      controller_->readOnly = config_.readOnly;
      if (config_.readOnly) {
        closeImeConnection();
      } else {
        // Opens nothing unless the field has focus; otherwise the connection waits for the next
        // focus-in.
        openImeConnection();
      }
      resetCursorBlink();
    }
  } else {
    detachController();
    if (findController_) findController_->removeListener(findListener_);
    controller_ = config_.controller;
    attachController();
    // A new controller gets a new field.
    const bool focused = field_ && field_->hasFocus();
    // Deletes the old field, so whether it had focus has to be read before this call.
    buildField();
    if (focused) field_->setFocus(Qt::OtherFocusReason);
    // Does nothing if the new field did not get the focus. If it did, the input adapter is pointed
    // at the new field here.
    openImeConnection();
    resetCursorBlink();
  }
  syncFindPanel();
  rebuildPopupLayer();
}

void CodeEditor::scrollToLine(std::int64_t line) {
  if (field_) field_->scrollToLine(line);
}

void CodeEditor::updateScrollbarLineNumberIndicator() {
  if (field_ == nullptr) return;
  ui::ScrollPosition* p = vscroll_ ? vscroll_->position() : nullptr;
  const double offset = p ? p->pixels() : 0;
  scrollbarLineNumber_.setValue(field_->getScrollbarLineNumberAtScrollOffset(offset));
}

// Builds the panel when the find controller turns active and deletes it when it turns inactive; in
// between, the same panel stays. If the builder returns null, the next sync tries again.
void CodeEditor::syncFindPanel() {
  const bool active = findController_ && findController_->isActive();
  if (active && findPanel_ == nullptr && config_.findPanelBuilder) {
    findPanel_ = config_.findPanelBuilder(*this, *findController_);
    if (findPanel_) {
      findPanel_->setParent(findSlot_);
      findPanel_->show();
    }
  } else if (!active && findPanel_ != nullptr) {
    delete findPanel_;
    findPanel_ = nullptr;
  }
  layoutParts();
}

// Gives the panel its hinted height at the top and the area the rest. In a 600 by 400 editor with
// a hint of 40, the slot is 600 by 40 and the area starts at y 40 with height 360. With an editor
// height of 30 the area gets 0 instead of -10, and an invalid hint of -1 counts as 0.
void CodeEditor::layoutParts() {
  const int panelHeight = findPanel_ ? std::max(findPanel_->sizeHint().height(), 0) : 0;
  findSlot_->setGeometry(0, 0, width(), panelHeight);
  if (findPanel_) findPanel_->setGeometry(0, 0, width(), panelHeight);
  area_->setGeometry(0, panelHeight, width(), std::max(height() - panelHeight, 0));
  if (scrollbarHost_) scrollbarHost_->setGeometry(area_->rect());
  if (hbar_) hbar_->placeIn(area_->rect());
  placeSuggestionPopup();
}

// The position and readOnly are fixed at the time of the request, while the readers follow the
// view. If the controller is swapped while a menu is open, readSelection reports the new
// controller's selection, but copy does nothing because it was bound to the old one.
CodeForgeContextMenuRequest CodeEditor::contextMenuRequest(QPointF fieldPosition) {
  CodeForgeContextMenuRequest r;
  r.position = field_ ? QPointF(field_->mapToGlobal(fieldPosition.toPoint())) : fieldPosition;
  r.readOnly = config_.readOnly;
  // Bound to the view: they read the controller and field present when they run.
  QPointer<CodeEditor> self(this);
  r.readSelection = [self] { return self && self->controller_ ? self->controller_->selection() : TextSelection{}; };
  r.readLength = [self] { return self && self->controller_ ? self->controller_->length() : 0; };
  r.readSelectionRect = [self] {
    return self && self->field_ ? self->field_->getVisibleSelectionRect() : std::optional<QRectF>();
  };
  // The commands act on the controller of their time, and not once it is
  // gone or replaced.
  CodeForgeController* now = controller_;
  // Compares the pointer before it is used, so a controller that has been replaced is not
  // dereferenced.
  const auto live = [self, now] { return self && self->controller_ == now; };
  r.selectAll = [live, now] {
    if (live()) now->setSelection(TextSelection{0, now->length()});
  };
  r.copy = [live, now] {
    if (live()) now->detachCommand(now->copy(), "copy");
  };
  r.cut = [live, now] {
    if (live()) now->detachCommand(now->cut(), "cut");
  };
  r.paste = [live, now]() -> Task<void> {
    if (!live()) return Task<void>::done();
    return now->paste();
  };
  return r;
}

void CodeEditor::handleContextMenuRequest(QPointF fieldPosition) {
  if (!isVisible() || !config_.onContextMenuRequest) return;
  config_.onContextMenuRequest(*this, contextMenuRequest(fieldPosition));
}

void CodeEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

// The flag is kept besides being passed on, because buildField() applies it to the scrollbar
// again.
void CodeEditor::enterEvent(QEnterEvent* event) {
  hovering_ = true;
  if (hbar_) hbar_->setAlwaysShowThumb(true);
  QWidget::enterEvent(event);
}

void CodeEditor::leaveEvent(QEvent* event) {
  hovering_ = false;
  if (hbar_) hbar_->setAlwaysShowThumb(false);
  QWidget::leaveEvent(event);
}

// Reached by presses that no child accepted, so a click beside the text still gives the field the
// focus.
void CodeEditor::mousePressEvent(QMouseEvent* event) {
  if (field_) field_->setFocus(Qt::MouseFocusReason);
  QWidget::mousePressEvent(event);
}

// The baseline is stored before the early return, so shrinking counts too: going 0, 300, 0, 300
// reveals the caret on both rises and not on the fall.
void CodeEditor::handleMetricsChange(double inset) {
  const bool grew = inset > lastBottomInset_;
  lastBottomInset_ = inset;
  if (!grew || !field_ || !field_->hasFocus()) return;
  ui::FrameScheduler::instance().addPostFrameCallback(
      tasks_.guard([this](auto) {
        // Checked again because the field may have been replaced or hidden since the callback was
        // queued.
        if (field_ && field_->isVisible()) field_->ensureCaretVisible();
      }),
      this);
}

}  // namespace quorvex
