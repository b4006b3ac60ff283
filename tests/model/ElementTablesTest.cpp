/*
 * Checks the static element tables, the label look-ups over them and the interpolation of
 * anomalous scattering factors. Small helpers count rows up to the null key that ends a table,
 * compare stored floats with numbers as printed, and fetch single rows or energy points. The tests
 * start from raw contents and row order, where tables are related to each other by index offsets,
 * and go on to published values, a comparison with gemmi, label normalization, the look-ups and
 * finally interpolation. The last test reads its expected values from a text file in the test data
 * directory.
 */
#include "model/ElementTables.h"

#include <gemmi/elem.hpp>
#include <gemmi/neutron92.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// The member pointer picks the column that holds the key, so one function serves row types whose
// key is called symbol, label or name. The ending row is not counted, and a table without a null
// key would be read past its end.
template <typename Row>
int CountRows(const Row* table, const char* const Row::*key)
{
  int count = 0;
  while (table[count].*key != nullptr) ++count;
  return count;
}

// Published values are printed to a few digits: the table must round to them.
void ExpectPrinted(float value, const char* printed, const std::string& what)
{
  // The tolerance is half a unit in the last printed digit. "1.33412" has 5 decimals and allows
  // 5e-6, while "767" has no point and allows 0.5. The factor 1 + 1e-6 lets a value lying right on
  // the half unit pass despite binary rounding. Text with an exponent would be miscounted, because
  // every character after the point counts as a decimal.
  const char* point = std::strchr(printed, '.');
  const int decimals = point != nullptr ? static_cast<int>(std::strlen(point + 1)) : 0;
  const double tolerance = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-6);
  EXPECT_NEAR(value, std::strtod(printed, nullptr), tolerance) << what;
}

void ExpectPrintedRow(const std::vector<float>& values, const std::string& printed, const std::string& what)
{
  std::istringstream in(printed);
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    // A failed ASSERT leaves only this helper, not the test that called it, so the remaining rows
    // of that test are still compared. Too few printed numbers fail here, too many fail after the
    // loop.
    ASSERT_TRUE(in >> text) << what;
    ExpectPrinted(values[i], text.c_str(), what + " column " + std::to_string(i));
  }
  EXPECT_FALSE(in >> text) << what;
}

// These 114 labels fill rows 99 to 212 of the form factor table, which is why the neutral rows
// after them start at 213. An ion added to the table has to be added here at the same place, and
// the fixed offsets and the row count change with it.
const std::vector<std::string> IonsInOrder = {
    "H1-",  "Li1+", "Be2+", "Cval", "O1-",  "O2-",  "F1-",  "Na1+", "Mg2+", "Al3+", "Sival", "Si4+",
    "Cl1-", "K1+",  "Ca2+", "Sc3+", "Ti2+", "Ti3+", "Ti4+", "V2+",  "V3+",  "V5+",  "Cr2+",  "Cr3+",
    "Mn2+", "Mn3+", "Mn4+", "Fe2+", "Fe3+", "Co2+", "Co3+", "Ni2+", "Ni3+", "Cu1+", "Cu2+",  "Zn2+",
    "Ga3+", "Ge4+", "Br1-", "Rb1+", "Sr2+", "Y3+",  "Zr4+", "Nb3+", "Nb5+", "Mo3+", "Mo5+",  "Mo6+",
    "Ru3+", "Ru4+", "Rh3+", "Rh4+", "Pd2+", "Pd4+", "Ag1+", "Ag2+", "Cd2+", "In3+", "Sn2+",  "Sn4+",
    "Sb3+", "Sb5+", "I1-",  "Cs1+", "Ba2+", "La3+", "Ce3+", "Ce4+", "Pr3+", "Pr4+", "Nd3+",  "Pm3+",
    "Sm3+", "Eu2+", "Eu3+", "Gd3+", "Tb3+", "Dy3+", "Ho3+", "Er3+", "Tm3+", "Yb2+", "Yb3+",  "Lu3+",
    "Hf4+", "Ta5+", "W6+",  "Os4+", "Ir3+", "Ir4+", "Pt2+", "Pt4+", "Au1+", "Au3+", "Hg1+",  "Hg2+",
    "Tl1+", "Tl3+", "Pb2+", "Pb4+", "Bi3+", "Bi5+", "Ra2+", "Ac3+", "Th4+", "U3+",  "U4+",   "U6+",
    "Np3+", "Np4+", "Np6+", "Pu3+", "Pu4+", "Pu6+"};

const FormFactor5GRow& FormFactorRow(const char* label)
{
  // ASSERT macros need a function that returns void, so a missing label is recorded with EXPECT.
  // Row 0 then stands in, which gives the caller a valid reference while the test already counts
  // as failed.
  const FormFactor5GRow* row = FindFormFactor5G(label, true);
  EXPECT_NE(row, nullptr) << label;
  return row != nullptr ? *row : FormFactor5GTable[0];
}

const AnomalousPoint* PointAt(const char* label, float energy)
{
  const AnomalousTableRow* table = FindAnomalousTable(label, true);
  if (table == nullptr) return nullptr;
  // The list of points ends at energy 0. Energies are compared exactly, so the caller has to pass
  // the same float literal as the table holds; a value between two points gives nullptr, just as
  // an unknown label does.
  for (const AnomalousPoint* p = table->points; p->energy != 0; ++p)
    if (p->energy == energy) return p;
  return nullptr;
}

}  // namespace

TEST(ElementTables, CountsTerminatorsAndRowOrder)
{
  // This count and the one of the anomalous tables are asserted because the loops below index that
  // many rows and would otherwise run past a shorter table.
  ASSERT_EQ(CountRows(ElementTable, &ElementRow::symbol), 104);
  // Row 104 is the ending row: besides its null symbol it carries atomic number 0.
  EXPECT_EQ(ElementTable[104].atomicNumber, 0);
  EXPECT_EQ(CountRows(FormFactor5GTable, &FormFactor5GRow::label), 218);
  EXPECT_EQ(CountRows(NeutronLengthTable, &NeutronLengthRow::label), 86);
  EXPECT_EQ(CountRows(AtomRadiusTable, &AtomRadiusRow::label), 442);
  ASSERT_EQ(CountRows(AnomalousTables, &AnomalousTableRow::label), 92);
  EXPECT_EQ(CountRows(TubeWavelengthTable, &TubeWavelengthRow::name), 15);

  // Elements: H, D (Z 1, mass 2), then He ... Lr by atomic number.
  EXPECT_STREQ(ElementTable[0].symbol, "H");
  EXPECT_STREQ(ElementTable[1].symbol, "D");
  EXPECT_EQ(ElementTable[1].atomicNumber, 1);
  EXPECT_EQ(ElementTable[1].mass, 2.0f);
  // D takes a row of its own behind H, so from He on the row index equals the atomic number: row 2
  // is He and row 103 is Lr.
  for (int i = 2; i < 104; ++i) EXPECT_EQ(ElementTable[i].atomicNumber, i) << ElementTable[i].symbol;
  EXPECT_STREQ(ElementTable[103].symbol, "Lr");

  // Form factors: the 99 neutral rows H, D, He ... Cf, the ions, then Es ... Lr.
  for (int i = 0; i < 99; ++i) EXPECT_STREQ(FormFactor5GTable[i].label, ElementTable[i].symbol);
  // Comparing a const char* with a std::string compares the text, not the pointers.
  for (size_t i = 0; i < IonsInOrder.size(); ++i) EXPECT_EQ(FormFactor5GTable[99 + i].label, IonsInOrder[i]);
  // Form factor rows 213 to 217 pair with element rows 99 to 103, that is Es to Lr.
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(FormFactor5GTable[213 + i].label, ElementTable[99 + i].symbol);

  // Resonant tables: H ... U, each rising from 10 eV to 30000 eV, then E = 0.
  for (int i = 0; i < 92; ++i) {
    const AnomalousTableRow& row = AnomalousTables[i];
    // There is no table for D, so after H the index shifts by one: i = 1 pairs with element row 2
    // (He) and i = 91 with element row 92 (U).
    EXPECT_STREQ(row.label, ElementTable[i == 0 ? 0 : i + 1].symbol);
    EXPECT_EQ(row.points[0].energy, 10.0f) << row.label;
    int n = 1;
    // Each point is compared with the one before it, so a repeated energy fails as well as a
    // falling one. When the loop ends, n is the number of points and n - 1 the index of the last.
    for (; row.points[n].energy != 0; ++n) ASSERT_GT(row.points[n].energy, row.points[n - 1].energy) << row.label;
    EXPECT_EQ(row.points[n - 1].energy, 30000.0f) << row.label;
    if (std::strcmp(row.label, "Fe") == 0) {
      EXPECT_EQ(n, 504);
    }
  }
}

// Spot checks of single rows against printed numbers. The look-ups are called with the exact flag
// set, so a missing ion cannot be answered with the row of its neutral element.
TEST(ElementTables, PublishedRowsAreReproduced)
{
  const struct {
    const char* label;
    const char* printed;  // a1..a5 b1..b5 c
  } formFactors[] = {
      {"H", "0.413048 0.294953 0.187491 0.080701 0.023736 15.5699 32.3985 5.7114 61.8899 1.33412 0.000049"},
      {"C", "2.65751 1.07808 1.49091 -4.24107 0.713791 14.7808 0.776775 42.0868 -0.000294 0.239535 4.29798"},
      {"Fe3+", "9.72164 63.4038 2.14135 2.62927 7.03385 4.8693 0.000293 4.8676 13.5391 0.33852 -61.9307"},
  };
  for (const auto& c : formFactors) {
    const FormFactor5GRow& r = FormFactorRow(c.label);
    // The values have to be listed in the order of the printed columns, because ExpectPrintedRow
    // pairs them by position only.
    ExpectPrintedRow({r.a[0], r.a[1], r.a[2], r.a[3], r.a[4], r.b[0], r.b[1], r.b[2], r.b[3], r.b[4], r.c},
                     c.printed, c.label);
  }

  const struct {
    const char* label;
    const char* printed;  // real, imaginary, absorption
  } neutrons[] = {{"H", "-3.739 0 0.3326"}, {"D", "6.671 0 0.000519"}, {"B", "5.3 -0.213 767"},
                  {"C", "6.646 0 0.0035"},  {"Fe", "9.45 0 2.56"},     {"Gd", "6.5 -13.82 49700"}};
  for (const auto& c : neutrons) {
    const NeutronLengthRow* r = FindNeutronLength(c.label, true);
    ASSERT_NE(r, nullptr) << c.label;
    ExpectPrintedRow({r->lengthReal, r->lengthImaginary, r->absorption}, c.printed, c.label);
  }

  const struct {
    const char* label;
    const char* printed;
  } radii[] = {{"H", "0.78"},  {"H1+", "-0.38"}, {"H1-", "1.4"},   {"D", "0.78"},   {"C", "0.86"},
               {"C4+", "-0.08"}, {"N", "0.8"},   {"O", "0.66"},    {"O2-", "1.21"}, {"Fe", "1.27"},
               {"Fe2+", "0.61"}, {"Fe3+", "0.49"}, {"Cu", "1.28"}, {"Gd", "1.8"},   {"U", "1.55"},
               {"Lr", "1.42"},  {"He", "1.0"},   {"Ne", "1.0"},    {"Ar", "1.0"}};
  for (const auto& c : radii) {
    const AtomRadiusRow* r = FindAtomRadius(c.label, true);
    ASSERT_NE(r, nullptr) << c.label;
    // Ion and element radii differ, as with Fe 1.27 and Fe3+ 0.49, so the label of the row found
    // is compared along with its radius.
    EXPECT_STREQ(r->label, c.label);
    ExpectPrinted(r->radius, c.printed, c.label);
  }

  const struct {
    const char* label;
    const char* printed;  // f1 f2
  } henke[] = {{"C", "6.01917 0.00959775"}, {"Fe", "24.8562 3.20844"}, {"Cu", "27.0246 0.607548"}};
  for (const auto& c : henke) {
    // The energy must be a point of each of these tables, since PointAt does not interpolate. The
    // f1 compared here is the stored one, from which the atomic number has not been subtracted.
    const AnomalousPoint* p = PointAt(c.label, 8048.79f);
    ASSERT_NE(p, nullptr) << c.label;
    ExpectPrintedRow({p->f1, p->f2}, c.printed, c.label);
  }

  const TubeWavelengthRow expectedTubes[] = {
      {"CrA1", 2.2897f},  {"CrA2", 2.29361f}, {"Cr", 2.2909f}, {"FeA1", 1.93604f}, {"FeA2", 1.93998f},
      {"Fe", 1.9373f},    {"CuA1", 1.54056f}, {"CuA2", 1.54439f}, {"Cu", 1.5418f}, {"MoA1", 0.7093f},
      {"MoA2", 0.71359f}, {"Mo", 0.7107f},    {"AgA1", 0.55941f}, {"AgA2", 0.5638f}, {"Ag", 0.5608f}};
  for (int i = 0; i < 15; ++i) {
    EXPECT_STREQ(TubeWavelengthTable[i].name, expectedTubes[i].name);
    // Exact equality works because both sides are floats made from the same decimal literals.
    EXPECT_EQ(TubeWavelengthTable[i].wavelength, expectedTubes[i].wavelength) << expectedTubes[i].name;
  }
}

TEST(ElementTables, NeutronLengthsAgreeWithGemmi)
{
  for (const NeutronLengthRow* row = NeutronLengthTable; row->label != nullptr; ++row) {
    const gemmi::El el = gemmi::find_element(row->label);
    // gemmi answers an unknown symbol with El::X, so this stops the test before a label is
    // compared with the data of the wrong element.
    ASSERT_NE(el, gemmi::El::X) << row->label;
    EXPECT_NEAR(row->lengthReal, gemmi::Neutron92<double>::get_(el), 1e-4) << row->label;
  }
}

// Each case gives the label, the buffer size including the ending null, the exact flag and the
// text expected in the buffer. With size 6 at most five characters fit, so a thousand x become
// "XXXXX"; with size 1 only the null fits. In exact mode, characters left unread make the result
// empty.
TEST(ElementTables, NormalizeAtomLabel)
{
  const std::string longLabel(1000, 'x');
  const struct {
    const char* label;
    int size;
    bool exact;
    const char* expected;
  } cases[] = {
      {"Fe", 6, false, "FE"},
      {" fe3+", 6, false, "FE3+"},
      {"\tna1+", 6, false, "NA1+"},
      {"Fe+", 6, false, "FE1+"},
      {"O2-", 6, false, "O2-"},
      {"Cu1", 6, false, "CU"},     // a digit without a sign is dropped
      {"Cu1", 6, true, "CU"},      // ... and leaves nothing unread
      {"Fe3+", 3, false, "FE"},
      {"Fe3+", 3, true, ""},       // "3+" left unread
      {"Fe3+", 5, false, "FE3+"},  // exactly two characters of room for the charge
      {"Fe3+", 4, false, "FE+"},   // one character of room: the sign alone
      {"O-", 3, false, "O-"},
      {"Fe32+", 6, false, "FE"},   // a second digit ends the label
      {"Fe32+", 6, true, ""},
      {"C1a", 6, false, "C"},      // a letter after a digit ends the label
      {"C1a", 6, true, ""},
      {"Fe3+x", 6, true, ""},      // characters after the sign
      {"Fe 3+", 6, true, "FE"},    // white space ends the label without leftovers
      {"Fe3+  ", 6, true, "FE3+"},
      {"cval", 6, false, "CVAL"},
      {"Sival", 6, false, "SIVAL"},
      {nullptr, 6, false, ""},
      {"", 6, true, ""},
      {"   ", 6, false, ""},
      {"12", 6, false, ""},
      {"+", 6, false, "1+"},
      {"-", 3, false, "1-"},
      {"-", 2, false, "-"},
      {longLabel.c_str(), 6, false, "XXXXX"},
      {longLabel.c_str(), 6, true, ""},
      {"\xC3\xA9t\xFF", 6, false, "\xC3\xA9T\xFF"},
      {"Fe", 1, false, ""},
  };
  for (const auto& c : cases) {
    // A std::string cannot be built from a null pointer, hence the substitute text. The cut to 12
    // characters keeps the long label out of the messages.
    const std::string what = std::string(c.label != nullptr ? c.label : "(null)").substr(0, 12) + " size " +
                             std::to_string(c.size) + (c.exact ? " exact" : "");
    char out[16];
    // The filler makes stray writes visible: from index size onwards every byte must still be '#'.
    // The sizes in the cases therefore have to stay below 16.
    std::memset(out, '#', sizeof out);
    NormalizeAtomLabel(c.label, c.exact, out, c.size);
    EXPECT_STREQ(out, c.expected) << what;
    for (size_t i = c.size; i < sizeof out; ++i) EXPECT_EQ(out[i], '#') << what << ": wrote beyond the buffer";
  }
}

TEST(ElementTables, LabelLookUps)
{
  using Finder = const char* (*)(const char*);
  // Each look-up returns a different row type. These wrappers reduce the result to the label of
  // the row found, or null, so that one case table can drive them all. They must not capture
  // anything, or they would no longer convert to the plain function pointer.
  const Finder element = [](const char* l) { const auto* r = FindElement(l, false); return r ? r->symbol : nullptr; };
  const Finder elementExact = [](const char* l) {
    const auto* r = FindElement(l, true);
    return r ? r->symbol : nullptr;
  };
  const Finder formFactor = [](const char* l) {
    const auto* r = FindFormFactor5G(l, false);
    return r ? r->label : nullptr;
  };
  const Finder radius = [](const char* l) { const auto* r = FindAtomRadius(l, false); return r ? r->label : nullptr; };
  const Finder neutron = [](const char* l) {
    const auto* r = FindNeutronLength(l, false);
    return r ? r->label : nullptr;
  };
  const Finder anomalous = [](const char* l) {
    const auto* r = FindAnomalousTable(l, false);
    return r ? r->label : nullptr;
  };
  // A null expected label means that nothing may be found. Without the exact flag an ion may fall
  // back to its element (Fe5+ to Fe), and letters that form no element symbol may fall back to a
  // shorter one (Ow to O), but a real symbol such as Np may not become N.
  const struct {
    Finder find;
    const char* name;
    const char* label;
    const char* expected;
  } cases[] = {
      {element, "element", "Fe3+", "Fe"},
      {elementExact, "element exact", "Fe3+", nullptr},
      {elementExact, "element exact", "fe", "Fe"},
      {element, "element", "Cl", "Cl"},
      {element, "element", "C", "C"},
      {element, "element", "Q", nullptr},
      {element, "element", "D", "D"},
      {formFactor, "form factor", "Es", nullptr},  // all-zero row: no data
      {formFactor, "form factor", "O2-", "O2-"},
      {formFactor, "form factor", "O3-", "O"},
      {formFactor, "form factor", "Ca3+", "Ca"},
      {formFactor, "form factor", " fe3+", "Fe3+"},
      {formFactor, "form factor", "Fe2-", "Fe"},  // a partial match may not end inside a charge
      {formFactor, "form factor", "Ax", nullptr},  // one letter against two-letter keys
      {formFactor, "form factor", "Xx", nullptr},
      {formFactor, "form factor", "Ow", "O"},      // not an element symbol: falls back to O
      {formFactor, "form factor", "D", "D"},
      {radius, "radius", "Fe3+", "Fe3+"},
      {radius, "radius", "Fe5+", "Fe"},
      {radius, "radius", "D1+", "D1+"},
      {neutron, "neutron", "Fe3+", "Fe"},
      {neutron, "neutron", "Ow", "O"},
      {neutron, "neutron", "D", "D"},
      {anomalous, "anomalous", "D", "H"},
      {anomalous, "anomalous", "D1+", nullptr},
      {anomalous, "anomalous", "Fe3+", "Fe"},
      {anomalous, "anomalous", "Ow", "O"},
      // Two-letter symbols a table lacks must not fall back to a one-letter element.
      {anomalous, "anomalous", "Np", nullptr},
      {anomalous, "anomalous", "Pu", nullptr},
      {anomalous, "anomalous", "Cm", nullptr},
      {anomalous, "anomalous", "Bk", nullptr},
      {anomalous, "anomalous", "Cf", nullptr},
      {anomalous, "anomalous", "Fm", nullptr},
      {anomalous, "anomalous", "No", nullptr},
      {neutron, "neutron", "Po", nullptr},
      {neutron, "neutron", "Pa", nullptr},
      {neutron, "neutron", "Fr", nullptr},
      {neutron, "neutron", "Np", nullptr},
      {neutron, "neutron", "Np3+", nullptr},
  };
  for (const auto& c : cases) {
    const char* found = c.find(c.label);
    // The message is put together only when the check fails, and found is not null in that case,
    // so streaming it is fine.
    if (c.expected == nullptr)
      EXPECT_EQ(found, nullptr) << c.name << " " << c.label << " found " << found;
    else
      EXPECT_STREQ(found, c.expected) << c.name << " " << c.label;
  }
  ASSERT_NE(FindElement("Fe3+", false), nullptr);
  EXPECT_EQ(FindElement("Fe3+", false)->atomicNumber, 26);

  // Labels from users and files: none may crash, read or write out of bounds.
  const std::string longLabel(5000, 'q');
  // Unlike the label of 5000 q, this one starts with a real symbol, and the loop at the end of the
  // test expects Fe for it.
  const std::string longFe = "Fe" + std::string(5000, 'a');
  // The last literal is written in two pieces because F and e are hexadecimal digits and would
  // otherwise be taken into the \x80 escape.
  const char* hostile[] = {nullptr, "", "   ", "\t\n", "12", "+", "-", "+-+-", "3+", longLabel.c_str(),
                           "\xC3\xA9", "\xFF\xFE\x80", " \x80" "Fe"};
  for (const char* label : hostile) {
    const std::string what = label != nullptr ? std::string(label).substr(0, 10) : "(null)";
    for (const auto finder : {element, elementExact, formFactor, radius, neutron, anomalous})
      EXPECT_EQ(finder(label), nullptr) << what;
    EXPECT_EQ(FindTubeWavelength(label), nullptr) << what;
    // Both start at 0, so the checks below pass only if the call really writes the no-data value
    // into them.
    float fPrime = 0, fDoublePrime = 0;
    InterpolateAnomalous(label, 8000.0f, fPrime, fDoublePrime);
    EXPECT_EQ(fPrime, AnomalousNoData) << what;
    EXPECT_EQ(fDoublePrime, AnomalousNoData) << what;
  }
  // elementExact is left out, since exact matching does not accept a label with letters left over.
  for (const auto finder : {element, formFactor, radius, neutron, anomalous})
    EXPECT_STREQ(finder(longFe.c_str()), "Fe");
}

// Names match without regard to case but only as a whole: neither the beginning of a name, "CuA",
// nor a name with something behind it, "CuA12", is found.
TEST(ElementTables, FindTubeWavelength)
{
  ASSERT_NE(FindTubeWavelength("cuA1"), nullptr);
  EXPECT_EQ(FindTubeWavelength("cuA1")->wavelength, 1.54056f);
  ASSERT_NE(FindTubeWavelength("MO"), nullptr);
  EXPECT_STREQ(FindTubeWavelength("MO")->name, "Mo");
  EXPECT_EQ(FindTubeWavelength("Cu "), nullptr);  // the blank is part of the name
  EXPECT_EQ(FindTubeWavelength("CuA"), nullptr);
  EXPECT_EQ(FindTubeWavelength("CuA12"), nullptr);
}

TEST(ElementTables, InterpolateAnomalousAtTheEdgesOfTheTable)
{
  float fPrime = 0, fDoublePrime = 0;
  // f' is the stored f1 less the atomic number: 27.0246 - 29 = -1.9754 for Cu. f'' is the stored
  // f2 unchanged.
  InterpolateAnomalous("Cu", 8048.79f, fPrime, fDoublePrime);
  EXPECT_NEAR(fPrime, -1.9754f, 5e-5);
  EXPECT_NEAR(fDoublePrime, 0.607548f, 5e-7);

  InterpolateAnomalous("Fe", 30001.0f, fPrime, fDoublePrime);
  EXPECT_EQ(fPrime, AnomalousNoData);
  EXPECT_EQ(fDoublePrime, AnomalousNoData);

  const AnomalousPoint* last = PointAt("Fe", 30000.0f);
  ASSERT_NE(last, nullptr);
  // The upper limit belongs to the table: exactly 30000 eV still gives the last point, while 30001
  // eV above gave no data.
  InterpolateAnomalous("Fe", 30000.0f, fPrime, fDoublePrime);
  EXPECT_FLOAT_EQ(fPrime, last->f1 - 26);
  EXPECT_FLOAT_EQ(fDoublePrime, last->f2);

  // Below the first energy the first two points are extrapolated, marker included.
  const AnomalousPoint* first = FindAnomalousTable("Fe", true)->points;
  InterpolateAnomalous("Fe", 5.0f, fPrime, fDoublePrime);
  // The marker -9999 is treated like any other f1, so 26 is subtracted from it and -10025 comes
  // out.
  EXPECT_FLOAT_EQ(fPrime, -9999.0f - 26);
  const float slope = (first[1].f2 - first[0].f2) / (first[1].energy - first[0].energy);
  // 5 eV lies 5 eV below the first point at 10 eV, so the expected f'' is the first f2 less five
  // times the slope.
  EXPECT_NEAR(fDoublePrime, first[0].f2 + slope * (5.0f - first[0].energy), 1e-5);

  // Q is no element, and Np and Cf lie beyond U, where the tables end. The outputs still hold the
  // results of the call before, so each has to be overwritten.
  for (const char* label : {"Q", "Np", "Cf3+"}) {
    InterpolateAnomalous(label, 8048.79f, fPrime, fDoublePrime);
    EXPECT_EQ(fPrime, AnomalousNoData) << label;
    EXPECT_EQ(fDoublePrime, AnomalousNoData) << label;
  }
}

// The reference values are cctbx's own interpolation of the same Henke tables.
TEST(ElementTables, InterpolateAnomalousAgreesWithReference)
{
  std::ifstream in(std::string(ORRERY_TEST_DATA_DIR) + "/anomalous_reference.txt");
  ASSERT_TRUE(in) << "missing anomalous_reference.txt";
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string label;
    float energy = 0, expectedPrime = 0, expectedDoublePrime = 0;
    // A data line holds the label, the energy, f' and f''. A line that does not parse ends the
    // test instead of being skipped.
    ASSERT_TRUE(fields >> label >> energy >> expectedPrime >> expectedDoublePrime) << line;
    float fPrime = 0, fDoublePrime = 0;
    InterpolateAnomalous(label.c_str(), energy, fPrime, fDoublePrime);
    // The tolerance is relative for values above 1 in size and a fixed 1e-5 below that: an
    // expected -20 allows 2e-4, an expected 0.01 allows 1e-5.
    EXPECT_NEAR(fPrime, expectedPrime, std::max(1e-5, 1e-5 * std::fabs(expectedPrime))) << line;
    EXPECT_NEAR(fDoublePrime, expectedDoublePrime, std::max(1e-5, 1e-5 * std::fabs(expectedDoublePrime))) << line;
    ++count;
  }
  // Without this count an empty or shortened reference file would pass, because the loop would
  // simply compare less.
  EXPECT_EQ(count, 10 * 40);
}
