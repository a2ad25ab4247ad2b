/*
 * Finds a form's fields by searching the widget tree anew on each call, so there is no list to
 * update when fields come and go. A field reports a user's change to its form, which may then
 * validate every enabled field.
 */
#include "app/ui_toolkit/forms/form.h"

namespace quorvex::ui {

void FormFieldBase::tellForm() {
  if (form_) form_->fieldDidChange();
}

Form::Form(AutovalidateMode mode, QWidget* parent) : SingleChildView(parent), mode_(mode) {}

Form* Form::of(const QWidget* context) {
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* f = dynamic_cast<const Form*>(w)) return const_cast<Form*>(f);
  }
  return nullptr;
}

std::vector<FormFieldBase*> Form::fields() const {
  std::vector<FormFieldBase*> out;
  for (QWidget* w : findChildren<QWidget*>()) {
    auto* holder = dynamic_cast<FormFieldHolder*>(w);
    if (!holder) continue;
    // A form inside this one keeps its own fields.
    if (of(w->parentWidget()) != this) continue;
    out.push_back(&holder->formField());
  }
  return out;
}

bool Form::validate() {
  bool ok = true;
  for (FormFieldBase* f : fields()) {
    // The field's validate comes before `ok`, so an earlier failure does not stop later fields
    // from running and showing their own errors.
    if (f->isEnabled()) ok = f->validate() && ok;
  }
  return ok;
}

void Form::save() {
  for (FormFieldBase* f : fields()) f->save();
}

void Form::reset() {
  for (FormFieldBase* f : fields()) f->reset();
}

bool Form::hasInteractedByUser() const {
  for (FormFieldBase* f : fields()) {
    if (f->hasInteractedByUser()) return true;
  }
  return false;
}

void Form::fieldDidChange() {
  if (mode_ == AutovalidateMode::always || (mode_ == AutovalidateMode::onUserInteraction && hasInteractedByUser()))
    validate();
}

}  // namespace quorvex::ui
