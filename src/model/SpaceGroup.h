#pragma once
// A space group built from any symbol a user types: a Hermann-Mauguin or
// Schoenflies symbol, a number, or a Hall symbol. It gives the symmetry images
// of a position, the lattice translations, the centrosymmetry flags, the
// unique axis of monoclinic groups and a small covering box of the cell.
#include "model/AsymmetricUnit.h"
#include "model/SymmetryKit.h"
#include "refinable/RefinableObjClock.h"
#include "vector/CrystMatrix.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tessera {

class SpaceGroup {
public:
    // P1.
    SpaceGroup();

    // Same as BuildFromSymbol; the entry the crystal uses.
    bool SetSymbol(const std::string& symbol);
    // Builds the group from `symbol`, stored exactly as passed. On a symbol that
    // cannot be read, reports it, rebuilds the previous group and returns false.
    bool BuildFromSymbol(const std::string& symbol);

    const std::string& GetSymbol() const { return symbol_; }
    int GetNumber() const { return setting_.number; }
    bool IsCentric() const { return centric_; }
    bool HasInversionCenter() const { return centric_; }
    bool IsCenterAtOrigin() const { return centreAtOrigin_; }
    // 0 = a, 1 = b, 2 = c for numbers 3 to 15, otherwise 0.
    int GetUniqueAxis() const { return uniqueAxis_; }
    int GetTranslationCount() const { return operations_.translationCount; }
    // Lattice translations, one per row, in fractions of the cell edges.
    CrystMatrix<float> GetTranslationVectors() const;

    // The symmetry images of (x, y, z), one row each: for every lattice
    // translation (outer) every operation (inner), then, for a centric group
    // without noCenter, the inverted mates of all those rows. Coordinates are
    // not reduced into the cell unless noDuplicates is set, which also drops
    // images within 1e-5 of an earlier one.
    CrystMatrix<float> GetSymmetricPositions(float x, float y, float z, bool noCenter, bool noTranslations,
                                             bool noDuplicates) const;
    int GetSymmetricCount(bool noCenter, bool noTranslations) const;
    // GetSymmetricPositions without duplicate removal, written into `rows`
    // (3 x GetSymmetricCount floats) without allocating; returns the row count.
    // Its floats are those of GetSymmetricPositions, bit for bit.
    int ExpandSymmetricPositions(float x, float y, float z, bool noCenter, bool noTranslations,
                                 float* rows) const;

    const SymOpsRecord& GetOperations() const { return operations_; }
    const SettingRecord& GetSettingInfo() const { return setting_; }
    const AsymmetricUnit& GetAsymmetricUnit() const { return asymmetricUnit_; }
    const RefinableObjClock& GetChangeClock() const { return clock_; }

private:
    void PrepareImageOperations();

    std::string symbol_;
    SymOpsRecord operations_;
    bool centric_ = false;
    bool centreAtOrigin_ = true;
    SettingRecord setting_;
    AsymmetricUnit asymmetricUnit_;
    RefinableObjClock clock_;
    int32_t uniqueAxis_ = 0;
    // One float 3 x 4 matrix (rotation | translation) per lattice translation
    // and operation, in image order, and the inversion translation; both in
    // fractions of the cell edges.
    std::vector<float> imageOperations_;
    float inversionShift_[3] = {0, 0, 0};
};

inline int SpaceGroup::GetSymmetricCount(bool noCenter, bool noTranslations) const
{
    return operations_.operationCount * (noTranslations ? 1 : operations_.translationCount)
           * (centric_ && !noCenter ? 2 : 1);
}

inline int SpaceGroup::ExpandSymmetricPositions(float x, float y, float z, bool noCenter, bool noTranslations,
                                                float* rows) const
{
    const int direct = operations_.operationCount * (noTranslations ? 1 : operations_.translationCount);
    const float* m = imageOperations_.data();
    float* row = rows;
    for (int i = 0; i < direct; ++i, m += 12, row += 3) {
        row[0] = m[0] * x + m[1] * y + m[2] * z + m[3];
        row[1] = m[4] * x + m[5] * y + m[6] * z + m[7];
        row[2] = m[8] * x + m[9] * y + m[10] * z + m[11];
    }
    if (!centric_ || noCenter) return direct;
    for (int i = 0; i < direct; ++i, row += 3)
        for (int k = 0; k < 3; ++k) row[k] = inversionShift_[k] - rows[3 * i + k];
    return 2 * direct;
}

}  // namespace Tessera
