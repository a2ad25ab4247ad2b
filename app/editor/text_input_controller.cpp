// The controller as the platform's text-input client. The platform only
// ever sees a small input window around the selection (the document may be
// megabytes long); what it sends back, as whole values or batches of
// deltas, is turned into edits through the edit pipeline. Selections that
// reach beyond the window are still replaced, cut or deleted whole.
#include "app/common/common_log.h"
#include "app/editor/code_forge_controller.h"
#include "app/editor/text_input_ops.h"
#include "app/editor/text_offsets.h"
#include "app/editor/word_chars.h"

#include <algorithm>

namespace quorvex {

namespace {

// An empty text answers false before text[0] is read. Only the first UTF-16 unit is tested, while
// a newline at any place in the text rules it out.
bool typesWordStart(const QString& text) {
  return !text.isEmpty() && isWordStartChar(text[0].unicode()) && !text.contains(u'\n');
}

// Both texts are taken by value because the coroutine suspends at each co_await and may outlive
// the strings it was called with. cutText is the part the platform put on the clipboard, fullText
// the whole selection that replaces it.
Task<void> widenCut(CodeForgeController* c, QString cutText, QString fullText) {
  auto reading = ControllerIme::readClipboard(*c);
  const std::optional<QString> held = co_await reading;
  // Other input may have run meanwhile: only the platform's own cut is widened.
  if (!held || *held != cutText) co_return;
  auto writing = ControllerIme::writeClipboard(*c, fullText);
  co_await writing;
}

}  // namespace

// ---- offsets between window and document ----------------------------------

std::int64_t ControllerIme::windowOffsetToGlobal(CodeForgeController& c, std::int64_t start, const QString& text,
                                                 std::int64_t u) {
  // The offset counts UTF-16 units, the document counts scalars without carriage returns, so both
  // differences are taken out here. With start 100 and the text "a\r\nb", unit 3 is scalar 3, less
  // one carriage return, which gives 102. Offsets outside the text, negative ones included, are
  // pulled to its ends, and the result is held within the document.
  const std::int64_t unit = std::clamp<std::int64_t>(u, 0, text.size());
  const std::int64_t scalar = TextOffsets(text).toScalarOffset(unit);
  return std::clamp<std::int64_t>(start + scalar - carriageReturnsBefore(text, unit), 0, c.length());
}

TextSelection ControllerIme::windowSelectionToGlobal(CodeForgeController& c, std::int64_t start, const QString& text,
                                                     const TextSelection& selection) {
  // The two ends are converted separately, so a selection made backwards keeps its base after its
  // extent.
  TextSelection out = selection;
  out.baseOffset = windowOffsetToGlobal(c, start, text, selection.baseOffset);
  out.extentOffset = windowOffsetToGlobal(c, start, text, selection.extentOffset);
  return out;
}

// ---- the window --------------------------------------------------------------

std::optional<std::pair<std::int64_t, std::int64_t>> ControllerIme::heldWindowAround(CodeForgeController& c,
                                                                                     std::int64_t s,
                                                                                     std::int64_t e) {
  const auto& held = c.ime_.heldPlatformWindow;
  // The window the platform holds may be used again only while it is not too long and still leaves
  // a margin on both sides of the selection. A side that touches the start or the end of the
  // document needs no margin, as there is nothing further to show. With nullopt, ensureProjection
  // picks fresh bounds.
  if (!held || held->length > kImeHeldWindowLimit) return std::nullopt;
  const std::int64_t hStart = held->start;
  if (hStart != 0 && s - hStart < kImeHeldWindowMargin) return std::nullopt;
  const std::int64_t len = c.length();
  const std::int64_t hEnd = std::min(hStart + held->length, len);
  if (hEnd != len && hEnd - e < kImeHeldWindowMargin) return std::nullopt;
  return std::make_pair(hStart, hEnd);
}

// Rebuilds the cached window only when it is marked stale, so whatever changes the text or the
// selection has to set snapshotStale, or readers go on seeing the old window. The window start and
// its selection are in scalars; buildCurrentValue converts the selection to UTF-16 units for the
// platform.
void ControllerIme::ensureProjection(CodeForgeController& c) {
  ImeState& ime = c.ime_;
  if (!ime.snapshotStale) return;
  const std::int64_t len = c.length();
  if (len == 0) {
    ime.windowStart = 0;
    ime.windowText.clear();
    ime.windowSelection = TextSelection::collapsed(0);
    ime.snapshotStale = false;
    return;
  }
  const TextSelection sel = c.selection_;
  const std::int64_t s = std::clamp<std::int64_t>(sel.start(), 0, len);
  const std::int64_t e = std::clamp<std::int64_t>(sel.end(), s, len);
  const std::int64_t x = std::clamp<std::int64_t>(sel.extentOffset, 0, len);
  const std::int64_t lines = c.lineCount();
  const std::int64_t first = std::clamp<std::int64_t>(std::min(c.getLineAtOffset(s), c.getLineAtOffset(x)) - 2, 0,
                                                      lines - 1);
  const std::int64_t last = std::clamp<std::int64_t>(std::max(c.getLineAtOffset(x), c.getLineAtOffset(e)) + 2, 0,
                                                     lines - 1);
  const std::int64_t lineFrom = c.getLineStartOffset(first);
  // Stops just before the newline that ends the last line; the document's final line runs to the
  // document's end.
  const std::int64_t lineTo = last == lines - 1 ? len : c.getLineStartOffset(last + 1) - 1;
  std::int64_t start = 0;
  QString text;
  bool lineWindow = false;
  // The limit is tested twice. The scalar count is checked before any text is copied, but
  // characters outside the basic plane take two UTF-16 units, so a passage within the limit in
  // scalars can still exceed it in units.
  if (lineTo - lineFrom <= kImeWindowScalars) {
    text = c.documentSubstring(lineFrom, lineTo);
    if (text.size() <= kImeWindowScalars) {
      start = lineFrom;
      lineWindow = true;
    }
  }
  if (!lineWindow) {
    std::int64_t from = 0;
    std::int64_t to = 0;
    // Keeping the bounds the platform already holds leaves the window still while the selection
    // moves about inside it; centring it afresh would shift the text with each step.
    if (const auto held = heldWindowAround(c, s, e)) {
      std::tie(from, to) = *held;
    } else {
      // Centres on the extent, then moves on if the selection's end would have less than half a
      // window after it. Suppose the limit were 1000 in a document of 9000: a caret at 5000 gives
      // 4500 to 5500. A selection from 2000 to 5000 first gives 2000 to 3000, which falls short of
      // 5500, so the window becomes 4500 to 5500 and the selection's start lies outside it.
      const std::int64_t half = kImeWindowScalars / 2;
      from = std::min(std::max<std::int64_t>(x - half, 0), s);
      if (std::clamp<std::int64_t>(from + kImeWindowScalars, 0, len) < e + half) {
        from = std::clamp<std::int64_t>(e - half, 0, len);
      }
      to = std::clamp<std::int64_t>(from + kImeWindowScalars, 0, len);
    }
    start = from;
    text = c.documentSubstring(from, to);
  }
  ime.windowStart = start;
  ime.windowText = text;
  const std::int64_t n = scalarLength(text);
  // An end of the selection beyond the window is pinned to the window's edge. The platform
  // therefore sees a shorter selection than the real one, which selectionCutShortByWindow has to
  // recognise when an edit comes back.
  ime.windowSelection = TextSelection{std::clamp<std::int64_t>(sel.baseOffset - start, 0, n),
                                      std::clamp<std::int64_t>(sel.extentOffset - start, 0, n)};
  ime.snapshotStale = false;
}

EditingValue ControllerIme::buildCurrentValue(CodeForgeController& c) {
  ensureProjection(c);
  const ImeState& ime = c.ime_;
  const TextOffsets offsets(ime.windowText);
  EditingValue value;
  value.text = ime.windowText;
  value.selection = TextSelection{offsets.toUtf16Offset(ime.windowSelection.baseOffset),
                                  offsets.toUtf16Offset(ime.windowSelection.extentOffset)};
  return value;
}

void ControllerIme::syncToConnection(CodeForgeController& c) {
  ImeState& ime = c.ime_;
  // While a platform edit is being applied, the steps inside it may call here with the document
  // half changed; the callers clear the flag first and then send one final state. During a
  // composition the platform's text is left alone. In both cases snapshotStale still tells later
  // readers to rebuild.
  if (ime.applyingPlatformEdit || ime.composition || ime.connection == nullptr || !ime.connection->attached()) {
    return;
  }
  const EditingValue value = buildCurrentValue(c);
  // Noted before the send. applyTypingDeltas compares against this selection to recognise the
  // platform merely repeating it, and heldWindowAround reads the span.
  ime.lastSentSelection = value.selection;
  ime.heldPlatformWindow = ImeState::Span{scalarLength(ime.windowText), ime.windowStart};
  ime.connection->setEditingState(value);
}

void ControllerIme::invalidateAndScheduleSync(CodeForgeController& c) {
  c.ime_.snapshotStale = true;
  syncToConnection(c);
}

// Takes the text the platform now believes it shows and where that text starts in the document,
// then compares it with a fresh projection. Unless always is set, a state is sent only when text
// or start differs. The caller must have marked the snapshot stale and cleared
// applyingPlatformEdit, otherwise the comparison uses the old window or the send is skipped.
void ControllerIme::replacePlatformWindow(CodeForgeController& c, const EditingValue& value, std::int64_t start,
                                          bool always) {
  ImeState& ime = c.ime_;
  // Must be set before ensureProjection, which may choose this very span through heldWindowAround.
  // The length is in document scalars, with carriage returns left out.
  ime.heldPlatformWindow =
      ImeState::Span{windowOffsetToGlobal(c, start, value.text, value.text.size()) - start, start};
  ensureProjection(c);
  const bool textDiffers = value.text != ime.windowText;
  const bool startDiffers = start != ime.windowStart;
  // Deltas made against this text may still be on their way, so it is remembered for
  // editSupersededWindow.
  if (textDiffers) ime.supersededWindowTexts.insert(value.text);
  // In repetitive text the window can move without its content changing. A later delta's old text
  // then can't show which of the two windows it means, so the platform's caret and start are kept
  // for shiftedWindowEdited to decide by.
  if (!textDiffers && startDiffers) {
    ime.pendingWindowShift = ImeState::Shift{value.selection.extentOffset, start};
  } else {
    ime.pendingWindowShift.reset();
  }
  if (always || textDiffers || startDiffers) syncToConnection(c);
}

void ControllerIme::maybeAcquireFocusForInput(CodeForgeController& c) {
  if (c.view_ == nullptr || c.ime_.composition) return;
  if (!c.view_->hasInputFocus()) c.view_->requestInputFocus();
}

void ControllerIme::setSelectionFromPlatform(CodeForgeController& c, TextSelection selection) {
  const std::int64_t len = c.length();
  selection.baseOffset = std::clamp<std::int64_t>(selection.baseOffset, 0, len);
  selection.extentOffset = std::clamp<std::int64_t>(selection.extentOffset, 0, len);
  // An unchanged selection leaves the change flag as it was. Otherwise the field is written
  // directly, without marking the snapshot stale or notifying; the typing and full-value paths do
  // both once their edits are finished.
  if (selection == c.selection_) return;
  c.selection_ = selection;
  c.change_.selectionChanged = true;
}

// ---- a full value -----------------------------------------------------------------

void ControllerIme::updateEditingValue(CodeForgeController& c, const EditingValue& value) {
  ImeState& ime = c.ime_;
  if (c.readOnly) return;
  const TextSelection selBefore = c.selection_;
  // The platform may collapse a selection in one message and replace it in a later one. The range
  // is kept so that the later edit can still be matched to all of it.
  if (!ime.composition && !selBefore.isCollapsed()) ime.pendingSelection = selBefore;
  ensureProjection(c);
  // Inside a composition every value goes there. Outside one, a composing range alone isn't
  // enough: the text must differ from the window too, so marking existing text as composing
  // doesn't start a composition here.
  if (ime.composition ||
      (isComposingRange(value.composing) && withoutCarriageReturns(value).text != ime.windowText)) {
    processCompositionValue(c, value);
    return;
  }
  ime.applyingPlatformEdit = true;
  std::int64_t ws = ime.windowStart;
  const EditingValue v = withoutCarriageReturns(value);
  const QString old = ime.windowText;
  if (const auto span = changedSpan(old, v.text)) {
    const TextOffsets offsets(old);
    const std::int64_t n = scalarLength(old);
    std::optional<TextSelection> cut;
    // Only a change that removes something can stand for a clipped selection; a pure insertion has
    // an empty span.
    if (span->start < span->end) {
      cut = selectionCutShortByWindow(c, ws, ws + n,
                                      {ws + offsets.toScalarOffset(span->start), ws + offsets.toScalarOffset(span->end)});
    }
    std::optional<CompoundOperationHandle> group;
    if (cut) {
      if (UndoRedoController* undo = c.boundUndo()) group = undo->beginCompoundOperation();
      // The parts outside the window go first and ws follows the shift. The span's offsets are
      // relative to the window, so they stay valid once added to the new ws. The compound
      // operation makes both removals and the replacement one undo step.
      ws = deleteSelectionOutsideWindow(c, *cut, ws, ws + n);
    }
    c.replaceRange(ws + offsets.toScalarOffset(span->start), ws + offsets.toScalarOffset(span->end),
                   span->replacement);
    if (group) group->end();
  }
  setSelectionFromPlatform(c, windowSelectionToGlobal(c, ws, v.text, v.selection));
  keepPendingSelectionAtRest(c, selBefore, ws, ws + scalarLength(v.text));
  ime.snapshotStale = true;
  ime.applyingPlatformEdit = false;
  // The raw value is passed, not v, because it is the text the platform actually holds and later
  // deltas will quote.
  replacePlatformWindow(c, value, ws);
  maybeAcquireFocusForInput(c);
  c.notifyListeners();
}

// ---- a batch of deltas ------------------------------------------------------------

void ControllerIme::updateEditingValueWithDeltas(CodeForgeController& c, std::vector<TextDelta> deltas) {
  ImeState& ime = c.ime_;
  if (c.readOnly) return;
  // Has to come first: deltas against an outdated window carry offsets that don't fit the current
  // one, and the set of remembered texts is cleared further down.
  if (editSupersededWindow(c, deltas)) {
    retypeSupersededInsertions(c, deltas);
    return;
  }
  // An empty batch during a composition ends it with the text as shown; otherwise it does nothing.
  if (deltas.empty()) {
    if (ime.composition) endCompositionAsShown(c);
    return;
  }
  ime.supersededWindowTexts.clear();
  const TextSelection selBefore = c.selection_;
  if (!ime.composition && !selBefore.isCollapsed()) ime.pendingSelection = selBefore;
  const bool involved =
      ime.composition || std::any_of(deltas.begin(), deltas.end(), [](const TextDelta& d) {
        return changesText(d) && isComposingRange(d.composing);
      });
  if (involved) {
    if (ime.lingeringSelectionDeletion || (!ime.composition && selectionBeingReplaced(c))) {
      ime.pendingWindowShift.reset();
      processCompositionDeltas(c, deltas);
      return;
    }
    // A negative k hands the whole batch to the composition. Otherwise the batch is split: with
    // five deltas and k of 3, deltas 0 to 2 go to endCompositionBefore together with delta 3, and
    // deltas 3 and 4 are then applied as typing. The erase comes last because deltas[k] is still
    // needed for the call.
    const int k = typingAfterComposition(deltas);
    if (k < 0) {
      ime.pendingWindowShift.reset();
      processCompositionDeltas(c, deltas);
      return;
    }
    endCompositionBefore(c, std::vector<TextDelta>(deltas.begin(), deltas.begin() + k), deltas[k]);
    deltas.erase(deltas.begin(), deltas.begin() + k);
  }
  applyTypingDeltas(c, deltas, selBefore);
}

void ControllerIme::applyTypingDeltas(CodeForgeController& c, const std::vector<TextDelta>& deltas,
                                      const TextSelection& selBefore) {
  ImeState& ime = c.ime_;
  ensureProjection(c);
  std::int64_t ws = ime.windowStart;
  EditingValue value = buildCurrentValue(c);
  // The platform is still editing the window from before a shift that left the text alike, so its
  // caret and start are used for this batch. The record is cleared right after and serves one
  // batch at most.
  if (const auto shift = shiftedWindowEdited(c, deltas, value)) {
    value.selection = TextSelection::collapsed(shift->caret);
    ws = shift->start;
  }
  ime.pendingWindowShift.reset();
  std::optional<CompoundOperationHandle> join;
  if (std::any_of(deltas.begin(), deltas.end(), [](const TextDelta& d) { return changesText(d); })) {
    // Typing that follows the removal of a selection closely joins that removal's undo step.
    join = joinSelectionRemoval(c);
  }
  ime.applyingPlatformEdit = true;
  bool wordTyped = false;
  bool usedPending = false;
  std::optional<EditingValue> lastValue;
  for (const TextDelta& delta : deltas) {
    const std::int64_t before = value.selection.extentOffset;
    const QString& old = delta.oldText;
    const bool noChange = !changesText(delta);
    if (!noChange && delta.kind != TextDeltaKind::insertion) {
      const std::int64_t d = windowOffsetToGlobal(c, ws, old, old.size());
      const std::int64_t ga = windowOffsetToGlobal(c, ws, old, delta.range.start);
      const std::int64_t gb = windowOffsetToGlobal(c, ws, old, delta.range.end);
      const std::optional<TextSelection> cut = selectionCutShortByWindow(c, ws, d, {ga, gb});
      const auto& pending = ime.pendingSelection;
      // The platform has already collapsed the selection, but this delta removes exactly the
      // pending range, or the part of it the window shows. Putting the range back lets the edit
      // treat it as the selection being replaced.
      const bool usePending = c.selection_.isCollapsed() && pending &&
                              (cut || (ga == pending->start() && gb == pending->end()));
      if (usePending) {
        setSelectionFromPlatform(c, *pending);
        usedPending = true;
      }
      if (cut) {
        if (!join) {
          if (UndoRedoController* undo = c.boundUndo()) join = undo->beginCompoundOperation();
        }
        if (delta.kind == TextDeltaKind::deletion && !usePending && !c.selection_.isCollapsed()) {
          // The platform cut the part it sees: the clipboard gets all of it.
          const qsizetype a = std::clamp<qsizetype>(delta.range.start, 0, old.size());
          const qsizetype b = std::clamp<qsizetype>(delta.range.end, a, old.size());
          // Must run before the deletion below, while the document still holds the full text.
          widenPlatformCut(c, old.mid(a, b - a), c.documentSubstring(cut->start(), cut->end()));
        }
        // ws may move here, which is why the cases below compute their document offsets again
        // instead of using ga and gb from above.
        ws = deleteSelectionOutsideWindow(c, *cut, ws, d);
      }
    }
    value = advanceValue(delta);
    const TextSelection newSel = windowSelectionToGlobal(c, ws, value.text, delta.selection);
    if (noChange) {
      // A delta that only repeats the selection last sent is not applied, since the caret may have
      // moved on since then. A batch of nothing but such nonText echoes leaves lastValue empty, so
      // no window is sent in reply.
      const bool echo = ime.lastSentSelection && *ime.lastSentSelection == delta.selection;
      if (!echo) {
        setSelectionFromPlatform(c, newSel);
        ime.lastSentSelection.reset();
      }
      if (!(echo && delta.kind == TextDeltaKind::nonText)) lastValue = value;
      ime.lastEditRemoved = false;
      continue;
    }
    ime.lastSentSelection.reset();
    switch (delta.kind) {
      case TextDeltaKind::insertion: {
        const std::int64_t at = windowOffsetToGlobal(c, ws, old, delta.insertionOffset);
        const std::int64_t caret = c.selection_.extentOffset;
        // The platform's position counts only if it isn't behind the controller's caret, matches
        // the platform's own caret before this delta, doesn't follow a removal and no buffer is
        // active. In all other cases the text goes in at the controller's caret.
        const bool platformPosition =
            at >= caret && before == delta.insertionOffset && !ime.lastEditRemoved && !c.hasActiveBuffer();
        const std::int64_t position = platformPosition ? at : caret;
        ime.lastEditRemoved = false;
        const QString& text = delta.insertedText;
        // The newline is spent on accepting the suggestion and isn't inserted. lastValue still
        // contains it, so replacePlatformWindow finds the difference and sends the real text back.
        if (text == QStringLiteral("\n") && c.suggestions_ && !c.suggestions_->empty() &&
            c.acceptSuggestionOnNewline && c.acceptSuggestionOnNewline()) {
          lastValue = value;
          usedPending = false;
          break;
        }
        if (typesWordStart(text)) wordTyped = true;
        // The caret is placed by scalar count after the inserted text, not taken from the delta,
        // because position may differ from where the platform put it. At position 40, "ab" leaves
        // the caret at 42.
        c.handleInsertion(position, text, TextSelection::collapsed(position + scalarLength(text)));
        lastValue = value;
        usedPending = false;
        break;
      }
      case TextDeltaKind::deletion: {
        const std::int64_t ga = windowOffsetToGlobal(c, ws, old, delta.range.start);
        const std::int64_t gb = windowOffsetToGlobal(c, ws, old, delta.range.end);
        c.handleDeletion(std::min(ga, gb), std::max(ga, gb), newSel);
        lastValue = value;
        break;
      }
      case TextDeltaKind::replacement: {
        if (typesWordStart(delta.replacementText)) wordTyped = true;
        const std::int64_t ga = windowOffsetToGlobal(c, ws, old, delta.range.start);
        const std::int64_t gb = windowOffsetToGlobal(c, ws, old, delta.range.end);
        if (!c.applyingUndo()) c.edit(std::min(ga, gb), std::max(ga, gb), delta.replacementText, newSel);
        lastValue = value;
        break;
      }
      case TextDeltaKind::nonText:
        break;
    }
  }
  if (join) join->end();
  // Still set only if a pending selection was removed and no insertion followed in this batch. The
  // stamp, taken after all edits, lets joinSelectionRemoval add the next batch to the same undo
  // step while the version stays the same.
  if (usedPending) {
    ime.selectionRemovalStamp = ImeState::Stamp{scheduler().now(), c.version_};
  } else {
    ime.selectionRemovalStamp.reset();
  }
  // Cleared before replacePlatformWindow, because syncToConnection sends nothing while it is set.
  ime.applyingPlatformEdit = false;
  c.wordTyped_ = wordTyped;
  ime.snapshotStale = true;
  maybeAcquireFocusForInput(c);
  keepPendingSelectionAtRest(c, selBefore, ws, windowOffsetToGlobal(c, ws, value.text, value.text.size()));
  if (lastValue) replacePlatformWindow(c, *lastValue, ws);
  c.notifyListeners();
}

// ---- beyond the window ----------------------------------------------------------

std::optional<TextSelection> ControllerIme::selectionBeingReplaced(CodeForgeController& c) {
  const TextSelection& sel = c.selection_;
  // A live selection comes first. A pending one counts only while the caret lies inside it or on
  // one of its ends; once the caret is elsewhere, an edit has nothing to do with it.
  if (!sel.isCollapsed()) return sel;
  const auto& pending = c.ime_.pendingSelection;
  if (pending && !pending->isCollapsed() && pending->start() <= sel.extentOffset &&
      sel.extentOffset <= pending->end()) {
    return pending;
  }
  return std::nullopt;
}

// Returns the whole selection when the window shows just a part of it and the removal stands for
// all of it. For a selection of 100 to 900 and a window of 400 to 1000, the visible part is 400 to
// 900, and removing that returns 100 to 900. A selection that fits in the window gives nullopt. A
// pending selection needs this exact match, while a live one is returned for any removed range.
std::optional<TextSelection> ControllerIme::selectionCutShortByWindow(CodeForgeController& c, std::int64_t ws,
                                                                      std::int64_t we,
                                                                      std::pair<std::int64_t, std::int64_t> removed) {
  const std::optional<TextSelection> sel = selectionBeingReplaced(c);
  if (!sel) return std::nullopt;
  const std::int64_t clipStart = std::max(sel->start(), ws);
  const std::int64_t clipEnd = std::min(sel->end(), we);
  if (clipStart == sel->start() && clipEnd == sel->end()) return std::nullopt;
  if (removed.first == clipStart && removed.second == clipEnd) return sel;
  if (c.selection_.isCollapsed()) return std::nullopt;
  return sel;
}

// Deletes what lies outside the window and leaves the visible part to the caller. The tail goes
// first, as that doesn't move the window. With a selection of 100 to 900 and a window of 400 to
// 700, it deletes 700 to 900, then 100 to 400, and returns 100, where the window now starts.
std::int64_t ControllerIme::deleteSelectionOutsideWindow(CodeForgeController& c, const TextSelection& sel,
                                                         std::int64_t ws, std::int64_t we) {
  if (sel.end() > we) deleteAroundWindow(c, std::max(sel.start(), we), sel.end());
  const std::int64_t before = std::min(sel.end(), ws) - sel.start();
  if (before >= 1) {
    deleteAroundWindow(c, sel.start(), std::min(sel.end(), ws));
    ws -= before;
  }
  return ws;
}

void ControllerIme::deleteAroundWindow(CodeForgeController& c, std::int64_t a, std::int64_t b) {
  if (b <= a) return;
  // Offsets behind the gap move back by its length, those inside it land on a. For a gap of 100 to
  // 400, 700 becomes 400, 250 becomes 100 and 50 stays.
  const auto moved = [a, b](std::int64_t offset) { return offset > a ? std::max(offset - (b - a), a) : offset; };
  TextSelection after = c.selection_;
  after.baseOffset = moved(after.baseOffset);
  after.extentOffset = moved(after.extentOffset);
  c.editRope(a, b, QString(), after);
}

void ControllerIme::widenPlatformCut(CodeForgeController& c, const QString& cutText, const QString& fullText) {
  // Not awaited: bound to the controller, its failure logged, nothing else
  // touched when it fails.
  CodeForgeController* self = &c;
  Task<void> widening = c.tasks_.start([&] { return widenCut(self, cutText, fullText); });
  c.detachCommand(std::move(widening), "widening the platform's cut");
}

// Decides whether the remembered selection outlives this message. If the selection was already
// collapsed, the caret must not have moved. If it was live, the caret must sit on an end of the
// range as the window shows it: for 100 to 900 in a window starting at 400, that is 400 or 900. A
// selection that is live afterwards drops the pending one.
void ControllerIme::keepPendingSelectionAtRest(CodeForgeController& c, const TextSelection& selBefore,
                                               std::int64_t ws, std::int64_t we) {
  ImeState& ime = c.ime_;
  if (!ime.pendingSelection) return;
  const std::int64_t caret = c.selection_.extentOffset;
  bool keep = false;
  if (selBefore.isCollapsed()) {
    keep = caret == selBefore.extentOffset;
  } else {
    keep = caret == std::max(ime.pendingSelection->start(), ws) || caret == std::min(ime.pendingSelection->end(), we);
  }
  if (!c.selection_.isCollapsed() || !keep) ime.pendingSelection.reset();
}

std::optional<CompoundOperationHandle> ControllerIme::joinSelectionRemoval(CodeForgeController& c) {
  // Taking the stamp out means it is tried once, whether or not the join succeeds. A changed
  // version shows that another edit came between, and joining would then attach to the wrong undo
  // step. The caller must end the handle it gets.
  const std::optional<ImeState::Stamp> stamp = std::exchange(c.ime_.selectionRemovalStamp, std::nullopt);
  if (!stamp || stamp->version != c.version_ || scheduler().now() - stamp->time >= kImeSelectionRemovalJoin) {
    return std::nullopt;
  }
  UndoRedoController* undo = c.boundUndo();
  if (undo == nullptr) return std::nullopt;
  return undo->resumeLast();
}

bool ControllerIme::editSupersededWindow(CodeForgeController& c, const std::vector<TextDelta>& deltas) {
  const ImeState& ime = c.ime_;
  if (ime.composition || deltas.empty()) return false;
  const QString& old = deltas.front().oldText;
  // Only the first delta is checked, as the later ones build on it. A remembered text that equals
  // the current window again counts as current.
  return ime.supersededWindowTexts.contains(old) && old != ime.windowText;
}

// Rescues typing that was aimed at a window already replaced. The offsets no longer fit, so only
// the inserted text is kept, in batch order, and put in at the controller's caret: "x" and then
// "y" at 50 become "xy", with the caret at 52.
void ControllerIme::retypeSupersededInsertions(CodeForgeController& c, const std::vector<TextDelta>& deltas) {
  ImeState& ime = c.ime_;
  EditingValue running{deltas.front().oldText, {}, {}};
  bool other = false;
  QString typed;
  bool collected = false;
  for (const TextDelta& d : deltas) {
    TextDelta applied = d;
    applied.oldText = running.text;
    running = advanceValue(applied);
    if (!changesText(d)) continue;
    collected = true;
    if (d.kind == TextDeltaKind::insertion) {
      typed += d.insertedText;
    } else {
      other = true;
    }
  }
  // The platform now holds this result, and its next batch may quote it as old text, so it is
  // remembered as well, even when nothing is typed below.
  ime.supersededWindowTexts.insert(running.text);
  // Removals and replacements have no dependable place in the current text, so a batch with one of
  // them changes nothing in the document. The same holds while a selection is live.
  if (!collected || other || !c.selection_.isCollapsed()) return;
  const std::int64_t caret = c.selection_.extentOffset;
  // The insertion below outdates the current window too, and deltas against it may still arrive.
  ime.supersededWindowTexts.insert(ime.windowText);
  ime.applyingPlatformEdit = true;
  std::optional<CompoundOperationHandle> join = joinSelectionRemoval(c);
  c.handleInsertion(caret, typed, TextSelection::collapsed(caret + scalarLength(typed)));
  if (join) join->end();
  ime.applyingPlatformEdit = false;
  c.wordTyped_ = typesWordStart(typed);
  invalidateAndScheduleSync(c);
  c.notifyListeners();
}

std::optional<ImeState::Shift> ControllerIme::shiftedWindowEdited(CodeForgeController& c,
                                                                 const std::vector<TextDelta>& deltas,
                                                                 const EditingValue& value) {
  const auto& shift = c.ime_.pendingWindowShift;
  const auto first = std::find_if(deltas.begin(), deltas.end(), [](const TextDelta& d) { return changesText(d); });
  if (!shift || first == deltas.end() || first->oldText != value.text) return std::nullopt;
  std::int64_t a = 0;
  std::int64_t b = 0;
  if (first->kind == TextDeltaKind::insertion) {
    a = b = first->insertionOffset;
  } else {
    a = first->range.start;
    b = first->range.end;
  }
  const std::int64_t own = value.selection.extentOffset;
  // Both windows hold the same text, so the carets decide. With the shifted caret at 12 and the
  // controller's own at 5, an edit at 12 means the earlier window and an edit at 5 the current
  // one. If the edited range covers both carets, the current window is taken.
  if (a <= shift->caret && shift->caret <= b && (own < a || own > b)) return shift;
  return std::nullopt;
}

// ---- floating cursor, closing ---------------------------------------------------

void ControllerIme::updateFloatingCursor(CodeForgeController& c, FloatingCursorState state,
                                         std::optional<QPointF> offset) {
  ImeState& ime = c.ime_;
  if (c.readOnly) return;
  switch (state) {
    case FloatingCursorState::start:
      ime.floatingCursorStart = c.view_ ? c.view_->caretPoint() : std::nullopt;
      break;
    case FloatingCursorState::update:
      // The offset is measured from the point where the gesture started, so updates don't add up.
      // Without a start point, a view or a text position under the point, the caret stays where it
      // is.
      if (ime.floatingCursorStart && offset && c.view_) {
        if (const auto o = c.view_->textOffsetAt(*ime.floatingCursorStart + *offset)) {
          c.setSelection(TextSelection::collapsed(*o));
        }
      }
      break;
    case FloatingCursorState::end:
      ime.floatingCursorStart.reset();
      break;
  }
}

void ControllerIme::connectionClosed(CodeForgeController& c) {
  ImeState& ime = c.ime_;
  if (ime.connection != nullptr && ime.connection->isCurrent()) {
    // The pointer is cleared before the close is acknowledged, so a sync set off by that call
    // finds no connection. The composition is committed below even if the connection was no longer
    // the current one.
    TextInputConnection* connection = std::exchange(ime.connection, nullptr);
    connection->acknowledgeClose();
    if (c.view_) c.view_->releaseInputFocus();
  }
  c.commitCompositionOnClose(false);
}

// ---- the controller's side ------------------------------------------------------

EditingValue CodeForgeController::currentEditingValue() { return ControllerIme::buildCurrentValue(*this); }

void CodeForgeController::updateEditingValue(const EditingValue& value) {
  ControllerIme::updateEditingValue(*this, value);
}

void CodeForgeController::updateEditingValueWithDeltas(const std::vector<TextDelta>& deltas) {
  ControllerIme::updateEditingValueWithDeltas(*this, deltas);
}

void CodeForgeController::updateFloatingCursor(FloatingCursorState state, std::optional<QPointF> offset) {
  ControllerIme::updateFloatingCursor(*this, state, offset);
}

void CodeForgeController::connectionClosed() { ControllerIme::connectionClosed(*this); }

// This and the two getters below rebuild a stale window first, so their results belong together as
// long as nothing changes between the calls. Offsets are in scalars.
std::int64_t CodeForgeController::imeWindowStart() {
  ControllerIme::ensureProjection(*this);
  return ime_.windowStart;
}

QString CodeForgeController::imeWindowText() {
  ControllerIme::ensureProjection(*this);
  return ime_.windowText;
}

TextSelection CodeForgeController::imeWindowSelection() {
  ControllerIme::ensureProjection(*this);
  return ime_.windowSelection;
}

// Pending offsets refer to the text before the change, so they are dropped. removed is kept for
// the next insertion, which won't trust the platform's position straight after a removal.
void CodeForgeController::imeDocumentChanged(bool removed) {
  ime_.lastEditRemoved = removed;
  ime_.pendingSelection.reset();
  ControllerIme::invalidateAndScheduleSync(*this);
}

void CodeForgeController::imeSelectionSet() {
  // During a platform edit the pending selection must survive, as that edit may be restoring it,
  // and applyTypingDeltas sets wordTyped_ itself at the end.
  if (!ime_.applyingPlatformEdit) {
    ime_.pendingSelection.reset();
    wordTyped_ = false;
  }
  ControllerIme::invalidateAndScheduleSync(*this);
}

void CodeForgeController::publishTextInputState() { ControllerIme::invalidateAndScheduleSync(*this); }

void CodeForgeController::imeBufferFlushed() { ControllerIme::invalidateAndScheduleSync(*this); }

void CodeForgeController::imeDocumentLoaded() {
  // Read before dropComposition, since the connection is reset only if a composition was open. The
  // records cleared below hold texts and offsets of the previous document; a leftover window text
  // could make new deltas look superseded.
  const bool composed = ime_.composition.has_value();
  ControllerIme::dropComposition(*this);
  ime_.pendingSelection.reset();
  ime_.selectionRemovalStamp.reset();
  ime_.supersededWindowTexts.clear();
  ime_.heldPlatformWindow.reset();
  ime_.pendingWindowShift.reset();
  if (composed && view_) view_->resetTextInputConnection();
  ControllerIme::invalidateAndScheduleSync(*this);
}

}  // namespace quorvex
