// The text area of the editing component: one widget that lays out and
// paints the visible lines of a CodeForgeController's document. It never
// moves inside its CodeViewport: it is laid out at least as large as the
// viewport, sits at the viewport's origin, and paints only what the two
// scroll offsets make visible, reading them itself.
//
// Only painted lines (and a bounded set around them) are laid out;
// paragraphs, texts and widths are cached per line and re-keyed, not
// rebuilt, when an edit above them moves them.
#pragma once

#include "app/common/task.h"
#include "app/editor/bracket_match_cache.h"
#include "app/editor/code_forge_controller.h"
#include "app/editor/view/line_paragraph.h"
#include "app/editor/view/syntax_highlighter.h"
#include "app/editor/view/view_line_layout.h"
#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/box_constraints.h"

#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorvex::ui {
class ScrollController;
class ScrollPosition;
}  // namespace quorvex::ui

namespace quorvex {

class CodeViewport;

struct EdgeInsets {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const EdgeInsets&) const = default;
};

struct CodeSelectionStyle {
  std::optional<ui::Color> cursorColor;
  ui::Color selectionColor;
};

struct GutterStyle {
  std::optional<ui::Color> backgroundColor;
  std::optional<ui::Color> foldIconColor;
  std::optional<ui::TextStyle> lineNumberStyle;
  bool operator==(const GutterStyle&) const = default;
};

// Where the caret stands: content coordinates of its top.
struct CaretInfo {
  std::int64_t columnIndex = 0;
  double height = 0;
  std::int64_t lineIndex = 0;
  QPointF offset;
};

// The region of a line's paragraph a slice serves; sides may be infinite.
struct SliceCover {
  double left = 0, top = 0, right = 0, bottom = 0;
};

// A painted part of a long line (see code_field_long_lines.cpp).
struct LineSlice {
  SliceCover cover;
  std::int64_t end = 0;
  QPointF origin;
  ParagraphPtr paragraph;
  std::int64_t scalarEnd = 0;
  std::int64_t scalarStart = 0;
  std::int64_t start = 0;
  QString text;
};

// One rectangle per visual row: each box joins the first band whose bottom
// lies below the box's vertical middle (else the last band) and takes that
// band's top and bottom; boxes of one band merge into their bounding
// rectangle, listed in the order the bands were first met.
struct SelectionBand {
  double top = 0;
  double bottom = 0;
};
std::vector<QRectF> selectionRows(const std::vector<SelectionBand>& bands, const std::vector<QRectF>& boxes);

using CaretRectNotifier = ui::ValueNotifier<std::optional<QRectF>>;
using MagnifierNotifier = ui::ValueNotifier<std::optional<QPointF>>;

// Everything a field is made with; the first group is fixed for its life.
struct CodeFieldConfig {
  CodeForgeController* controller = nullptr;
  ui::ScrollController* verticalScroll = nullptr;
  ui::ScrollController* horizontalScroll = nullptr;
  ui::AnimationController* caretBlink = nullptr;
  ui::AnimationController* lineHighlight = nullptr;
  ui::ValueNotifier<bool>* selectionActive = nullptr;
  CaretRectNotifier* caretRect = nullptr;
  // A position in the field's coordinates.
  std::function<void(QPointF)> onContextMenuRequest;
  MagnifierNotifier* magnifier = nullptr;

  EditorThemePtr editorTheme;
  HighlightLanguage language;
  std::shared_ptr<const EdgeInsets> innerPadding;
  std::shared_ptr<const ui::TextStyle> textStyle;
  std::shared_ptr<const GutterStyle> gutterStyle;
  std::shared_ptr<const CodeSelectionStyle> selectionStyle;
  bool readOnly = false;
  bool lineWrap = false;
};

class CodeField : public QWidget {
 public:
  static constexpr double kMinWrapWidth = 100;
  static constexpr Duration kWrapWidthDelay{150};
  static constexpr std::int64_t kEstimateAllLines = 512;
  static constexpr std::int64_t kWidthScanLines = 50;
  static constexpr std::size_t kCachePruneSize = 3000;
  static constexpr std::int64_t kCacheKeepLines = 400;
  static constexpr std::int64_t kGuideLineLimit = 200;
  static constexpr std::int64_t kCutScalars = 10000;
  static constexpr double kCaretWidth = 1.5;
  static constexpr Duration kBracketPause{500};
  // Matches are tinted lightly, so syntax colours still read over them in
  // either theme; the current one is told apart by its outline.
  static constexpr ui::Argb kCurrentMatchColor = 0x2001A2FF;
  static constexpr ui::Argb kCurrentMatchOutline = 0xFF01A2FF;
  static constexpr ui::Argb kOtherMatchColor = 0x1C01A2FF;
  static constexpr int kFoldedLineAlpha = 60;
  static constexpr double kLineBreakBlockWidth = 8;
  static constexpr double kFlashStart = 0.55;
  static constexpr ui::Argb kFlashFallbackColor = 0xFFFFEB3B;

  struct ParagraphEntry {
    bool highlighted = false;
    ParagraphPtr paragraph;
    QString text;
  };

  CodeField(CodeFieldConfig config, CodeViewport* viewport);
  ~CodeField() override;

  // The eight properties; each compares by identity and does its work only
  // for another object.
  void setEditorTheme(EditorThemePtr theme);
  void setLanguage(HighlightLanguage language);
  void setTextStyle(std::shared_ptr<const ui::TextStyle> style);
  void setInnerPadding(std::shared_ptr<const EdgeInsets> padding);
  void setReadOnly(bool readOnly);
  void setLineWrap(bool lineWrap);
  void setGutterStyle(std::shared_ptr<const GutterStyle> style);
  void setSelectionStyle(std::shared_ptr<const CodeSelectionStyle> style);
  bool lineWrap() const { return lineWrap_; }
  bool readOnly() const { return readOnly_; }

  // Sizes the field under the viewport's constraints (its content size).
  QSizeF performLayout(const ui::BoxConstraints& constraints);
  QSizeF contentSize() const { return size_; }
  void paintField(QPainter& painter, QPointF offset);

  // 1-based line at a vertical scroll offset, for the scrollbar's label.
  std::int64_t getScrollbarLineNumberAtScrollOffset(double offset);

  // Caret and coordinates.
  CaretInfo getCaretInfo();
  QPointF getCaretOffset() { return getCaretInfo().offset; }
  double textLeft() const;
  double screenX(QPointF origin, double x) const { return origin.x() + textLeft() + x; }
  double screenY(QPointF origin, double y) const;
  void ensureCaretVisible();
  void publishCaretRect();
  void scheduleCaretSyncAfterLayout();
  void scrollToLine(std::int64_t line);
  void invalidateCaret();
  bool wholeLinesShown() const { return wholeLinesShown_; }
  void showWholeLines();

  // Lines and measurement.
  QString lineText(std::int64_t line);
  ParagraphPtr paragraphFor(std::int64_t line);
  double lineTop(std::int64_t line) { return lines().lineTop(line); }
  std::int64_t lineAtY(double y) { return lines().lineAt(y); }
  double lineExtent(std::int64_t line);
  double getLineWidth(std::int64_t line);
  bool cutsLongLines() const { return !lineWrap_ && !wholeLinesShown_; }
  bool isCut(std::int64_t line);
  double cutMarkerWidth(std::int64_t line);
  // The " ..." marker after a folded header: part of the line's width, so it scrolls into view.
  double foldMarkerWidth(std::int64_t line);
  // The painted slice of a long shown line; none when it is drawn whole.
  std::optional<LineSlice> sliceInView(std::int64_t line, const QString& text, const ParagraphPtr& paragraph);

  // Pointer input (code_field_pointer.cpp). Points are local to the field;
  // content points as toContent gives them.
  bool hitTest(QPointF local) const;
  QPointF contentPoint(QPointF local) const { return toContent(local); }
  std::int64_t getTextOffsetFromPosition(QPointF content);
  bool pastCut(QPointF content);
  // The line's offsets with its break (a folded header: its whole range).
  std::pair<std::int64_t, std::int64_t> gutterLineRange(std::int64_t line);
  void selectWordAtOffset(std::int64_t offset);
  QPointF hoverPosition() const { return hoverPosition_; }
  bool dragging() const { return dragAnchor_.has_value() || gutterDrag_.has_value(); }

  // Highlights (code_field_highlights.cpp).
  // The selection's (or the caret's) visible rectangle, global; none when
  // it is out of view.
  std::optional<QRectF> getVisibleSelectionRect();
  const std::optional<QRectF>& startHandleRect() const { return startHandleRect_; }
  const std::optional<QRectF>& endHandleRect() const { return endHandleRect_; }
  // The bracket at the caret and its partner: a closer only before the
  // caret, an opener on either side, the one before winning.
  std::optional<std::pair<std::int64_t, std::int64_t>> getBracketPairAtCursor();
  std::optional<std::int64_t> findMatchingBracket(std::int64_t offset);
  bool bracketHighlightPaused() const { return bracketHighlightPaused_; }
  const BracketMatchCache& bracketMatches() const { return bracketMatches_; }
  std::optional<std::int64_t> flashLine() const { return flashLine_; }

  // Folding (code_field_folding.cpp). Ranges come from the local rules on
  // demand, or for a large document from one native run after edits pause.
  static constexpr std::int64_t kBackgroundFoldLines = 10000;
  static constexpr Duration kFoldComputeDelay{300};
  static constexpr Duration kFoldRecheckDelay{300};
  bool foldsInBackground();
  // The range that starts at a line (a usable one or not), or none.
  FoldRangePtr getOrComputeFoldRange(std::int64_t line);
  FoldRangePtr computeFoldRangeForLine(std::int64_t line);
  // Folds or unfolds with the nested ranges; false when the text no longer
  // gives the range (the press is then handled as any other).
  bool toggleFold(FoldRangePtr range);
  // Unfolds what hides the line; false when nothing did.
  bool unfoldAround(std::int64_t line);
  bool hasActiveFolds();
  // The line is hidden inside a folded range.
  bool isLineFolded(std::int64_t line);
  // The folded range whose " ..." marker lies under a field-local point.
  FoldRangePtr foldMarkerAt(QPointF point);
  const FoldMap& foldCache() const { return foldCache_; }
  bool foldsComputing() const { return foldsComputing_; }
  bool togglingFold() const { return togglingFold_; }

  // Gutter and indent guides (code_field_gutter.cpp).
  static constexpr int kDimNumberAlpha = 120;
  static constexpr int kGuideAlpha = 100;
  static constexpr ui::Argb kDimNumberFallback = 0xFF9E9E9E;
  static constexpr std::int64_t kGuideLookBackLines = 500;
  double lineNumberFontSize() const;
  double foldIconStripWidth() const { return lineNumberFontSize() + 8; }
  // The fold whose chevron lies under a field-local point on a line.
  FoldRangePtr foldIconAt(QPointF point, std::int64_t line);
  // The lines whose numbers are emphasised: the selection's, without a last
  // line that the selection only reaches at its start.
  std::pair<std::int64_t, std::int64_t> emphasisedLines();
  // The mouse cursor for the last hover position; none leaves it to the
  // widgets below.
  std::optional<Qt::CursorShape> cursorShape();
  struct IndentGuide {
    std::int64_t endLine = 0;
    double guideX = 0;
    std::int64_t indentLevel = 0;
    std::int64_t startLine = 0;
  };
  struct IndentGuides {
    std::vector<IndentGuide> guides;
    // The innermost guide around the caret.
    std::optional<std::size_t> active;
  };
  IndentGuides collectIndentGuides(std::int64_t first, std::int64_t last);

  // Read by tests and benchmarks.
  double compositionWidth() const { return compositionWidth_; }
  double compositionCaretX() const { return compositionCaretX_; }
  ViewLineLayout& lineLayout() { return layout_; }
  const ParagraphEntry* paragraphEntry(std::int64_t line) const;
  bool hasLineText(std::int64_t line) const { return lineTextCache_.count(line) != 0; }
  bool hasLineWidth(std::int64_t line) const { return lineWidthCache_.count(line) != 0; }
  std::size_t lineTextCacheSize() const { return lineTextCache_.size(); }
  const LineSlice* cachedSlice(std::int64_t line) const;
  double wrapWidth() const { return wrapWidth_; }
  double widestLine() const { return widestLine_; }
  double lineHeight() const { return lineHeight_; }
  double gutterWidth() const { return gutterWidth_; }
  const std::vector<std::int64_t>& paintedLines() const { return paintedLines_; }
  SyntaxHighlighter& highlighter() { return *syntaxHighlighter_; }
  const EdgeInsets& padding() const { return *innerPadding_; }
  CodeForgeController& controller() { return *controller_; }
  // Done when no pre-highlight of the last paint is pending.
  Task<void> highlightsSettled() const;

  TaskScope& taskScope() { return tasks_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  friend class CodeViewport;
  // Tests stand in for parts the field does not have yet (a gutter width).
  friend struct CodeFieldTestAccess;

  // Scroll readings: the single attached position of each controller.
  ui::ScrollPosition* vpos() const;
  ui::ScrollPosition* hpos() const;
  double scrollTop() const;
  double scrollLeft() const;
  double viewportHeight() const;
  double viewportWidth() const;
  bool attached() const { return isVisible(); }
  void markNeedsLayout();
  void markNeedsPaint() { update(); }
  void afterFrame(std::function<void()> step);

  // Reactions.
  void onControllerChange();
  void applyEdit(const LineEdit& edit);
  void resetForReplacedDocument();
  void onScroll();
  void onCaretBlink();
  void cancelTimers();

  // Layout of lines (code_field_layout.cpp).
  ViewLineLayout& lines();
  QString fetchLineText(std::int64_t line);
  ParagraphPtr buildParagraph(const QString& text) const;
  ParagraphPtr plainParagraph(const QString& text, std::optional<double> width) const;
  void recordExtent(std::int64_t line, const ParagraphPtr& paragraph);
  void measureWrappedLine(std::int64_t line) { recordExtent(line, paragraphFor(line)); }
  void estimateWrappedRows();
  void updateLongLineWidth(std::int64_t lineCount);
  std::vector<std::int64_t> collectPaintLines(double top, double bottom);
  double paintViewTop() const;
  QPointF toContent(QPointF point) const;
  void applyTextStyle();
  void applyColors();
  void rebuildHighlighter(bool layout);
  void invalidateAll(bool layout);
  void resetLineLayout();
  void invalidateFrom(const LineEdit& edit);
  bool spliceLayout(const LineEdit& edit);
  void pruneViewportCaches(std::int64_t first, std::int64_t last);
  void requestHighlighting(const std::vector<std::int64_t>& lines);
  void drawLine(QPainter& painter, QPointF offset, std::int64_t line);
  double fontSize() const;

  // Long lines (code_field_long_lines.cpp).
  std::int64_t ropeLineEnd(std::int64_t line);
  QString shownBufferLine(const QString& bufferText);
  ParagraphPtr cutMarkerParagraph();
  LineSlice sliceColumns(const QString& text, const ParagraphPtr& paragraph, const QRectF& view,
                         const LineSlice* previous);
  LineSlice sliceRows(const QString& text, const ParagraphPtr& paragraph, const QRectF& view,
                      const LineSlice* previous);
  LineSlice makeSlice(const QString& text, std::int64_t start, std::int64_t end, const LineSlice* previous,
                      SliceCover cover, QPointF origin, ParagraphPtr paragraph, std::optional<double> width);
  std::optional<TextCluster> clusterIn(const LineSlice& slice, double x) const;

  // Caret (code_field_caret.cpp).
  std::optional<QRectF> boxBefore(std::int64_t line, const QString& text, std::int64_t index);
  std::optional<std::vector<QRectF>> sliceBoxes(std::int64_t line, const QString& text, std::int64_t start,
                                                std::int64_t end);
  double rowTopForBox(const QRectF& box) const;
  void showWholeLinesPastCaret();
  void drawCaret(QPainter& painter, QPointF offset);

  // Pointer (code_field_pointer.cpp).
  void onPointerDown(QMouseEvent* event);
  void onPrimaryDown(QPointF local, QPointF content, Qt::KeyboardModifiers modifiers);
  void onDesktopDown(QPointF local, std::int64_t offset, Qt::KeyboardModifiers modifiers);
  void takeFocus();
  std::int64_t committedOffsetAt(QPointF local);
  void selectFrom(std::int64_t anchor, QPointF content);
  void endGesture();
  void openContextMenu(QPointF local);
  void selectLinesFromGutter(std::int64_t line, Qt::KeyboardModifiers modifiers);
  void extendGutterSelection(std::int64_t line);

  // Highlights (code_field_highlights.cpp).
  void drawSearchHighlights(QPainter& painter, QPointF offset, std::int64_t first, std::int64_t last);
  void drawLineHighlight(QPainter& painter, QPointF offset, std::int64_t first, std::int64_t last, bool activeFolds);
  void drawFoldedLineHighlights(QPainter& painter, QPointF offset, std::int64_t first, std::int64_t last,
                                bool activeFolds);
  void drawSelection(QPainter& painter, QPointF offset, std::int64_t first, std::int64_t last);
  void drawBracketHighlight(QPainter& painter, QPointF offset, std::int64_t first, std::int64_t last,
                            bool activeFolds, const QColor& color);
  void pauseBracketHighlightDuringTyping();
  QPointF lineOrigin(QPointF offset, std::int64_t line);
  void drawRangeRows(QPainter& painter, QPointF offset, std::int64_t start, std::int64_t end, std::int64_t firstLine,
                     std::int64_t lastLine, const QBrush& brush);
  void fillRange(QPainter& painter, QPointF origin, const std::optional<LineSlice>& slice,
                 const ParagraphPtr& paragraph, std::int64_t from, std::int64_t to, const QBrush& brush,
                 const QPen& outline = Qt::NoPen);
  std::vector<SelectionBand> bandsOf(const LineParagraph& paragraph) const;
  QPointF selectionHandleAnchor(QPointF offset, std::int64_t line, std::int64_t column);
  void updateSelectionHandleRects(QPointF offset, const TextSelection& selection, std::int64_t startLine,
                                  std::int64_t endLine);
  void drawBracketBox(QPainter& painter, QPointF offset, std::int64_t at, std::int64_t line, const QColor& color);
  std::optional<QRectF> visibleCaretRect();
  double selectionRowX(std::int64_t offset);
  double selectionRowTop(std::int64_t offset);
  double handleOverhang() const;
  double handleRadius() const;
  double handleSize() const { return handleRadius() * 2 * 1.2; }
  bool paintedLine(std::int64_t line, std::int64_t first, std::int64_t last) const;

  // Steps other parts of the editor fill (highlights, composition); called
  // in paint and edit order. Folding and the gutter are declared above.
  void drawImeComposition(QPainter& painter, QPointF offset, bool hasActiveFolds);
  bool hasComposition() const;
  void publishMagnifier();
  void updateImeGeometry();
  void commitComposition();

  // Folding (code_field_folding.cpp).
  void ensureFoldedLineCacheValid();
  void scheduleAsyncFoldComputation();
  Task<void> runAsyncFoldComputation();
  bool foldsAt(const FoldRangePtr& range);
  bool stillFolds(const FoldRangePtr& range);
  FoldIdentitySet rememberedFolds() const;
  void passOnRememberedFolds(const FoldChildren& ranges, const std::function<FoldRangePtr(const FoldRangePtr&)>& survivorOf);
  void commitFoldChange();
  void rebuildFoldedLineCache();
  void invalidateFoldRanges();
  void adoptControllerFolds();
  ParagraphPtr foldMarkerParagraph();
  void drawFoldMarker(QPainter& painter, QPointF offset, std::int64_t line, double x);
  void applyLineEditToFolds(const LineEdit& edit);
  bool lengthenedBy(const FoldRangePtr& range, std::int64_t editLine);
  FoldRangePtr touchedFoldAfter(const FoldRangePtr& range, const LineEdit& edit);
  FoldRangePtr touchedCachedFoldAfter(const FoldRangePtr& range, const LineEdit& edit);
  void scheduleFoldCacheRecheck();
  FoldRangePtr currentFold(const FoldRangePtr& range);
  void foldWithChildren(const FoldRangePtr& range);
  void unfoldWithChildren(const FoldRangePtr& range);
  void moveSelectionOutOf(const FoldRangePtr& range);
  void clampScrollAfterFold();
  void revealCaret();
  // A press on a fold chevron or marker toggles it.
  bool toggleFoldAt(QPointF local, QPointF content);
  void cancelFoldTimers();
  void updateCursorShape();

  // Gutter and guides (code_field_gutter.cpp).
  void updateGutterWidth();
  void drawGutter(QPainter& painter, QPointF offset, const QColor& background);
  void drawFoldIcon(QPainter& painter, QPointF offset, bool folded, const QColor& color, double size, double lineTop);
  void drawIndentGuides(QPainter& painter, QPointF offset, std::int64_t first, std::int64_t last, const QColor& color);
  double measureLeadingIndentWidth(const QString& text, std::int64_t columns) const;

  CodeForgeController* controller_;
  ui::ScrollController* vscrollController_;
  ui::ScrollController* hscrollController_;
  ui::AnimationController* caretBlinkController_;
  ui::AnimationController* lineHighlightController_;
  ui::ValueNotifier<bool>* selectionActiveNotifier_;
  CaretRectNotifier* caretRectNotifier_;
  std::function<void(QPointF)> onContextMenuRequest_;
  MagnifierNotifier* magnifierNotifier_;
  CodeViewport* viewport_;

  std::unordered_map<std::int64_t, double> lineWidthCache_;
  std::unordered_map<std::int64_t, QString> lineTextCache_;
  std::unordered_map<std::int64_t, ParagraphEntry> paragraphCache_;
  std::unordered_map<std::int64_t, LineSlice> sliceCache_;
  bool wholeLinesShown_ = false;
  TextSelection seenSelection_;
  std::optional<std::pair<QString, QString>> shownBuffer_;
  ParagraphPtr cutMarker_;
  std::unordered_map<std::int64_t, CaretInfo> caretInfoCache_;
  double gutterPadding_ = 14;
  QColor caretColor_;
  QColor textColor_;
  ViewLineLayout layout_;
  double lineHeight_ = 14 * 1.2;
  ParagraphStyle paragraphStyle_;
  std::unique_ptr<SyntaxHighlighter> syntaxHighlighter_;
  double gutterWidth_ = 0;
  EditorThemePtr editorTheme_;
  HighlightLanguage language_;
  std::shared_ptr<const EdgeInsets> innerPadding_;
  std::shared_ptr<const ui::TextStyle> textStyle_;
  std::shared_ptr<const GutterStyle> gutterStyle_;
  std::shared_ptr<const CodeSelectionStyle> selectionStyle_;
  std::int64_t caretInfoOffset_ = -1;
  std::int64_t caretInfoLine_ = 0;
  std::int64_t caretInfoLineStart_ = 0;
  bool togglingFold_ = false;
  bool lineWrap_ = false;
  bool foldLayoutPending_ = false;
  bool readOnly_ = false;
  bool caretSyncScheduled_ = false;
  bool caretShown_ = false;
  double widestLine_ = 0;
  double wrapWidth_ = std::numeric_limits<double>::infinity();
  bool estimatePending_ = true;
  bool extentLayoutScheduled_ = false;
  std::vector<std::int64_t> paintedLines_;
  std::optional<Scheduler::TimerId> wrapWidthTimer_;
  std::optional<std::int64_t> flashLine_;
  int flashListener_ = 0;
  std::optional<QRectF> startHandleRect_;
  std::optional<QRectF> endHandleRect_;
  bool bracketHighlightPaused_ = false;
  std::optional<Scheduler::TimerId> bracketPauseTimer_;
  BracketMatchCache bracketMatches_;
  struct DragAnchor {
    std::int64_t offset = 0;
    QPointF position;
  };
  std::optional<DragAnchor> dragAnchor_;
  std::optional<std::pair<std::int64_t, std::int64_t>> gutterDrag_;
  bool tapPending_ = false;
  std::optional<std::int64_t> wordSelectPending_;
  QPointF hoverPosition_;
  std::int64_t knownLineCount_ = 0;
  QSizeF size_;
  QSizeF constraintsMin_;
  std::optional<Task<void>> highlighting_;
  CodeForgeController::ListenerId controllerListener_ = 0;
  int vscrollListener_ = 0;
  int hscrollListener_ = 0;
  int blinkListener_ = 0;
  // Folding and guides.
  FoldMap foldCache_;
  bool hasFoldedRanges_ = false;
  bool foldedLinesStale_ = true;
  bool foldsComputing_ = false;
  std::int64_t foldsComputedVersion_ = -1;
  std::optional<Scheduler::TimerId> foldComputeTimer_;
  std::optional<Scheduler::TimerId> foldRecheckTimer_;
  bool foldFailureLogged_ = false;
  ParagraphPtr foldMarker_;
  std::unordered_map<std::int64_t, IndentGuide> guideCache_;
  std::unordered_map<std::int64_t, std::int64_t> foldGuideLevels_;
  // The drawn composition and the geometry last sent to the platform
  // (code_field_composition.cpp).
  double compositionCaretX_ = 0;
  double compositionWidth_ = 0;
  std::optional<QRectF> imeCaretRect_;
  std::optional<QRectF> imeComposingRect_;
  std::optional<QSizeF> imeEditableSize_;
  // Last: deferred steps go before what they use.
  TaskScope tasks_;
};

}  // namespace quorvex
