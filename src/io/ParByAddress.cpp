/*
 * Links a value in memory to its parameter: FindPar turns the address into an index, negative when
 * nothing matches, and the parameter found there writes or reads the Par element itself.
 */
#include "io/ParByAddress.h"

#include "io/XMLCrystTag.h"
#include "refinable/RefinableObj.h"

#include <ostream>

namespace Tessera {

void WriteParLine(std::ostream& out, const RefinableObj& obj, const float* value, const std::string& fileName,
                  int indent)
{
    const long i = obj.FindPar(value);
    if (i < 0) return;
    obj.GetPar(i).WriteXML(out, fileName, indent);
    out << '\n';
}

void ReadParInto(std::istream& in, const XMLCrystTag& tag, RefinableObj& obj, const float* value)
{
    if (value == nullptr || tag.IsEndTag() || tag.IsEmptyTag()) return;
    const long i = obj.FindPar(value);
    if (i >= 0) obj.GetPar(i).ReadXML(in, tag);
}

} // namespace Tessera
