#pragma once
// How fields show and read numbers. Typed text is read as its leading number
// (C library conversion, the "C" numeric locale set at start-up), 0 when it has
// none; a result that is not a finite value of the field's type counts as none,
// so a pasted "nan" or "1e999" never reaches the model.
#include <string>

namespace Tessera {

float ParseFieldFloat(const std::string& text);
long ParseFieldLong(const std::string& text);

// "%f" of the value as a double ("1.000000"), "%ld" for whole numbers.
std::string FormatFieldValue(float value);
std::string FormatFieldValue(long value);

} // namespace Tessera
