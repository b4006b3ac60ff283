#pragma once
// The one field whose typed text has not reached the model yet. GUI thread only.

namespace Tessera {

class WXField;

// The pending field, or null. Set by a field's first text change, cleared by
// CommitPendingInput and by the field's destructor (its text is then dropped).
extern WXField* PendingInputField;

// Commits the pending field, if any: the global is cleared first, so whatever
// the commit sets off cannot commit the same field again. Does nothing off the
// GUI thread (a worker must never read a control); command handlers call it
// before they read or change the model.
void CommitPendingInput();

} // namespace Tessera
