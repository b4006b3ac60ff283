#pragma once
// Pieces shared by the element readers and writers of the diffraction
// objects: one-number elements, options named in a tag, and the conversion
// between the radians in memory and the degrees of the file.
#include "io/XMLCrystTag.h"
#include "io/XmlText.h"
#include "vector/CrystVector.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace Tessera {

class RefinableObj;

// The file writes angles in degrees; both factors are applied in double.
inline constexpr double RadiansToDegrees = 57.29577951308232;
inline constexpr double DegreesToRadians = 0.017453292519943295;

// A start tag with a body: neither an end tag nor an empty tag.
inline bool HasBody(const XMLCrystTag& tag) { return !tag.IsEndTag() && !tag.IsEmptyTag(); }

// The tag at the indent level, then a line end.
void WriteTagLine(std::ostream& out, int indent, const XMLCrystTag& tag);
// The end tag of the start tag at the indent level, then a line end.
void WriteEndTagLine(std::ostream& out, int indent, XMLCrystTag startTag);

// One line "<name>value</name>" at the indent level, without line end.
void WriteNumberElement(std::ostream& out, int indent, const std::string& name, float value);

// After the start tag of an element holding one number: reads the number,
// then the tag after it (its end tag), which is dropped. Returns false, with
// the stream failed, when no number could be read.
bool ReadNumberElement(std::istream& in, float& value);

// For every Name attribute of the tag, the option of that name of the object
// reads the tag. An unknown name raises the registry's "Not found" error.
void ReadNamedOptions(RefinableObj& object, std::istream& in, const XMLCrystTag& tag);

// The most rows a reader takes from a list: observed points and reflections
// (as many as the pattern imports take), and background points (each becomes
// a parameter). Process-wide; each setter returns the old limit.
long GetListRowLimit();
long SetListRowLimit(long limit);
long GetBackgroundRowLimit();
long SetBackgroundRowLimit(long limit);

// Reads the rows of a number list of owner whose start tag has been read, up
// to the list's end tag. Returns false, with the stream failed, when a row
// cannot be read or another tag ends the list (which is then not used).
// Raises, leaving columns unchanged, at the first row beyond rowLimit.
bool ReadListRows(std::istream& in, const XMLCrystTag& startTag, const std::vector<ColumnKind>& kinds,
                  std::vector<NumberColumn>& columns, long rowLimit, const RefinableObj& owner);

template <class T>
CrystVector<T> ToCrystVector(const std::vector<T>& values)
{
    CrystVector<T> vector(static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) vector(static_cast<int>(i)) = values[i];
    return vector;
}

// The value at i, or 0 past the end of the vector (reported once by the caller).
inline float ValueOrZero(const CrystVector<float>& values, long i)
{
    return i < values.GetElementCount() ? values(static_cast<int>(i)) : 0.0f;
}

} // namespace Tessera
