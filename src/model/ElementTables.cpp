#include "model/ElementTables.h"

#include <cctype>

namespace Tessera {

// X-ray tube lines: A1 and A2 are Kalpha1 and Kalpha2, the bare element their
// mean weighted 2 : 1.
constinit const TubeWavelengthRow TubeWavelengthTable[] = {
    {"CrA1", 2.2897f},  {"CrA2", 2.29361f}, {"Cr", 2.2909f},
    {"FeA1", 1.93604f}, {"FeA2", 1.93998f}, {"Fe", 1.9373f},
    {"CuA1", 1.54056f}, {"CuA2", 1.54439f}, {"Cu", 1.5418f},
    {"MoA1", 0.7093f},  {"MoA2", 0.71359f}, {"Mo", 0.7107f},
    {"AgA1", 0.55941f}, {"AgA2", 0.5638f},  {"Ag", 0.5608f},
    {nullptr, 0.0f},
};

namespace {

// Buffer sizes of the normalised label, terminator included.
constexpr int ElementLabelSize = 3;
constexpr int FormFactorLabelSize = 6;
constexpr int RadiusLabelSize = 5;
constexpr int NeutronLabelSize = 3;
constexpr int AnomalousLabelSize = 5;

// Labels may hold any byte: the <cctype> functions need them as unsigned char.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
char ToUpper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Whether key starts with the first two characters of the normalised label.
bool KeyStartsWithPair(const char* key, const char* normalised)
{
  return key[0] != '\0' && ToUpper(key[0]) == normalised[0] && ToUpper(key[1]) == normalised[1];
}

// Whether the normalised label begins with a two-letter element symbol. Such a
// label may only match rows of that element: a table lacking Np must not hand
// out the row of N.
bool StartsWithTwoLetterSymbol(const char* normalised)
{
  if (!IsLetter(normalised[0]) || !IsLetter(normalised[1])) return false;
  for (const ElementRow* row = ElementTable; row->symbol != nullptr; ++row)
    if (row->symbol[1] != '\0' && row->symbol[2] == '\0' && KeyStartsWithPair(row->symbol, normalised))
      return true;
  return false;
}

// The row whose upper-cased key equals the normalised label, else the row
// sharing the longest prefix with it (the earlier row on a tie). A one-letter
// match against a two-letter key does not count; unless partialMayEndOnDigit,
// neither does a partial match ending on a digit of the key (inside a charge).
// A whole match on a row for which isMissing holds gives null.
template <typename Row>
const Row* FindBestRow(const Row* table, const char* const Row::*key, const char* normalised, bool exact,
                       bool partialMayEndOnDigit, bool (*isMissing)(const Row&) = nullptr)
{
  if (normalised[0] == '\0') return nullptr;
  const bool sameSymbolOnly = StartsWithTwoLetterSymbol(normalised);
  const Row* best = nullptr;
  int bestLength = 0;
  for (const Row* row = table; row->*key != nullptr; ++row) {
    const char* rowKey = row->*key;
    int length = 0;
    while (rowKey[length] != '\0' && normalised[length] != '\0' && ToUpper(rowKey[length]) == normalised[length])
      ++length;
    if (rowKey[length] == '\0' && normalised[length] == '\0')
      return isMissing != nullptr && isMissing(*row) ? nullptr : row;
    if (length == 1 && IsLetter(rowKey[1])) length = 0;
    if (sameSymbolOnly && !KeyStartsWithPair(rowKey, normalised)) length = 0;
    if (length > bestLength && (partialMayEndOnDigit || !IsDigit(rowKey[length - 1]))) {
      best = row;
      bestLength = length;
    }
  }
  return exact ? nullptr : best;
}

bool HasNoFormFactor(const FormFactor5GRow& row)
{
  if (row.c != 0.0f) return false;
  for (int i = 0; i < 5; ++i)
    if (row.a[i] != 0.0f || row.b[i] != 0.0f) return false;
  return true;
}

}  // namespace

void NormalizeAtomLabel(const char* label, bool exact, char* out, int size)
{
  if (out == nullptr || size < 1) return;
  const char* p = label != nullptr ? label : "";
  while (*p != '\0' && IsSpace(*p)) ++p;
  const int capacity = size - 1;
  int written = 0;
  char digit = '\0';
  while (written < capacity && *p != '\0') {
    const char c = *p;
    if (IsSpace(c)) break;
    if (IsDigit(c)) {
      if (digit != '\0') break;
      digit = c;
      ++p;
      continue;
    }
    if (c == '+' || c == '-') {
      if (capacity - written >= 2) out[written++] = digit != '\0' ? digit : '1';
      out[written++] = c;
      ++p;
      break;
    }
    if (digit != '\0') break;
    out[written++] = ToUpper(c);
    ++p;
  }
  if (exact && *p != '\0' && !IsSpace(*p)) written = 0;
  out[written] = '\0';
}

const ElementRow* FindElement(const char* label, bool exact)
{
  char normalised[ElementLabelSize];
  NormalizeAtomLabel(label, exact, normalised, ElementLabelSize);
  return FindBestRow(ElementTable, &ElementRow::symbol, normalised, exact, true);
}

const FormFactor5GRow* FindFormFactor5G(const char* label, bool exact)
{
  char normalised[FormFactorLabelSize];
  NormalizeAtomLabel(label, exact, normalised, FormFactorLabelSize);
  return FindBestRow(FormFactor5GTable, &FormFactor5GRow::label, normalised, exact, false, &HasNoFormFactor);
}

const AtomRadiusRow* FindAtomRadius(const char* label, bool exact)
{
  char normalised[RadiusLabelSize];
  NormalizeAtomLabel(label, exact, normalised, RadiusLabelSize);
  return FindBestRow(AtomRadiusTable, &AtomRadiusRow::label, normalised, exact, false);
}

const NeutronLengthRow* FindNeutronLength(const char* label, bool exact)
{
  char normalised[NeutronLabelSize];
  NormalizeAtomLabel(label, exact, normalised, NeutronLabelSize);
  return FindBestRow(NeutronLengthTable, &NeutronLengthRow::label, normalised, exact, false);
}

const AnomalousTableRow* FindAnomalousTable(const char* label, bool exact)
{
  char normalised[AnomalousLabelSize];
  NormalizeAtomLabel(label, exact, normalised, AnomalousLabelSize);
  // Deuterium scatters X-rays as hydrogen does.
  if (normalised[0] == 'D' && normalised[1] == '\0') normalised[0] = 'H';
  return FindBestRow(AnomalousTables, &AnomalousTableRow::label, normalised, exact, false);
}

void InterpolateAnomalous(const char* label, float energy, float& fPrime, float& fDoublePrime)
{
  fPrime = AnomalousNoData;
  fDoublePrime = AnomalousNoData;
  const AnomalousTableRow* table = FindAnomalousTable(label, false);
  const ElementRow* element = FindElement(label, false);
  if (table == nullptr || element == nullptr) return;
  const AnomalousPoint* stop = table->points + 1;
  while (stop->energy > 0.1f && stop->energy < energy) ++stop;
  if (!(stop->energy > 0.0f)) return;
  const AnomalousPoint& previous = stop[-1];
  const float fraction = (energy - previous.energy) / (stop->energy - previous.energy);
  const float f1 = previous.f1 + (stop->f1 - previous.f1) * fraction;
  const float f2 = previous.f2 + (stop->f2 - previous.f2) * fraction;
  fPrime = f1 - static_cast<float>(element->atomicNumber);
  fDoublePrime = f2;
}

const TubeWavelengthRow* FindTubeWavelength(const char* name)
{
  if (name == nullptr) return nullptr;
  for (const TubeWavelengthRow* row = TubeWavelengthTable; row->name != nullptr; ++row) {
    const char* a = row->name;
    const char* b = name;
    while (*a != '\0' && ToUpper(*a) == ToUpper(*b)) {
      ++a;
      ++b;
    }
    if (*a == '\0' && *b == '\0') return row;
  }
  return nullptr;
}

}  // namespace Tessera
