// Per-element data compiled into the program, and the look-ups that accept
// the labels users type for atoms and ions ("Fe", "fe3+", "O2-", "D").
//
// Every table is a constant array of plain rows, initialised at compile time,
// so it may be read from any thread at any time. Each ends with a row whose key
// is null (the element table: whose atomic number is 0).
#pragma once

namespace Tessera {

struct ElementRow {
  int atomicNumber;
  const char* symbol;
  const char* name;  // English, lower case
  float mass;
};

// Waasmaier-Kirfel: f(s) = sum a[i] exp(-b[i] s^2) + c, s = sin(theta)/lambda.
struct FormFactor5GRow {
  const char* label;
  float a[5];
  float b[5];  // square Angstrom
  float c;
};

struct NeutronLengthRow {
  const char* label;
  float lengthReal;       // bound coherent scattering length, fm
  float lengthImaginary;  // fm
  float absorption;       // absorption cross-section, barn
};

struct AtomRadiusRow {
  const char* label;
  float radius;  // Angstrom
};

// One energy of a Henke table; f1 is -9999 where it is not tabulated.
struct AnomalousPoint {
  float energy;  // eV
  float f1;
  float f2;
};

// points rise in energy and end with a point of energy 0.
struct AnomalousTableRow {
  const char* label;
  const AnomalousPoint* points;
};

struct TubeWavelengthRow {
  const char* name;
  float wavelength;  // Angstrom
};

extern const ElementRow ElementTable[];              // 104 rows: H, D, He ... Lr
extern const FormFactor5GRow FormFactor5GTable[];    // 218 rows
extern const NeutronLengthRow NeutronLengthTable[];  // 86 rows
extern const AtomRadiusRow AtomRadiusTable[];        // 442 rows
extern const AnomalousTableRow AnomalousTables[];    // 92 rows: H ... U
extern const TubeWavelengthRow TubeWavelengthTable[];  // 15 rows

// Marker for a resonant term that has no data.
constexpr float AnomalousNoData = -9999.0f;

// Writes the normalised label into out: leading blanks skipped, letters upper
// cased, a charge written as digit then sign ("fe3+" -> "FE3+", "Fe+" -> "FE1+",
// "Cu1" -> "CU"), at most size - 1 characters and a terminating zero. In exact
// mode a label with unread characters left gives the empty string.
void NormalizeAtomLabel(const char* label, bool exact, char* out, int size);

// Best-prefix look-ups: a whole match wins at once, otherwise the row sharing
// the longest prefix with the normalised label; null when none fits (and
// always null without a whole match in exact mode).
const ElementRow* FindElement(const char* label, bool exact);
const FormFactor5GRow* FindFormFactor5G(const char* label, bool exact);
const AtomRadiusRow* FindAtomRadius(const char* label, bool exact);
const NeutronLengthRow* FindNeutronLength(const char* label, bool exact);
const AnomalousTableRow* FindAnomalousTable(const char* label, bool exact);

// f' = f1 - Z and f'' = f2 at the energy (eV), linear in energy between table
// points; both AnomalousNoData when the element has no table or the energy is
// beyond it.
void InterpolateAnomalous(const char* label, float energy, float& fPrime, float& fDoublePrime);

// The row whose name equals the whole name, ignoring case; null when none does.
const TubeWavelengthRow* FindTubeWavelength(const char* name);

}  // namespace Tessera
