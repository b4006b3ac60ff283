/*
 * Passes the message to the current prompts object instead of opening a box itself.
 */
#include "gui/structure/ShowWhooops.h"

#include "gui/Prompts.h"

namespace Tessera {

void ShowWhooops(wxWindow* parent, const std::string& message)
{
    CurrentPrompts().ShowMessage(parent, message, "Whooops", wxOK | wxICON_EXCLAMATION);
}

} // namespace Tessera
