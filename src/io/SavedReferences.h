#pragma once
// The check a save makes of the references between the objects it writes.

namespace Tessera {

// Warns (XmlWarn; with tellUser also through UserMessageHook) once per class
// and name of every object that a data set, a powder phase or an optimizer
// refers to while another object shares its name, so that loading the file
// would bind the reference to the other one. Changes nothing.
void WarnOfAmbiguousReferences(bool tellUser);

} // namespace Tessera
