/*
 * Builds the text area widget and drives it: it listens to the document, scroll and animation
 * controllers, turns what they report into cache, layout or paint requests, and draws the visible
 * lines layer by layer. An edit arrives through onControllerChange, which updates caches, line
 * layout and folds in applyEdit before the caret is brought into view. A paint first has the
 * viewport settle any pending layout, which sizes the field in performLayout, and then draws from
 * the scroll offsets of that moment. Timers, listeners and deferred steps run through tasks_, so
 * the destructor can stop them together.
 */
#include "app/editor/view/code_field.h"

#include "app/common/app_exception.h"
#include "app/editor/view/code_viewport.h"
#include "app/ui_toolkit/frame_scheduler.h"
#include "app/ui_toolkit/lists/scroll_position.h"
#include "app/ui_toolkit/lists/scroll_view.h"

#include <QContextMenuEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvex {

// The controller and the viewport must not be null, while the scroll, blink and highlight
// controllers may be. A null theme, padding or gutter style becomes a default object, so later
// code dereferences these without a check; the text and selection styles may stay null.
CodeField::CodeField(CodeFieldConfig config, CodeViewport* viewport)
    : QWidget(viewport),
      controller_(config.controller),
      vscrollController_(config.verticalScroll),
      hscrollController_(config.horizontalScroll),
      caretBlinkController_(config.caretBlink),
      lineHighlightController_(config.lineHighlight),
      selectionActiveNotifier_(config.selectionActive),
      caretRectNotifier_(config.caretRect),
      onContextMenuRequest_(std::move(config.onContextMenuRequest)),
      magnifierNotifier_(config.magnifier),
      viewport_(viewport),
      seenSelection_(config.controller->selection()),
      editorTheme_(config.editorTheme ? std::move(config.editorTheme) : std::make_shared<const EditorTheme>()),
      language_(config.language ? std::move(config.language) : grammarForExtension(QStringLiteral("txt"))),
      innerPadding_(config.innerPadding ? std::move(config.innerPadding) : std::make_shared<const EdgeInsets>()),
      textStyle_(std::move(config.textStyle)),
      gutterStyle_(config.gutterStyle ? std::move(config.gutterStyle) : std::make_shared<const GutterStyle>()),
      selectionStyle_(std::move(config.selectionStyle)),
      lineWrap_(config.lineWrap),
      readOnly_(config.readOnly) {
  setFocusPolicy(Qt::StrongFocus);
  // Text comes through the input method only while the field is writable.
  setAttribute(Qt::WA_InputMethodEnabled, !readOnly_);
  // Qt does not clear the widget before a paint event with this attribute, so paintField has to
  // fill the whole area itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Hovering picks the cursor (a hand over fold controls).
  setMouseTracking(true);
  applyTextStyle();
  syntaxHighlighter_ = std::make_unique<SyntaxHighlighter>(textStyle_, editorTheme_, language_);
  layout_.lineHeight = lineHeight_;
  layout_.reset(controller_->lineCount());
  updateGutterWidth();
  // The layout was just reset to the current document, so its line count is recorded here and the
  // change the controller holds is taken and dropped.
  knownLineCount_ = controller_->lineCount();
  (void)controller_->takeChange();
  if (vscrollController_) vscrollListener_ = vscrollController_->addListener(tasks_.guard([this] { onScroll(); }), this);
  if (hscrollController_) hscrollListener_ = hscrollController_->addListener(tasks_.guard([this] { onScroll(); }), this);
  if (caretBlinkController_) blinkListener_ = caretBlinkController_->addListener(tasks_.guard([this] { onCaretBlink(); }), this);
  if (lineHighlightController_) {
    flashListener_ = lineHighlightController_->addListener(tasks_.guard([this] {
      // A running animation repaints the field only while a line is set to flash.
      if (flashLine_) markNeedsPaint();
    }), this);
  }
  controllerListener_ = controller_->addListener(tasks_.guard([this] { onControllerChange(); }));
  // The viewport learns of the field last, once its layout, listeners and folds are in place.
  seenSelection_ = controller_->selection();
  adoptControllerFolds();
  viewport_->setField(this);
}

// Timers and guarded steps are stopped before the listeners are removed, so none of them runs on a
// half-destroyed field. The controllers are held as plain pointers and used here, so they must
// outlive the field.
CodeField::~CodeField() {
  cancelTimers();
  tasks_.cancel();
  try {
    controller_->removeListener(controllerListener_);
  } catch (const StateError&) {
    // Gone while the controller notifies: the guard keeps the entry inert.
  }
  if (vscrollController_) vscrollController_->removeListener(vscrollListener_);
  if (hscrollController_) hscrollController_->removeListener(hscrollListener_);
  if (caretBlinkController_) caretBlinkController_->removeListener(blinkListener_);
  if (lineHighlightController_) lineHighlightController_->removeListener(flashListener_);
  syntaxHighlighter_->dispose();
  // Another field may have taken the place in the viewport by now; only this field's own entry is
  // cleared.
  if (viewport_->field() == this) viewport_->setField(nullptr);
}

// ---- properties --------------------------------------------------------------

void CodeField::setSelectionStyle(std::shared_ptr<const CodeSelectionStyle> style) {
  if (style == selectionStyle_) return;
  selectionStyle_ = std::move(style);
  applyColors();
  markNeedsPaint();
}

void CodeField::setGutterStyle(std::shared_ptr<const GutterStyle> style) {
  if (style == gutterStyle_) return;
  gutterStyle_ = style ? std::move(style) : std::make_shared<const GutterStyle>();
  updateGutterWidth();
  // The gutter's width shifts the text and, with line wrap, narrows it, so a new style needs
  // layout as well as paint.
  markNeedsLayout();
  markNeedsPaint();
}

void CodeField::setLineWrap(bool lineWrap) {
  if (lineWrap == lineWrap_) return;
  lineWrap_ = lineWrap;
  invalidateAll(true);
  markNeedsLayout();
  markNeedsPaint();
}

void CodeField::setReadOnly(bool readOnly) {
  if (readOnly == readOnly_) return;
  readOnly_ = readOnly;
  setAttribute(Qt::WA_InputMethodEnabled, !readOnly_);
  markNeedsPaint();
}

void CodeField::setInnerPadding(std::shared_ptr<const EdgeInsets> padding) {
  if (padding == innerPadding_) return;
  innerPadding_ = padding ? std::move(padding) : std::make_shared<const EdgeInsets>();
  markNeedsLayout();
  markNeedsPaint();
}

void CodeField::setTextStyle(std::shared_ptr<const ui::TextStyle> style) {
  if (style == textStyle_) return;
  textStyle_ = std::move(style);
  applyTextStyle();
  updateGutterWidth();
  // A text style can change the size of lines, so this passes true for layout; a new language or
  // theme passes false.
  rebuildHighlighter(true);
}

void CodeField::setLanguage(HighlightLanguage language) {
  if (language == language_) return;
  language_ = std::move(language);
  rebuildHighlighter(false);
}

void CodeField::setEditorTheme(EditorThemePtr theme) {
  if (theme == editorTheme_) return;
  editorTheme_ = theme ? std::move(theme) : std::make_shared<const EditorTheme>();
  applyColors();
  rebuildHighlighter(false);
}

// ---- scroll readings -----------------------------------------------------------

ui::ScrollPosition* CodeField::vpos() const { return vscrollController_ ? vscrollController_->position() : nullptr; }
ui::ScrollPosition* CodeField::hpos() const { return hscrollController_ ? hscrollController_->position() : nullptr; }
double CodeField::scrollTop() const { return vpos() ? vpos()->pixels() : 0; }
double CodeField::scrollLeft() const { return hpos() ? hpos()->pixels() : 0; }
// Until the scroll position has its dimensions, the widget's own height stands in for the
// viewport's.
double CodeField::viewportHeight() const {
  return vpos() && vpos()->hasContentDimensions() ? vpos()->viewportDimension() : height();
}
double CodeField::viewportWidth() const {
  return hpos() && hpos()->hasContentDimensions() ? hpos()->viewportDimension() : width();
}

// Requests a paint too, because paintEvent is one of the places where pending layout gets settled.
void CodeField::markNeedsLayout() {
  viewport_->markNeedsLayout();
  update();
}

// Runs the step after the current frame. The guard drops it once tasks_ is cancelled, so a step
// may capture this.
void CodeField::afterFrame(std::function<void()> step) {
  ui::FrameScheduler::instance().addPostFrameCallback(tasks_.guard([step = std::move(step)](auto) { step(); }),
                                                      this);
}

// ---- layout ----------------------------------------------------------------------

QSizeF CodeField::performLayout(const ui::BoxConstraints& c) {
  const EdgeInsets& pad = *innerPadding_;
  if (lineWrap_) {
    double width = c.maxWidth - gutterWidth_ - pad.left - pad.right;
    // Written as a negated comparison so that NaN also falls back to the minimum. With a maximum
    // width of 120, a gutter of 50 and 10 of padding on each side, 50 is left and is raised to
    // 100.
    if (!(width >= kMinWrapWidth)) width = kMinWrapWidth;
    // An infinite wrap width means no wrapped layout has happened yet, so the first width applies
    // at once.
    if (std::isinf(wrapWidth_)) {
      if (wrapWidthTimer_) scheduler().cancelTimer(*wrapWidthTimer_);
      wrapWidthTimer_.reset();
      wrapWidth_ = width;
    } else if (std::abs(wrapWidth_ - width) > 1) {
      // Each further width restarts the delay, so a resize in progress does not lay out the
      // wrapped text again at every step. Differences of at most 1 are ignored.
      if (wrapWidthTimer_) scheduler().cancelTimer(*wrapWidthTimer_);
      wrapWidthTimer_ = scheduler().startTimer(kWrapWidthDelay, tasks_.guard([this, width] {
        wrapWidthTimer_.reset();
        if (!attached()) return;
        wrapWidth_ = width;
        invalidateAll(true);
        markNeedsLayout();
      }));
    }
    estimateWrappedRows();
  } else {
    // Back to infinity, so that turning line wrap on again takes the immediate path above.
    wrapWidth_ = std::numeric_limits<double>::infinity();
    constraintsMin_ = QSizeF(c.minWidth, c.minHeight);
    updateLongLineWidth(controller_->lineCount());
  }
  const double h = lines().totalHeight() + pad.top + pad.bottom;
  // Unwrapped, a widest line of 900 with a gutter of 50 and 10 of padding on each side gives 970.
  // Wrapped text starts from the full maximum width, and the constraints then bound either result.
  const double w = (lineWrap_ ? c.maxWidth : widestLine_ + pad.left + gutterWidth_) + pad.right;
  size_ = c.constrain(QSizeF(w, h));
  foldLayoutPending_ = false;
  return size_;
}

// ---- painting ----------------------------------------------------------------------

void CodeField::paintEvent(QPaintEvent*) {
  viewport_->ensureLayout();
  QPainter painter(this);
  paintField(painter, QPointF(0, 0));
}

void CodeField::paintField(QPainter& painter, QPointF offset) {
  const double viewTop = paintViewTop();
  const double viewHeight = viewportHeight();
  QColor background(Qt::white);
  std::optional<ui::Color> rootColor;
  if (auto it = editorTheme_->find(QStringLiteral("root")); it != editorTheme_->end()) {
    if (it->second.backgroundColor) background = it->second.backgroundColor->toQColor();
    rootColor = it->second.color;
  }
  // The text style's colour wins over the theme's root colour, and black is the last resort.
  const QColor textColor = textStyle_ && textStyle_->color ? textStyle_->color->toQColor()
                           : rootColor                     ? rootColor->toQColor()
                                                           : QColor(Qt::black);
  painter.save();
  painter.fillRect(QRectF(offset, QSizeF(width(), height())), background);
  const bool activeFolds = hasActiveFolds();
  const std::vector<std::int64_t> painted = collectPaintLines(viewTop, viewTop + viewHeight);
  paintedLines_ = painted;
  // Relies on collectPaintLines returning at least one line, in ascending order.
  const std::int64_t first = painted.front();
  const std::int64_t last = painted.back();
  pruneViewportCaches(first, last);
  requestHighlighting(painted);
  // From here on order is stacking: search matches, line highlights and the selection go below the
  // text, so glyphs stay readable over them.
  drawSearchHighlights(painter, offset, first, last);
  drawLineHighlight(painter, offset, first, last, activeFolds);
  drawFoldedLineHighlights(painter, offset, first, last, activeFolds);
  drawSelection(painter, offset, first, last);
  if (last - first < kGuideLineLimit) drawIndentGuides(painter, offset, first, last, textColor);
  for (std::int64_t line : painted) drawLine(painter, offset, line);
  // Slices are trimmed after the lines are drawn, keeping only those between the first and last
  // painted line.
  for (auto it = sliceCache_.begin(); it != sliceCache_.end();) {
    it = it->first < first || it->first > last ? sliceCache_.erase(it) : std::next(it);
  }
  // The gutter covers text that has been scrolled to the left beneath it.
  drawGutter(painter, offset, background);
  painter.save();
  // What follows is drawn after the gutter, so with a horizontal scroll it must be clipped to stay
  // off the line numbers.
  if (!lineWrap_ && scrollLeft() > 0) {
    painter.setClipRect(QRectF(QPointF(offset.x() + gutterWidth_, offset.y()),
                               QPointF(offset.x() + width(), offset.y() + height())));
  }
  if (hasFocus()) drawBracketHighlight(painter, offset, first, last, activeFolds, textColor);
  drawImeComposition(painter, offset, activeFolds);
  drawCaret(painter, offset);
  painter.restore();
  publishMagnifier();
  painter.restore();
  updateImeGeometry();
}

void CodeField::drawLine(QPainter& painter, QPointF offset, std::int64_t line) {
  const double top = lines().lineTop(line);
  const ParagraphPtr paragraph = paragraphFor(line);
  // With padding 10, a line top of 336 and a scroll offset of 300, the line is drawn at 46 below
  // the offset.
  const QPointF origin(textLeft() + offset.x(), innerPadding_->top + offset.y() + top - scrollTop());
  const QString text = lineText(line);
  if (const std::optional<LineSlice> slice = sliceInView(line, text, paragraph)) {
    slice->paragraph->draw(painter, origin + slice->origin);
  } else {
    paragraph->draw(painter, origin);
  }
  // x runs along the end of the line: text 300 wide plus a cut marker of 20 puts the fold marker
  // at 320.
  double x = paragraph->longestLine();
  if (isCut(line)) {
    const ParagraphPtr marker = cutMarkerParagraph();
    marker->draw(painter, QPointF(textLeft() + offset.x() + x, origin.y()));
    x += marker->longestLine();
  }
  drawFoldMarker(painter, offset, line, x);
}

// The first painted line without a highlight span starts one request for all painted lines, and
// the loop ends there. Lines above the size limit never start one.
void CodeField::requestHighlighting(const std::vector<std::int64_t>& painted) {
  for (std::int64_t line : painted) {
    const QString text = lineText(line);
    if (text.size() > kHighlightMaxUnits) continue;
    if (syntaxHighlighter_->hasLineSpan(text)) continue;
    const std::int64_t first = painted.front();
    const std::int64_t last = painted.back();
    CodeForgeController* controller = controller_;
    Task<void> pending = syntaxHighlighter_->preHighlightLines(
        painted, [controller](std::int64_t l) { return controller->getLineText(l); });
    highlighting_ = pending;
    pending.then(tasks_.guard([this, first, last](const Task<void>&) {
      // Plain paragraphs of that paint are dropped so they are rebuilt with highlighting. This
      // happens even while the field is hidden; only the layout and paint requests need it
      // visible.
      for (auto it = paragraphCache_.begin(); it != paragraphCache_.end();) {
        it = it->first >= first && it->first <= last && !it->second.highlighted ? paragraphCache_.erase(it)
                                                                               : std::next(it);
      }
      if (!attached()) return;
      if (lineWrap_) markNeedsLayout();
      markNeedsPaint();
    }));
    return;
  }
}

Task<void> CodeField::highlightsSettled() const {
  return highlighting_ ? *highlighting_ : Task<void>::done();
}

// Setting the notifier can call its listeners, so the clearing waits until the frame being painted
// is over.
void CodeField::publishMagnifier() {
  if (magnifierNotifier_ == nullptr || !magnifierNotifier_->value()) return;
  MagnifierNotifier* notifier = magnifierNotifier_;
  afterFrame([this, notifier] {
    if (attached()) notifier->setValue(std::nullopt);
  });
}

// ---- reactions ----------------------------------------------------------------------

void CodeField::onControllerChange() {
  // The change is taken once and acted on from this copy. A replaced document resets everything,
  // which makes any line edit in the same change irrelevant.
  const CodeForgeChange change = controller_->takeChange();
  if (change.documentReplaced) {
    seenSelection_ = controller_->selection();
    resetForReplacedDocument();
    return;
  }
  // Comes before the caret steps, which need lines and folds that match the edited text.
  if (change.lineEdit) applyEdit(*change.lineEdit);
  showWholeLinesPastCaret();
  const bool anyFlag = change.selectionChanged || change.compositionChanged || change.highlightsChanged || change.typed;
  if (!anyFlag && !change.lineEdit) return;
  const bool caretMoved = change.selectionChanged || change.compositionChanged || change.typed;
  if (caretMoved) revealCaret();
  if (change.compositionChanged) caretInfoCache_.clear();
  // Typing that came without a line edit has skipped applyEdit, so the caret and the bracket pause
  // are handled here.
  if (!change.lineEdit && change.typed) {
    invalidateCaret();
    pauseBracketHighlightDuringTyping();
  }
  markNeedsPaint();
  // While the field itself toggles a fold, the view is not scrolled to the caret.
  if (togglingFold_) return;
  if (caretMoved || (change.lineEdit && hasFocus())) ensureCaretVisible();
}

void CodeField::applyEdit(const LineEdit& edit) {
  pauseBracketHighlightDuringTyping();
  invalidateFrom(edit);
  (void)spliceLayout(edit);
  applyLineEditToFolds(edit);
  const std::int64_t count = controller_->lineCount();
  // A different line count moves lines and can widen the gutter, as from 99 to 100 lines. The
  // widest line is forgotten, and the single-line check below is skipped.
  if (count != knownLineCount_) {
    knownLineCount_ = count;
    widestLine_ = 0;
    updateGutterWidth();
    markNeedsLayout();
    scheduleCaretSyncAfterLayout();
    return;
  }
  // With the count unchanged only the edited line is measured; if it fits the text area and is no
  // wider than the widest line, no layout is needed.
  const double w = getLineWidth(edit.line);
  const double area = width() - gutterWidth_ - innerPadding_->left - innerPadding_->right;
  if (w > area || w > widestLine_) {
    widestLine_ = w;
    markNeedsLayout();
    if (hasFocus()) scheduleCaretSyncAfterLayout();
  }
}

void CodeField::resetForReplacedDocument() {
  knownLineCount_ = controller_->lineCount();
  layout_.reset(knownLineCount_);
  invalidateAll(true);
  updateGutterWidth();
  invalidateFoldRanges();
  markNeedsLayout();
  markNeedsPaint();
  if (hasFocus()) scheduleCaretSyncAfterLayout();
}

void CodeField::onScroll() {
  // Without completion suggestions no popup follows the caret: only repaint.
  markNeedsPaint();
}

void CodeField::onCaretBlink() {
  // Reduces the animated value to on or off, with exactly 0.5 counting as off, so only a flip
  // repaints.
  const bool shown = caretBlinkController_->value() > 0.5;
  if (shown == caretShown_) return;
  caretShown_ = shown;
  markNeedsPaint();
}

void CodeField::cancelTimers() {
  if (wrapWidthTimer_) scheduler().cancelTimer(*wrapWidthTimer_);
  wrapWidthTimer_.reset();
  if (bracketPauseTimer_) scheduler().cancelTimer(*bracketPauseTimer_);
  bracketPauseTimer_.reset();
  // The pause would otherwise outlast its cancelled timer and keep bracket highlights off.
  bracketHighlightPaused_ = false;
  cancelFoldTimers();
}

void CodeField::hideEvent(QHideEvent* event) {
  cancelTimers();
  QWidget::hideEvent(event);
}

void CodeField::focusInEvent(QFocusEvent* event) {
  // The bracket highlight is drawn only with focus, so gaining or losing it needs a paint.
  markNeedsPaint();
  QWidget::focusInEvent(event);
}

void CodeField::focusOutEvent(QFocusEvent* event) {
  markNeedsPaint();
  QWidget::focusOutEvent(event);
}

void CodeField::contextMenuEvent(QContextMenuEvent* event) {
  // A secondary press has opened the menu already; the menu key opens it here.
  if (event->reason() != QContextMenuEvent::Mouse && onContextMenuRequest_) {
    onContextMenuRequest_(QPointF(event->pos()));
  }
  // Accepted for every reason, so Qt does not pass the event on to the parent widget.
  event->accept();
}

}  // namespace quorvex
