// A form and the fields inside it: each field keeps its value, the error
// text of its last validation and whether the user has changed it; the
// form validates, saves or resets all of them at once and, when asked,
// validates them again after every change the user makes.
#pragma once

#include "app/ui_toolkit/animation_controller.h"
#include "app/ui_toolkit/single_child_view.h"
#include "app/ui_toolkit/view.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace quorvex::ui {

enum class AutovalidateMode { disabled, always, onUserInteraction };

class Form;

// What the form sees of a field, whatever its value type.
class FormFieldBase : public Listenable {
 public:
  virtual ~FormFieldBase() = default;
  // Runs the validator and keeps its error; true when there is none.
  virtual bool validate() = 0;
  virtual void save() = 0;
  virtual void reset() = 0;
  virtual bool hasInteractedByUser() const = 0;
  virtual bool isEnabled() const = 0;
  const std::optional<QString>& errorText() const { return error_; }
  bool hasError() const { return error_.has_value(); }

  // The form told of the user's changes; none outside a form.
  void setForm(Form* form) { form_ = form; }
  Form* form() const { return form_; }

 protected:
  void setError(std::optional<QString> error) {
    if (error == error_) return;
    error_ = std::move(error);
    notifyListeners();
  }
  void tellForm();
  void changed() { notifyListeners(); }

 private:
  std::optional<QString> error_;
  Form* form_ = nullptr;
};

// Implemented by the widgets that carry a form field, so that a form finds
// the fields below it.
class FormFieldHolder {
 public:
  virtual ~FormFieldHolder() = default;
  virtual FormFieldBase& formField() = 0;
};

template <typename T>
class FormField : public FormFieldBase {
 public:
  using Validator = std::function<std::optional<QString>(const T&)>;
  struct Args {
    T initialValue = {};
    Validator validator = nullptr;
    std::function<void(const T&)> onSaved = nullptr;
    bool enabled = true;
    AutovalidateMode autovalidateMode = AutovalidateMode::disabled;
  };

  explicit FormField(Args args) : args_(std::move(args)), value_(args_.initialValue) {}

  const T& value() const { return value_; }
  bool hasInteractedByUser() const override { return interacted_; }
  bool isEnabled() const override { return args_.enabled; }
  bool isValid() const { return !args_.validator || !args_.validator(value_); }
  const Args& args() const { return args_; }
  void setValidator(Validator v) { args_.validator = std::move(v); }
  void setEnabled(bool enabled) { args_.enabled = enabled; }
  void setAutovalidateMode(AutovalidateMode mode) { args_.autovalidateMode = mode; }

  // The user's change: stores it, marks the field as touched, tells the form.
  void didChange(T value) {
    value_ = std::move(value);
    interacted_ = true;
    autovalidate();
    changed();
    tellForm();
  }
  // A change by code: the field is not marked as touched.
  void setValue(T value) {
    value_ = std::move(value);
    changed();
  }
  bool validate() override {
    setError(args_.validator ? args_.validator(value_) : std::nullopt);
    return !hasError();
  }
  void save() override {
    if (args_.onSaved) args_.onSaved(value_);
  }
  void reset() override {
    value_ = args_.initialValue;
    interacted_ = false;
    setError(std::nullopt);
    changed();
  }

 private:
  void autovalidate() {
    if (!args_.enabled) return;
    if (args_.autovalidateMode == AutovalidateMode::always ||
        (args_.autovalidateMode == AutovalidateMode::onUserInteraction && interacted_))
      validate();
  }

  Args args_;
  T value_;
  bool interacted_ = false;
};

// Holds one child view filling it; the fields are those of the holders
// below it whose nearest form it is.
class Form : public SingleChildView {
 public:
  explicit Form(AutovalidateMode mode = AutovalidateMode::disabled, QWidget* parent = nullptr);
  AutovalidateMode autovalidateMode() const { return mode_; }

  // Validates every enabled field (each shows its error); true when all pass.
  bool validate();
  void save();
  void reset();
  // The fields whose nearest form this is, in widget order.
  std::vector<FormFieldBase*> fields() const;
  // Whether the user has changed any of them.
  bool hasInteractedByUser() const;

  // The nearest form at or above `context`; null outside one.
  static Form* of(const QWidget* context);

  // A field below changed by the user.
  void fieldDidChange();

 private:
  AutovalidateMode mode_;
};

}  // namespace quorvex::ui
