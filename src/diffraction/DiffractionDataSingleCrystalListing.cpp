// Text listings of a single-crystal data set: the observed reflections and
// the observed with the calculated ones on the console, and the H K L Iobs
// Icalc file.
#include "diffraction/DiffractionDataSingleCrystal.h"

#include "refinable/TesseraException.h"
#include "vector/Formatters.h"

#include <algorithm>
#include <fstream>
#include <iostream>

namespace Tessera {

namespace {

// Degrees per radian, 180/pi: theta is held in radians and listed in degrees, so 0.5 is listed as
// about 28.648.
constexpr float RadToDeg = 57.29578f;

// A copy of v with n elements, those beyond the end of v set to 0, so that a
// column never reads past a shorter vector.
template <class T>
CrystVector<float> ColumnOf(const CrystVector<T>& v, long n)
{
    // With n = 5 and a v of 3 elements the column is v(0), v(1), v(2), 0, 0; an empty v gives a
    // column of zeros.
    CrystVector<float> column(static_cast<int>(n));
    column.Fill(0.0f);
    // The bound is the smaller of both lengths, so a v longer than n is cut off. Integer indices
    // become float, which is exact up to 2^24 in magnitude.
    for (long i = 0; i < std::min<long>(n, v.GetElementCount()); ++i) {
        column(i) = static_cast<float>(v(i));
    }
    return column;
}

} // namespace

// Needs only sin(theta)/lambda brought up to date; no intensities are calculated here.
void DiffractionDataSingleCrystal::PrintObservedData()
{
    CalcSinThetaLambda();
    const long n = reflectionCount;
    std::cout << "DiffractionData : " << GetName() << std::endl;
    std::cout << "Number of observed reflections : " << n << std::endl;
    std::cout << "       H        K        L     Iobs        Sigma       sin(theta)/lambda)"
              << std::endl;
    // The true lengths of the six vectors, in the order of the table's columns. ColumnOf pads
    // short vectors with zeros, so a length below the reflection count is the only sign that zeros
    // in the table are padding.
    for (long count : {long(h.GetElementCount()), long(k.GetElementCount()),
                       long(l.GetElementCount()), long(iobs_.GetElementCount()),
                       long(sigma_.GetElementCount()), long(sinThetaLambda.GetElementCount())}) {
        std::cout << count << std::endl;
    }
    std::cout << FormatVertVectorHKLFloats<float>(ColumnOf(h, n), ColumnOf(k, n), ColumnOf(l, n),
                                                  ColumnOf(iobs_, n), ColumnOf(sigma_, n),
                                                  ColumnOf(sinThetaLambda, n), 12, 4);
}

void DiffractionDataSingleCrystal::PrintObservedAndCalcData()
{
    // Must come before the columns are copied, since they are snapshots of icalc and the structure
    // factors.
    UpdateIcalc();
    const long n = reflectionCount;
    // Scaled in a copy, so that the member theta stays in radians.
    CrystVector<float> thetaDegrees = ColumnOf(theta, n);
    thetaDegrees *= RadToDeg;
    std::cout << "DiffractionData : " << GetName() << std::endl;
    std::cout << " Scale Factor : " << scaleFactor_ << std::endl;
    std::cout << "Number of observed reflections : " << n << std::endl;
    std::cout << "       H        K        L     Iobs        Sigma       Icalc  "
              << "      multiplicity     Theta      SiThSL       Re(F)     Im(F)    Weight"
              << std::endl;
    // All twelve columns are printed even for a simulated list; observed columns without values
    // then show 0.
    std::cout << FormatVertVectorHKLFloats<float>(
        ColumnOf(h, n), ColumnOf(k, n), ColumnOf(l, n), ColumnOf(iobs_, n), ColumnOf(sigma_, n),
        ColumnOf(icalc_, n), ColumnOf(multiplicity, n), thetaDegrees, ColumnOf(sinThetaLambda, n),
        ColumnOf(fcalcReal, n), ColumnOf(fcalcImag, n), ColumnOf(weight_, n), 12, 4);
}

// Calculates before opening the file, because opening empties an existing one: an exception from
// UpdateIcalc leaves the old contents in place.
void DiffractionDataSingleCrystal::WriteHklIobsIcalc(const std::string& fileName)
{
    UpdateIcalc();
    std::ofstream out(fileName);
    if (!out) {
        throw TesseraException(
            "DiffractionDataSingleCrystal::WriteHklIobsIcalc() : Error opening file for output:" +
            fileName);
    }
    const long n = reflectionCount;
    CrystVector<float> thetaDegrees = ColumnOf(theta, n);
    thetaDegrees *= RadToDeg;
    // The column positions depend on this choice: Icalc is the fifth column with observed data and
    // the fourth without, so a reader of the file must go by the header line.
    if (hasObservedData_) {
        out << "#    H        K        L      Iobs   Icalc    theta"
            << " sin(theta)/lambda  Re(F)   Im(F)" << std::endl;
        out << FormatVertVectorHKLFloats<float>(ColumnOf(h, n), ColumnOf(k, n), ColumnOf(l, n),
                                                ColumnOf(iobs_, n), ColumnOf(icalc_, n),
                                                thetaDegrees, ColumnOf(sinThetaLambda, n),
                                                ColumnOf(fcalcReal, n), ColumnOf(fcalcImag, n),
                                                12, 4);
    } else {
        out << "#    H        K        L      Icalc    theta  sin(theta)/lambda"
            << "  Re(F)   Im(F)" << std::endl;
        out << FormatVertVectorHKLFloats<float>(ColumnOf(h, n), ColumnOf(k, n), ColumnOf(l, n),
                                                ColumnOf(icalc_, n), thetaDegrees,
                                                ColumnOf(sinThetaLambda, n),
                                                ColumnOf(fcalcReal, n), ColumnOf(fcalcImag, n),
                                                12, 4);
    }
    // A full disk shows only here.
    out.close();
    // A failed stream stays failed, so this one test also catches errors of the earlier writes.
    // The incomplete file stays on disk when this throws.
    if (!out) {
        throw TesseraException(
            "DiffractionDataSingleCrystal::WriteHklIobsIcalc() : Error writing file:" + fileName);
    }
}

} // namespace Tessera
