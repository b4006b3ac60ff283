/*
 * Turns a symbol into a symmetry group and into the float matrices that generate the images of a
 * position. A build first looks the text up in the table and expands the Hall symbol found there;
 * otherwise it reads the text itself as a Hall symbol and searches for a setting with the same
 * operations. The integer operations then feed the flags and the image matrices, which the
 * position queries read without further parsing.
 */
#include "model/SpaceGroup.h"

#include "refinable/TesseraException.h"

#include <cmath>
#include <iostream>

namespace Tessera {
namespace {

// Unique axis from the setting's Hall symbol: the first x, y or z names it,
// none means c. Only monoclinic groups (numbers 3 to 15) have one.
int32_t UniqueAxisOf(const SettingRecord& setting)
{
    // Number 0, an unidentified setting, also leaves here. For number 14 with Hall symbol "-P
    // 2ybc" the loop below stops at y and gives 1.
    if (setting.number < 3 || setting.number > 15) return 0;
    for (char c : setting.hall)
        if (c == 'x' || c == 'y' || c == 'z') return c - 'x';
    return 2;
}

float ReducedIntoCell(float v)
{
    // trunc keeps the sign, so -1.25 becomes -0.25 and then 0.75.
    v -= std::trunc(v);
    return v < 0 ? v + 1 : v;
}

}  // namespace

SpaceGroup::SpaceGroup() : symbol_("P1")
{
    BuildFromSymbol("P1");
}

bool SpaceGroup::SetSymbol(const std::string& symbol)
{
    return BuildFromSymbol(symbol);
}

bool SpaceGroup::BuildFromSymbol(const std::string& symbol)
{
    UserMessageHook("Initializing spacegroup: " + symbol);
    SymmetryKit::ResetToP1(operations_);
    if (SymmetryKit::FindTableSetting('A', symbol, setting_) > 0) {
        SymmetryKit::ExpandHall(setting_.hall, operations_, true);
    } else if (SymmetryKit::ExpandHall(symbol, operations_, true) < 1) {
        std::cout << "An Error occured ! Cannot build SpaceGroup Info :" << "Cannot understand Spacegroup Symbol !";
        const std::string rejected = symbol;  // `symbol` may be our own field
        const std::string previous = symbol_;
        // By now operations_ is P1 and setting_ is cleared, so the old group must be built again.
        // The recursion ends because symbol_ holds either the initial P1 or text that was built
        // before.
        BuildFromSymbol(previous);
        UserMessageHook("Could not understand spacegroup symbol: " + rejected);
        return false;
    } else {
        // A group that matches no tabulated setting is still accepted; its number stays 0.
        SymmetryKit::IdentifySetting(operations_, setting_);
    }
    symbol_ = symbol;
    centric_ = operations_.inversionFlag == 2;
    centreAtOrigin_ = !centric_
                      || (operations_.inversionTranslation[0] == 0 && operations_.inversionTranslation[1] == 0
                          && operations_.inversionTranslation[2] == 0);
    PrepareImageOperations();
    // The fit is handed this object, so the symbol, the flags and the image matrices must already
    // be those of the new group.
    asymmetricUnit_.FitToSpaceGroup(*this);
    uniqueAxis_ = UniqueAxisOf(setting_);
    clock_.Tick();
    UserMessageHook("Initializing spacegroup: " + symbol_ + "... Done");
    return true;
}

void SpaceGroup::PrepareImageOperations()
{
    imageOperations_.clear();
    imageOperations_.reserve(12 * static_cast<size_t>(operations_.translationCount * operations_.operationCount));
    // With noTranslations, ExpandSymmetricPositions reads just the first operationCount matrices,
    // so the zero lattice translation has to come first in the outer loop.
    for (int l = 0; l < operations_.translationCount; ++l)
        for (int k = 0; k < operations_.operationCount; ++k) {
            const SymOpsRecord::Operation& op = operations_.operations[k];
            for (int r = 0; r < 3; ++r) {
                for (int c = 0; c < 3; ++c) imageOperations_.push_back(static_cast<float>(op.rotation[3 * r + c]));
                // Summed in twelfths and divided once: 6 + 6 gives exactly 1, which is not wrapped
                // to 0.
                imageOperations_.push_back(static_cast<float>(op.translation[r] + operations_.translations[l][r]) / 12);
            }
        }
    for (int k = 0; k < 3; ++k) inversionShift_[k] = static_cast<float>(operations_.inversionTranslation[k]) / 12;
}

CrystMatrix<float> SpaceGroup::GetTranslationVectors() const
{
    CrystMatrix<float> vectors(operations_.translationCount, 3);
    for (int l = 0; l < operations_.translationCount; ++l)
        for (int k = 0; k < 3; ++k) vectors(l, k) = static_cast<float>(operations_.translations[l][k]) / 12;
    return vectors;
}

CrystMatrix<float> SpaceGroup::GetSymmetricPositions(float x, float y, float z, bool noCenter, bool noTranslations,
                                                     bool noDuplicates) const
{
    CrystMatrix<float> all(GetSymmetricCount(noCenter, noTranslations), 3);
    const int count = ExpandSymmetricPositions(x, y, z, noCenter, noTranslations, all.GetDataPointer());
    if (!noDuplicates) return all;

    float* rows = all.GetDataPointer();
    // Reduced before comparing, so that images a whole cell apart, such as 0.25 and 1.25, count as
    // equal.
    for (int i = 0; i < 3 * count; ++i) rows[i] = ReducedIntoCell(rows[i]);
    // An image is a duplicate when any earlier one, kept or not, is within 1e-5.
    std::vector<int> kept;
    for (int i = 0; i < count; ++i) {
        bool duplicate = false;
        for (int j = 0; j < i && !duplicate; ++j)
            duplicate = std::abs(rows[3 * i] - rows[3 * j]) < 1e-5f && std::abs(rows[3 * i + 1] - rows[3 * j + 1]) < 1e-5f
                        && std::abs(rows[3 * i + 2] - rows[3 * j + 2]) < 1e-5f;
        if (!duplicate) kept.push_back(i);
    }
    CrystMatrix<float> unique(static_cast<int>(kept.size()), 3);
    for (size_t n = 0; n < kept.size(); ++n)
        for (int k = 0; k < 3; ++k) unique(static_cast<long>(n), k) = rows[3 * kept[n] + k];
    return unique;
}

}  // namespace Tessera
