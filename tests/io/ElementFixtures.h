#pragma once
// Writing one object's element into a text and reading an element back into
// an object, for the tests of the diffraction elements.
#include "io/SaveFile.h"
#include "io/XMLCrystTag.h"
#include "io/XmlText.h"
#include "refinable/RefinableObj.h"
#include "refinable/RefinablePar.h"

#include "support/FileText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

// The element the object writes at the indent level.
template <class T>
std::string ElementText(const T& object, int indent = 0)
{
    std::ostringstream text;
    object.WriteXML(text, indent);
    return text.str();
}

// Reads the element in text into the existing object; whether the stream is
// still good, and so the element was read to its end tag.
template <class T>
bool ReadElement(T& object, const std::string& text)
{
    std::istringstream in(text);
    const Tessera::XMLCrystTag start(in);
    object.ReadXML(in, start);
    return static_cast<bool>(in);
}

// Loads the elements as the body of a save file.
inline Tessera::LoadResult LoadElements(const std::string& body)
{
    std::istringstream in("<Tessera>\n" + body + "</Tessera>");
    return Tessera::LoadObjectsFromStream(in);
}

// A file of tests/data/io.
inline std::string GoldenText(const std::string& name)
{
    return ReadFileText(std::string(ORRERY_TEST_DATA_DIR) + "/io/" + name);
}

// The value as the file holds it, to six significant digits.
inline float AsWritten(float value)
{
    float written = 0;
    EXPECT_TRUE(Tessera::ParseNumber(Tessera::NumberText(value), written));
    return written;
}

inline Tessera::RefinablePar& ParNamed(Tessera::RefinableObj& object, const std::string& name)
{
    for (long i = 0; i < object.GetParameterCount(); ++i) {
        if (object.GetPar(i).GetName() == name) return object.GetPar(i);
    }
    ADD_FAILURE() << "no parameter " << name;
    return object.GetPar(0);
}
