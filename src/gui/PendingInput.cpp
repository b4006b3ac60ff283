/*
 * Remembers at most one field with uncommitted text and commits it on request.
 */
#include "gui/PendingInput.h"

#include "gui/GuiThread.h"
#include "gui/WXField.h"

namespace Tessera {

WXField* PendingInputField = nullptr;

void CommitPendingInput()
{
    if (!IsGuiThread()) return;
    WXField* field = PendingInputField;
    if (field == nullptr) return;
    PendingInputField = nullptr;
    field->CommitInput();
}

} // namespace Tessera
