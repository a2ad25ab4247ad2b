// Compositions (pinyin, kana, Hangul, dead keys): composing text never
// enters the document. Only what the platform has committed is written;
// the composing text is held as an ImeComposition the field draws over its
// line, and inserted once when the composition ends. Everything one
// composition edits undoes as one step.
#include "app/editor/code_forge_controller.h"
#include "app/editor/text_input_ops.h"
#include "app/editor/text_offsets.h"

#include <algorithm>

namespace quorvex {

namespace {

std::int64_t unitWithin(const QString& text, std::int64_t u) { return std::clamp<std::int64_t>(u, 0, text.size()); }

// Orders the two ends, since isComposingRange also accepts a reversed range, and clamps them so
// that the callers can cut the text without further checks.
std::pair<std::int64_t, std::int64_t> composingUnits(const EditingValue& value) {
  const std::int64_t a = unitWithin(value.text, std::min(value.composing.start, value.composing.end));
  const std::int64_t b = unitWithin(value.text, std::max(value.composing.start, value.composing.end));
  return {a, b};
}

QString composingTextOf(const EditingValue& value) {
  if (!isComposingRange(value.composing)) return QString();
  const auto [a, b] = composingUnits(value);
  return value.text.mid(a, b - a);
}

// What remains once the composing part is cut out: "ab ni" composing at 3..5 gives "ab ". Only
// this remainder is ever compared with the document.
QString committedTextOf(const EditingValue& value) {
  if (!isComposingRange(value.composing)) return value.text;
  const auto [a, b] = composingUnits(value);
  QString out = value.text;
  out.remove(a, b - a);
  return out;
}

bool anyComposing(const std::vector<TextDelta>& deltas) {
  return std::any_of(deltas.begin(), deltas.end(), [](const TextDelta& d) { return isComposingRange(d.composing); });
}

// Each delta is applied to its own old text rather than to the previous result, so the list holds
// the successive states the platform reported.
std::vector<EditingValue> advancedValues(const std::vector<TextDelta>& deltas) {
  std::vector<EditingValue> out;
  out.reserve(deltas.size());
  for (const TextDelta& d : deltas) out.push_back(advanceValue(d));
  return out;
}

}  // namespace

// ---- one composition step ----------------------------------------------------------

void ControllerIme::processComposition(CodeForgeController& c, bool composingNow,
                                       const std::function<std::vector<EditingValue>()>& values,
                                       bool platformContinues, bool resends) {
  ImeState& ime = c.ime_;
  // The earlier flag is restored afterwards, so a nested call does not clear it for the outer one.
  const bool wasApplying = ime.applyingPlatformEdit;
  ime.applyingPlatformEdit = true;
  // Only the step that starts from no composition can replace a selection; later steps find the
  // composition set and leave this empty.
  const std::optional<TextSelection> sel = ime.composition ? std::nullopt : selectionBeingReplaced(c);
  seedMirrorIfIdle(c);
  // Captured before any edit, because the selection and mirrorStart must refer to the same state
  // of the document. The deletion below may move mirrorStart.
  const std::optional<ImeState::Lingering> capture = captureSelectionReplacement(c, sel);
  const QString committedBefore = ime.mirrorCommitted;
  // The group has to be open before the first edit, so that removing the selection undoes together
  // with the text that replaces it.
  beginUndoGroup(c, composingNow);
  if (sel) {
    // The parts of the selection the platform cannot see go now.
    ime.mirrorStart =
        deleteSelectionOutsideWindow(c, *sel, ime.mirrorStart, ime.mirrorStart + scalarLength(ime.mirrorCommitted));
  }
  EditingValue raw = ime.mirror;
  EditingValue clean = ime.mirror;
  // The callback runs only now because endCompositionBefore may read the mirror's selection in it,
  // and the mirror has just been seeded. Every value is written to the document in turn, but only
  // the last one becomes the new mirror.
  for (const EditingValue& value : values()) {
    raw = value;
    clean = withoutCarriageReturns(value);
    reconcileCommittedToDocument(c, clean);
  }
  // If the values changed the committed text, the platform's own edit stands. If they left it as
  // it was, the selected text is still in the document and is removed here.
  if (ime.mirrorCommitted == committedBefore) applyLingeringSelectionDeletion(c, capture);
  finishMirrorUpdate(c, clean);
  ime.applyingPlatformEdit = wasApplying;
  // The caller still has typing to handle after this step, so the platform is sent nothing and
  // listeners are not told yet.
  if (platformContinues) return;
  if (!ime.composition) {
    // With the composition over, the platform's window is replaced. While one continues, the
    // mirror is sent back only if removing carriage returns made its text differ from what the
    // platform reported.
    replacePlatformWindow(c, raw, ime.mirrorStart, resends);
  } else if (clean.text != raw.text) {
    sendMirror(c);
  }
  c.notifyListeners();
}

void ControllerIme::seedMirrorIfIdle(CodeForgeController& c) {
  ImeState& ime = c.ime_;
  // During a composition the mirror is what the next value is compared with, and it holds
  // composing text the document lacks, so it must not be rebuilt from the document.
  if (ime.composition) return;
  c.flushBuffer();
  ime.mirror = buildCurrentValue(c);
  ime.mirrorStart = ime.windowStart;
  ime.mirrorCommitted = ime.mirror.text;
}

std::optional<ImeState::Lingering> ControllerIme::captureSelectionReplacement(
    CodeForgeController& c, const std::optional<TextSelection>& sel) {
  const ImeState& ime = c.ime_;
  if (!sel || sel->isCollapsed()) return std::nullopt;
  const std::int64_t n = scalarLength(ime.mirrorCommitted);
  // The selection is cut to the part the platform can see. With mirrorStart 100 and 20 committed
  // scalars, a selection of 95..105 gives 0..5. One wholly outside the window gives an empty part
  // and no capture.
  const std::int64_t a = std::clamp<std::int64_t>(sel->start() - ime.mirrorStart, 0, n);
  const std::int64_t b = std::clamp<std::int64_t>(sel->end() - ime.mirrorStart, 0, n);
  if (a >= b) return std::nullopt;
  const TextOffsets offsets(ime.mirrorCommitted);
  // The stored offset is in UTF-16 units, to be used on mirrorCommitted, unlike the scalar
  // positions it comes from.
  return ImeState::Lingering{offsets.toUtf16Offset(a), offsets.scalarSubstring(a, b)};
}

void ControllerIme::beginUndoGroup(CodeForgeController& c, bool composingNow) {
  ImeState& ime = c.ime_;
  // One group serves the whole composition: later steps find it open and keep it, until
  // dropComposition ends it.
  if (!composingNow || ime.undoGroup) return;
  ime.undoGroup = joinSelectionRemoval(c);
  if (!ime.undoGroup) {
    // Without a bound undo controller the group stays empty and the edits go ahead ungrouped.
    if (UndoRedoController* undo = c.boundUndo()) ime.undoGroup = undo->beginCompoundOperation();
  }
}

void ControllerIme::reconcileCommittedToDocument(CodeForgeController& c, const EditingValue& value) {
  ImeState& ime = c.ime_;
  QString text = committedTextOf(value);
  if (ime.lingeringSelectionDeletion) {
    // The platform may still show the deleted selection: it must not come back.
    const QString& r = ime.lingeringSelectionDeletion->text;
    std::int64_t s = ime.lingeringSelectionDeletion->offset;
    const QString before = ime.mirrorCommitted.left(s);
    const QString after = ime.mirrorCommitted.mid(s);
    bool stands = true;
    // The deleted text is looked for from the end first, because committed text may have grown in
    // front of it. With "foo " committed and "bar" deleted at 4, a report of "foo xbar" puts it at
    // 8 - 3 = 5 and leaves "foo x". Failing that, an unchanged beginning means the old offset
    // still holds.
    if (text.endsWith(r + after)) {
      s = text.size() - r.size() - after.size();
    } else if (!text.startsWith(before + r)) {
      // The platform no longer shows the deleted text in a recognisable place, so its text is
      // taken as it is from now on.
      stands = false;
      ime.lingeringSelectionDeletion.reset();
    }
    // r refers into the lingering record and must not be used after the reset above. The
    // assignment below copies it into a new record before the old one is overwritten.
    if (stands) {
      text.remove(s, r.size());
      ime.lingeringSelectionDeletion = ImeState::Lingering{s, r};
    }
  }
  const auto span = changedSpan(ime.mirrorCommitted, text);
  if (!span) return;
  const TextOffsets offsets(ime.mirrorCommitted);
  // The span is in UTF-16 units of the old committed text, which the document still holds here.
  // With mirrorStart 10 and an emoji followed by "ab", unit 3 is scalar 2 and so document offset
  // 12.
  c.replaceRange(ime.mirrorStart + offsets.toScalarOffset(span->start),
                 ime.mirrorStart + offsets.toScalarOffset(span->end), span->replacement);
  // Updated along with the document, so that the next value is compared with what was really
  // written.
  ime.mirrorCommitted = text;
}

void ControllerIme::applyLingeringSelectionDeletion(CodeForgeController& c,
                                                    const std::optional<ImeState::Lingering>& capture) {
  ImeState& ime = c.ime_;
  if (!capture || capture->text.isEmpty()) return;
  QString& committed = ime.mirrorCommitted;
  if (committed.size() < capture->offset + capture->text.size()) return;
  // The captured text must still stand at its offset; otherwise the deletion would remove
  // something else.
  if (committed.mid(capture->offset, capture->text.size()) != capture->text) return;
  const std::int64_t from = ime.mirrorStart + TextOffsets(committed).toScalarOffset(capture->offset);
  c.replaceRange(from, from + scalarLength(capture->text), QString());
  committed.remove(capture->offset, capture->text.size());
  // Remembered because the platform may keep sending the deleted text;
  // reconcileCommittedToDocument then filters it out of later values.
  ime.lingeringSelectionDeletion = capture;
}

// ---- finishing an update -------------------------------------------------------------

void ControllerIme::finishMirrorUpdate(CodeForgeController& c, const EditingValue& value) {
  ImeState& ime = c.ime_;
  ime.mirror = value;
  if (isComposingRange(value.composing)) {
    const QString str = composingTextOf(value);
    const QString& prev = ime.lastComposingText;
    const QString keys = withoutSyllableSeparators(str);
    // The typed keys are worked out from how the composing text grows or shrinks, not counting
    // separators. Going from "ni" to "ni'h" raises the count from 2 to 3, so only "h" is added.
    // prev refers to lastComposingText, so that field may be overwritten only after these
    // comparisons.
    const qsizetype a = keys.size();
    const qsizetype b = withoutSyllableSeparators(prev).size();
    if (a - b == 1) {
      ime.typedKeys += keys.mid(b);  // the key just typed
    } else if (a - b >= 2) {
      ime.typedKeys = str;  // a conversion or a paste replaced the keys
    } else if (a < b) {
      ime.typedKeys.chop(std::min<qsizetype>(b - a, ime.typedKeys.size()));
    } else if (str.size() > prev.size()) {
      ime.typedKeys += u'\'';  // a separator appeared
    } else if (str.size() < prev.size()) {
      if (ime.typedKeys.endsWith(u'\'') || ime.typedKeys.endsWith(QChar(0x2019))) ime.typedKeys.chop(1);
    }
    ime.lastComposingText = str;
    updateOverlayFromMirror(c);
    // updateOverlayFromMirror has to come first, since it sets the composition read here. The
    // document's caret waits where the composing text is drawn.
    c.selection_ = TextSelection::collapsed(ime.composition->offset);
  } else {
    // The selection is mapped before dropComposition, which clears the lingering deletion that the
    // mapping needs.
    setSelectionFromPlatform(c, mirrorSelectionInDocument(c, value));
    dropComposition(c);
    ime.snapshotStale = true;
  }
  c.change_.compositionChanged = true;
  maybeAcquireFocusForInput(c);
}

void ControllerIme::updateOverlayFromMirror(CodeForgeController& c) {
  ImeState& ime = c.ime_;
  const auto [cs, ce] = composingUnits(ime.mirror);
  const QString str = ime.mirror.text.mid(cs, ce - cs);
  std::int64_t u = cs;
  // The platform's text may still contain the deleted selection, which mirrorCommitted does not.
  // With 3 units deleted at 4, composing text that starts at 7 belongs at 4.
  if (const auto& l = ime.lingeringSelectionDeletion; l && cs >= l->offset + l->text.size()) u -= l->text.size();
  ImeComposition composition;
  composition.offset = std::clamp<std::int64_t>(
      ime.mirrorStart + TextOffsets(ime.mirrorCommitted).toScalarOffset(std::max<std::int64_t>(u, 0)), 0, c.length());
  composition.text = str;
  composition.caret = std::clamp<std::int64_t>(ime.mirror.selection.extentOffset - cs, 0, str.size());
  composition.commitText = interruptedCommitText(ime, str);
  ime.composition = composition;
}

QString ControllerIme::interruptedCommitText(const ImeState& ime, const QString& composing) {
  // Keys that match the composing text apart from separators are committed as typed: "ni'h" built
  // from the keys "nih" commits "nih". After a conversion the two differ, and the text is
  // committed as shown.
  if (!ime.typedKeys.isEmpty() && withoutSyllableSeparators(ime.typedKeys) == withoutSyllableSeparators(composing)) {
    return ime.typedKeys;
  }
  return composing;
}

TextSelection ControllerIme::mirrorSelectionInDocument(CodeForgeController& c, const EditingValue& value) {
  const ImeState& ime = c.ime_;
  QString text = value.text;
  TextSelection sel = value.selection;
  if (const auto& l = ime.lingeringSelectionDeletion) {
    const std::int64_t s = l->offset;
    const std::int64_t r = l->text.size();
    if (text.mid(s, r) == l->text) text.remove(s, r);
    // With 3 units deleted at 4, position 9 becomes 6, position 5 inside the deleted text becomes
    // 4, and position 3 stays.
    const auto moved = [s, r](std::int64_t x) { return x > s ? std::max(x - r, s) : x; };
    sel.baseOffset = moved(sel.baseOffset);
    sel.extentOffset = moved(sel.extentOffset);
  }
  return windowSelectionToGlobal(c, ime.mirrorStart, text, sel);
}

void ControllerIme::sendMirror(CodeForgeController& c) {
  TextInputConnection* connection = c.ime_.connection;
  // A connection that the platform has since replaced gets no state.
  if (connection != nullptr && connection->isCurrent()) connection->setEditingState(c.ime_.mirror);
}

// ---- producers ----------------------------------------------------------------------

void ControllerIme::processCompositionDeltas(CodeForgeController& c, const std::vector<TextDelta>& deltas) {
  // The callback may hold the list by reference because processComposition runs it before
  // returning. One composing delta is enough to open the undo group, even if the last delta ends
  // the composition.
  processComposition(c, anyComposing(deltas), [&deltas] { return advancedValues(deltas); });
}

void ControllerIme::processCompositionValue(CodeForgeController& c, const EditingValue& value) {
  processComposition(c, isComposingRange(value.composing), [&value] { return std::vector<EditingValue>{value}; });
}

void ControllerIme::endCompositionBefore(CodeForgeController& c, const std::vector<TextDelta>& before,
                                         const TextDelta& first) {
  ImeState& ime = c.ime_;
  processComposition(
      c, anyComposing(before),
      [&] {
        // The first typing delta's old text shows how the platform left the composition. Added as
        // a last value with no composing range, it is written to the document before the typing is
        // handled.
        std::vector<EditingValue> values = advancedValues(before);
        const TextSelection last = values.empty() ? ime.mirror.selection : values.back().selection;
        values.push_back(EditingValue{first.oldText, last, TextRange::empty()});
        return values;
      },
      true);
  // The typing that follows is read against what the platform showed.
  ime.windowStart = ime.mirrorStart;
  ime.windowText = ime.mirror.text;
  const TextOffsets offsets(ime.windowText);
  // The mirror's selection is in UTF-16 units, while the window's selection is kept in scalars.
  ime.windowSelection = TextSelection{offsets.toScalarOffset(ime.mirror.selection.baseOffset),
                                      offsets.toScalarOffset(ime.mirror.selection.extentOffset)};
  // finishMirrorUpdate marked the snapshot stale when the composition ended, but the window fields
  // have just been set to match the mirror.
  ime.snapshotStale = false;
}

void ControllerIme::endCompositionAsShown(CodeForgeController& c) {
  ImeState& ime = c.ime_;
  // Feeding the mirror's own text back without a composing range makes the composing text count as
  // committed, so the usual comparison writes it to the document.
  processComposition(
      c, false, [&ime] { return std::vector<EditingValue>{{ime.mirror.text, ime.mirror.selection, {}}}; }, false,
      false);
}

int ControllerIme::typingAfterComposition(const std::vector<TextDelta>& deltas) {
  // Starting at -1 makes the second loop cover the whole list when no delta is composing. For a
  // composing delta, a non-text one and an insertion, last is 0 and the result is 1. A later
  // deletion, or no insertion at all, gives -1.
  int last = -1;
  for (int i = 0; i < static_cast<int>(deltas.size()); ++i) {
    if (isComposingRange(deltas[i].composing)) last = i;
  }
  bool insertion = false;
  for (int i = last + 1; i < static_cast<int>(deltas.size()); ++i) {
    const TextDelta& d = deltas[i];
    if (d.kind == TextDeltaKind::insertion) {
      insertion = true;
    } else if (changesText(d)) {
      return -1;
    }
  }
  return insertion ? last + 1 : -1;
}

// ---- commit and drop ----------------------------------------------------------------

void ControllerIme::commitCompositionInPlace(CodeForgeController& c) {
  ImeState& ime = c.ime_;
  if (!ime.composition) return;
  // Taken out before the edit, so that the composition is already gone from the state while
  // editRope runs.
  const ImeComposition composition = *std::exchange(ime.composition, std::nullopt);
  if (!composition.commitText.isEmpty()) {
    const bool wasApplying = std::exchange(ime.applyingPlatformEdit, true);
    c.editRope(composition.offset, composition.offset, CodeForgeController::normalizeLineBreaks(composition.commitText),
               std::nullopt);
    ime.applyingPlatformEdit = wasApplying;
  }
  // Comes after the insertion because it ends the undo group, which must include the committed
  // text.
  dropComposition(c);
}

void ControllerIme::dropComposition(CodeForgeController& c) {
  ImeState& ime = c.ime_;
  ime.composition.reset();
  ime.pendingSelection.reset();
  ime.lingeringSelectionDeletion.reset();
  ime.typedKeys.clear();
  ime.lastComposingText.clear();
  c.change_.compositionChanged = true;
  // The field is emptied before end() is called, so the same group cannot be ended twice.
  if (ime.undoGroup) std::exchange(ime.undoGroup, std::nullopt)->end();
}

TextSelection ControllerIme::commitCompositionAndRemapSelection(CodeForgeController& c, TextSelection selection) {
  // A composition must be in progress. Its offset and length are read first, because the commit
  // clears it.
  const std::int64_t a = c.ime_.composition->offset;
  const std::int64_t n = scalarLength(c.ime_.composition->commitText);
  commitCompositionInPlace(c);
  if (n > 0 && a >= 0) {
    // The requested positions still point at the same text.
    if (selection.baseOffset > a) selection.baseOffset += n;
    // After 3 scalars are committed at 10, position 12 becomes 15, while a position at 10 stays in
    // front of the new text.
    if (selection.extentOffset > a) selection.extentOffset += n;
  }
  return selection;
}

void CodeForgeController::commitComposition() {
  if (!ime_.composition) return;
  ControllerIme::commitCompositionInPlace(*this);
  ime_.snapshotStale = true;
  // The commit did not come from the platform, whose text input still shows the composition, so
  // the view resets the connection.
  if (view_) view_->resetTextInputConnection();
  notifyListeners();
}

void CodeForgeController::commitCompositionOnClose(bool later) {
  if (!ime_.composition) return;
  ControllerIme::commitCompositionInPlace(*this);
  ime_.snapshotStale = true;
  // The text is committed at once in either case; only the notification can be put off.
  if (!later) {
    notifyListeners();
    return;
  }
  // After the current event; nothing once the controller has gone.
  scheduler().post(tasks_.guard([this] { notifyListeners(); }));
}

}  // namespace quorvex
