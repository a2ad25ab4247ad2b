// Keeps a subtree out of pointer input and focus while it must not be used
// (hidden chrome during its hide motion), and gives both back afterwards.
#pragma once

class QWidget;

namespace quorvex::ui {

// Excluding takes focus away from the subtree, makes every widget in it
// transparent for the mouse and unfocusable; including restores what each
// widget had. Widgets added while excluded are excluded when next asked.
void setInputExcluded(QWidget* root, bool excluded);
bool isInputExcluded(const QWidget* root);

}  // namespace quorvex::ui
