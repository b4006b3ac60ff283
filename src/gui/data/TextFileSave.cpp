/*
 * Asks for a path, opens the file and lets the caller's `write` fill it, with stream failures and
 * errors thrown by `write` reported separately.
 */
#include "gui/data/TextFileSave.h"

#include "gui/Prompts.h"
#include "gui/data/CommandGuard.h"

#include <wx/filedlg.h>

#include <fstream>
#include <locale>

namespace Tessera {

void SaveTextFile(wxWindow* parent, const std::string& dialogMessage,
                  const std::function<void(std::ostream&)>& write)
{
    const auto path =
        CurrentPrompts().AskFilePath(parent, dialogMessage, "*.txt", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (!path) return;
    std::ofstream out(*path);
    if (out) {
        out.imbue(std::locale::classic());
        if (!RunGuarded(parent, [&] { write(out); })) return;
        // Closing flushes the buffer, so a write that fails only then, as on a full disk, still
        // shows in the test below.
        out.close();
    }
    if (!out) ReportBadInput(parent, "Could not write the file: " + *path);
}

} // namespace Tessera
