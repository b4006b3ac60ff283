// The cell side of the crystal: cell parameters, the constraints of the
// crystal system, the cell matrices and the coordinate conversions.
#include "model/Crystal.h"

#include "refinable/RefParType.h"
#include "refinable/RefinablePar.h"
#include "refinable/TesseraException.h"
#include "vector/MatrixAlgebra.h"

#include <array>
#include <cmath>
#include <numbers>
#include <sstream>

namespace Tessera {

namespace {

// The angles the constraints impose, as single-precision values.
constexpr float RightAngle = 1.5707964f;
constexpr float HexagonalGamma = 2.0943952f;

enum class LatticeSystem {
    Triclinic,
    MonoclinicA,
    MonoclinicB,
    MonoclinicC,
    Orthorhombic,
    Tetragonal,
    Hexagonal,
    // Trigonal groups on rhombohedral axes: a = b = c, alpha = beta = gamma.
    Rhombohedral,
    Cubic,
};

LatticeSystem SystemOf(const SpaceGroup& group)
{
    const int n = group.GetNumber();
    // Number 0 (a Hall symbol that matches no tabulated setting) has no constraints.
    if (n <= 2) return LatticeSystem::Triclinic;
    if (n <= 15) {
        switch (group.GetUniqueAxis()) {
        case 0: return LatticeSystem::MonoclinicA;
        case 1: return LatticeSystem::MonoclinicB;
        default: return LatticeSystem::MonoclinicC;
        }
    }
    if (n <= 74) return LatticeSystem::Orthorhombic;
    if (n <= 142) return LatticeSystem::Tetragonal;
    if (n <= 194) {
        const bool rhombohedralAxes = group.GetSettingInfo().qualifier == 'R';
        return rhombohedralAxes ? LatticeSystem::Rhombohedral : LatticeSystem::Hexagonal;
    }
    return LatticeSystem::Cubic;
}

// Applies the constraints to a, b, c, alpha, beta, gamma in place. Lengths
// tied to a take the given a; alpha is kept where the other angles follow it.
void Constrain(LatticeSystem system, float* cell)
{
    switch (system) {
    case LatticeSystem::Triclinic: return;
    case LatticeSystem::MonoclinicA: cell[4] = cell[5] = RightAngle; return;
    case LatticeSystem::MonoclinicB: cell[3] = cell[5] = RightAngle; return;
    case LatticeSystem::MonoclinicC: cell[3] = cell[4] = RightAngle; return;
    case LatticeSystem::Orthorhombic: cell[3] = cell[4] = cell[5] = RightAngle; return;
    case LatticeSystem::Tetragonal:
        cell[1] = cell[0];
        cell[3] = cell[4] = cell[5] = RightAngle;
        return;
    case LatticeSystem::Hexagonal:
        cell[1] = cell[0];
        cell[3] = cell[4] = RightAngle;
        cell[5] = HexagonalGamma;
        return;
    case LatticeSystem::Rhombohedral:
        cell[1] = cell[2] = cell[0];
        cell[4] = cell[5] = cell[3];
        return;
    case LatticeSystem::Cubic:
        cell[1] = cell[2] = cell[0];
        cell[3] = cell[4] = cell[5] = RightAngle;
        return;
    }
}

// Which of a, b, c, alpha, beta, gamma the crystal system leaves free.
std::array<bool, 6> UsedParameters(LatticeSystem system)
{
    switch (system) {
    case LatticeSystem::Triclinic: return {true, true, true, true, true, true};
    case LatticeSystem::MonoclinicA: return {true, true, true, true, false, false};
    case LatticeSystem::MonoclinicB: return {true, true, true, false, true, false};
    case LatticeSystem::MonoclinicC: return {true, true, true, false, false, true};
    case LatticeSystem::Orthorhombic: return {true, true, true, false, false, false};
    case LatticeSystem::Tetragonal:
    case LatticeSystem::Hexagonal: return {true, false, true, false, false, false};
    case LatticeSystem::Rhombohedral: return {true, false, false, true, false, false};
    case LatticeSystem::Cubic: return {true, false, false, false, false, false};
    }
    return {};
}

// Below this, 1 - sum cos^2 + 2 prod cos leaves no cell that inverts safely.
constexpr double CellVolumeFactorFloor = 1e-6;

std::string NoCellMessage(double alpha, double beta, double gamma)
{
    constexpr double degrees = 180 / std::numbers::pi;
    std::ostringstream message;
    message << "Crystal::UpdateMatrices(): the cell angles alpha=" << alpha * degrees
            << ", beta=" << beta * degrees << ", gamma=" << gamma * degrees << " (degrees) describe no cell";
    return message.str();
}

void ApplyInPlace(const CrystMatrix<float>& m, float& x, float& y, float& z)
{
    const float u = m(0, 0) * x + m(0, 1) * y + m(0, 2) * z;
    const float v = m(1, 0) * x + m(1, 1) * y + m(1, 2) * z;
    const float w = m(2, 0) * x + m(2, 1) * y + m(2, 2) * z;
    x = u;
    y = v;
    z = w;
}

} // namespace

bool Crystal::Init(float a, float b, float c, float alpha, float beta, float gamma, const std::string& symbol,
                   const std::string& name)
{
    const bool symbolRead = spaceGroup.SetSymbol(symbol);
    const float cell[6] = {a, b, c, alpha, beta, gamma};
    for (int i = 0; i < 6; ++i) cellParameters(i) = cell[i];
    matrixClock.Reset();
    componentListClock.Reset();
    distanceTableClock.Reset();
    constraintClock.Reset();
    correctionClock.Reset();
    latticeClock.Tick();

    // Shared by every crystal; the options keep pointers to them.
    static const std::string dynamicalCorrectionName = "Use Dynamical Occupancy Correction";
    static const std::string enantiomerName = "Display Enantiomer";
    static const std::string noYes[2] = {"No", "Yes"};
    dynamicalCorrectionOption.Init(2, &dynamicalCorrectionName, noYes);
    dynamicalCorrectionOption.SetChoice(1);
    AddOption(&dynamicalCorrectionOption);
    enantiomerOption.Init(2, &enantiomerName, noYes);
    enantiomerOption.SetChoice(0);
    AddOption(&enantiomerOption);

    InitRefParList();
    UpdateMatrices();
    SetName(name);
    return symbolRead;
}

float Crystal::LatticePar(int i) const
{
    if (i < 0 || i > 5) throw TesseraException("Crystal::LatticePar(int) :trying to access parameter>5!");
    if (constraintClock > latticeClock) return cellParameters(i);
    // A copy per call: the GUI thread and the optimization worker both read here.
    float cell[6];
    for (int k = 0; k < 6; ++k) cell[k] = cellParameters(k);
    Constrain(SystemOf(spaceGroup), cell);
    return cell[i];
}

void Crystal::ConstrainLatticePar()
{
    if (constraintClock > spaceGroup.GetChangeClock() && constraintClock > latticeClock) return;
    Constrain(SystemOf(spaceGroup), cellParameters.GetDataPointer());
    constraintClock.Tick();
}

void Crystal::InitRefParList()
{
    const std::array<bool, 6> used = UsedParameters(SystemOf(spaceGroup));
    if (GetParameterCount() > 0) {
        for (int i = 0; i < 6; ++i) {
            if (RefinablePar* par = GetPar(&cellParameters(i))) par->SetUsed(used[i]);
        }
        return;
    }
    static const char* const names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    for (int i = 0; i < 6; ++i) {
        const bool isLength = i < 3;
        RefinablePar par(names[i], &cellParameters(i), isLength ? 1.0f : 0.5f, isLength ? 100.0f : 3.0f,
                         isLength ? ParTypeCellLength : ParTypeCellAngle, 0, true, true, used[i], false,
                         isLength ? 1.0f : 57.29578f, 1.0f);
        par.SetDerivativeStep(0.0001f);
        par.AttachClock(latticeClock);
        AddParameter(par);
    }
}

void Crystal::UpdateMatrices() const
{
    if (matrixClock > latticeClock) return;
    const double a = LatticePar(0);
    const double b = LatticePar(1);
    const double c = LatticePar(2);
    const double alpha = LatticePar(3);
    const double beta = LatticePar(4);
    const double gamma = LatticePar(5);
    const double ca = std::cos(alpha), cb = std::cos(beta), cg = std::cos(gamma);
    const double sa = std::sin(alpha), sb = std::sin(beta), sg = std::sin(gamma);

    const double volumeFactorSq = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
    // The matrices and their clock stay as they were, so every later
    // conversion raises again until the cell is corrected.
    if (volumeFactorSq <= CellVolumeFactorFloor) throw TesseraException(NoCellMessage(alpha, beta, gamma));
    const double volumeFactor = std::sqrt(volumeFactorSq);

    const double aStar = sa / (a * volumeFactor);
    const double bStar = sb / (b * volumeFactor);
    const double cStar = sg / (c * volumeFactor);
    const double alphaStar = std::acos((cb * cg - ca) / (sb * sg));
    const double betaStar = std::acos((ca * cg - cb) / (sa * sg));
    const double gammaStar = std::acos((ca * cb - cg) / (sa * sb));

    // Two Cartesian frames: the reciprocal basis has x along a*, the
    // orthonormalisation matrix has x along a and y in the a-b plane.
    const auto f = [](double v) { return static_cast<float>(v); };
    reciprocalBasisMatrix = f(aStar), f(bStar * std::cos(gammaStar)), f(cStar * std::cos(betaStar)),
                            0.0f, f(bStar * std::sin(gammaStar)), f(-cStar * std::sin(betaStar) * ca),
                            0.0f, 0.0f, f(1 / c);
    orthonormalisationMatrix = f(a), f(b * cg), f(c * cb),
                               0.0f, f(b * sg), f(-c * sb * std::cos(alphaStar)),
                               0.0f, 0.0f, f(1 / cStar);

    fractionalisationMatrix = MatrixInverse(orthonormalisationMatrix);
    reciprocalBasisInverse = MatrixInverse(reciprocalBasisMatrix);
    matrixClock.Tick();
}

const CrystMatrix<float>& Crystal::GetReciprocalMatrix() const
{
    UpdateMatrices();
    return reciprocalBasisMatrix;
}

void Crystal::FractionalToCartesian(float& x, float& y, float& z) const
{
    UpdateMatrices();
    ApplyInPlace(orthonormalisationMatrix, x, y, z);
}

void Crystal::CartesianToFractional(float& x, float& y, float& z) const
{
    UpdateMatrices();
    ApplyInPlace(fractionalisationMatrix, x, y, z);
}

void Crystal::MillerToCartesian(float& h, float& k, float& l) const
{
    UpdateMatrices();
    ApplyInPlace(reciprocalBasisMatrix, h, k, l);
}

void Crystal::CartesianToMiller(float& x, float& y, float& z) const
{
    UpdateMatrices();
    ApplyInPlace(reciprocalBasisInverse, x, y, z);
}

} // namespace Tessera
