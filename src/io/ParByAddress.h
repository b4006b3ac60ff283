#pragma once
// The Par children of a model element. Each value is written under a name of
// the file's own ("x", "Occup", "BondLength"), which need not be the
// parameter's name, and the parameter is found by the address of the value it
// points to, never by its name.
#include <iosfwd>
#include <string>

namespace Tessera {

class RefinableObj;
class XMLCrystTag;

// Writes the parameter of obj that points to value as one Par line named
// fileName at level indent, with its line end; nothing when obj has none.
void WriteParLine(std::ostream& out, const RefinableObj& obj, const float* value, const std::string& fileName,
                  int indent);

// Lets the parameter of obj that points to value read the Par element whose
// start tag is tag. Reads nothing when value is null, the tag has no body (an
// end or empty tag) or obj has no such parameter: the tag is dropped, and the
// value text and end tag that follow pass as ignored content.
void ReadParInto(std::istream& in, const XMLCrystTag& tag, RefinableObj& obj, const float* value);

} // namespace Tessera
