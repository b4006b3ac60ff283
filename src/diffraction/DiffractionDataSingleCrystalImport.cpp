// The two single-crystal reflection formats: "HKL Iobs" (H K L Iobs) and
// "HKL Iobs Sigma" (H K L Iobs Sigma), white-space separated numbers without
// a header (the second after a given number of skipped lines). A file is read
// completely into temporaries before anything of the data set changes.
#include "diffraction/DiffractionDataSingleCrystal.h"

#include "refinable/TesseraException.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace Tessera {

namespace {

struct ImportedRows {
    CrystVector<float> h, k, l, iobs, sigma;
};

void CheckImportArguments(const std::string& who, long count, int skipLines)
{
    if (count <= 0 || count > std::numeric_limits<int>::max()) {
        throw TesseraException(who + " : the number of reflections to import must be positive: " +
                               std::to_string(count));
    }
    if (skipLines < 0) {
        throw TesseraException(who + " : the number of lines to skip cannot be negative: " +
                               std::to_string(skipLines));
    }
}

// count rows of H K L Iobs, and Sigma when withSigma. Rows are numbered from
// 1 in the error, which names the file.
ImportedRows ReadRows(std::istream& in, const std::string& who, const std::string& fileName,
                      long count, bool withSigma)
{
    const int columns = withSigma ? 5 : 4;
    std::vector<float> values;
    for (long row = 0; row < count; ++row) {
        for (int c = 0; c < columns; ++c) {
            float x;
            if (!(in >> x)) {
                throw TesseraException(who + " : " + fileName + ": reflection " +
                                       std::to_string(row + 1) + " of " + std::to_string(count) +
                                       " is missing or not a number");
            }
            values.push_back(x);
        }
    }
    const int n = static_cast<int>(count);
    ImportedRows rows{CrystVector<float>(n), CrystVector<float>(n), CrystVector<float>(n),
                      CrystVector<float>(n), CrystVector<float>(n)};
    for (int i = 0; i < n; ++i) {
        const float* row = &values[static_cast<size_t>(i) * columns];
        rows.h(i) = row[0];
        rows.k(i) = row[1];
        rows.l(i) = row[2];
        rows.iobs(i) = row[3];
        rows.sigma(i) = withSigma ? row[4] : std::sqrt(std::fabs(row[3]));
    }
    return rows;
}

// 1/x for x >= floor, else 1/floor, with floor = relativeFloor x the largest
// x; every weight 1 (and a console line) when no x is positive. The weight
// is 1/x^2 instead when squared.
CrystVector<float> FlooredInverse(const CrystVector<float>& x, float relativeFloor, bool squared,
                                  const std::string& who)
{
    CrystVector<float> weight(x.GetElementCount());
    const float largest = x.Max();
    if (!(largest > 0.0f)) {
        std::cout << who << " : no positive value to weigh by, every weight set to 1" << std::endl;
        weight.Fill(1.0f);
        return weight;
    }
    const float floor = relativeFloor * largest;
    for (int i = 0; i < x.GetElementCount(); ++i) {
        const float v = x(i) >= floor ? x(i) : floor;
        weight(i) = squared ? 1.0f / (v * v) : 1.0f / v;
    }
    return weight;
}

} // namespace

void DiffractionDataSingleCrystal::ImportHklIobs(const std::string& fileName, long count)
{
    const std::string who = "DiffractionDataSingleCrystal::ImportHklIobs()";
    CheckImportArguments(who, count, 0);
    std::cout << "inputing reflections from file : " << fileName << std::endl;
    std::ifstream in(fileName);
    if (!in) throw TesseraException(who + " : Error opening file for input:" + fileName);
    std::cout << "Number of reflections to import : " << count << std::endl;
    const ImportedRows rows = ReadRows(in, who, fileName, count, false);
    std::cout << "Finished reading data>" << std::endl;
    // With sigma = sqrt(Iobs) this is 1/sigma^2, floored.
    const CrystVector<float> weight = FlooredInverse(rows.iobs, 1e-6f, false, who);
    CommitImportedRows(rows.h, rows.k, rows.l, rows.iobs, rows.sigma, weight);
    UserMessageHook("Imported HKLIobs, with " + std::to_string(count) + " reflections");
    std::cout << "Finished storing data..." << std::endl;
}

void DiffractionDataSingleCrystal::ImportHklIobsSigma(const std::string& fileName, long count,
                                                      int skipLines)
{
    const std::string who = "DiffractionDataSingleCrystal::ImportHklIobsSigma()";
    CheckImportArguments(who, count, skipLines);
    std::cout << "inputing reflections from file : " << fileName << std::endl;
    std::ifstream in(fileName);
    if (!in) throw TesseraException(who + " : Error opening file for input:" + fileName);
    std::string skipped;
    for (int i = 0; i < skipLines; ++i) std::getline(in, skipped);
    std::cout << "Number of reflections to import : " << count << std::endl;
    const ImportedRows rows = ReadRows(in, who, fileName, count, true);
    std::cout << "Finished reading data>" << std::endl;
    const CrystVector<float> weight = FlooredInverse(rows.sigma, 0.001f, true, who);
    CommitImportedRows(rows.h, rows.k, rows.l, rows.iobs, rows.sigma, weight);
    UserMessageHook("Imported HKLIobsSigma, with " + std::to_string(count) + " reflections");
    std::cout << "Finished storing data..." << std::endl;
}

void DiffractionDataSingleCrystal::CommitImportedRows(
    const CrystVector<float>& h, const CrystVector<float>& k, const CrystVector<float>& l,
    const CrystVector<float>& iobs, const CrystVector<float>& sigma,
    const CrystVector<float>& weight)
{
    SetHklList(h, k, l);
    iobs_ = iobs;
    sigma_ = sigma;
    weight_ = weight;
    hasObservedData_ = true;
    multiplicity.Resize(h.GetElementCount());
    multiplicity.Fill(1);
    clockTwinningGroups_.Reset();
    // Drops 0 0 0; the observed values follow their reflections.
    SortBySinThetaLambda(-1);
}

} // namespace Tessera
