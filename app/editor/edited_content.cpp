/*
 * Forwards both ways of reading the edited text to the controller behind it.
 */
#include "app/editor/edited_content.h"

#include "app/editor/code_forge_controller.h"

namespace quorvex {

Task<QString> EditedContent::readText() { return controller_.readText(); }

Task<QByteArray> EditedContent::readBytes() { return controller_.readBytes(); }

}  // namespace quorvex
