// Imports of observed powder patterns. Every format is read completely into
// temporaries first; the pattern is changed only once the whole file has been
// read and checked.
#include "diffraction/PowderPattern.h"

#include "refinable/TesseraException.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <string>

namespace Tessera {

namespace {

constexpr double DegToRad = 0.017453292519943295;

std::string FormatNumber(double x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", x);
    return text;
}

// One pattern file open for reading, numbers parsed in the classic locale
// whatever the program's locale. Every failure names the import operation and
// the file.
class PatternFile {
public:
    // openSeparator is what the operation's open-failure text puts between
    // its name and "Error opening file for input:".
    PatternFile(const std::string& fileName, const char* operation, const char* openSeparator)
        : fileName_(fileName), operation_(operation), in_(fileName)
    {
        if (!in_) {
            throw TesseraException(operation_ + openSeparator + "Error opening file for input:" +
                                   fileName);
        }
        in_.imbue(std::locale::classic());
    }

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw TesseraException(operation_ + ": " + what + " in " + fileName_);
    }

    // The rest of the current line, whatever its length, with its line end.
    void SkipLine()
    {
        std::string ignored;
        std::getline(in_, ignored);
    }
    void SkipLines(int count)
    {
        for (int i = 0; i < count; ++i) SkipLine();
    }

    float HeaderNumber(const char* what)
    {
        float x = 0.0f;
        if (!(in_ >> x)) Fail(std::string("cannot read the ") + what);
        return x;
    }

    // A grid of (last - first) / step + 1 points or thereabouts; refuses a
    // step that is not positive and a last angle not beyond the first.
    void CheckRange(float first, float step, float last) const
    {
        if (!(step > 0.0f)) Fail("2theta step must be positive, read " + FormatNumber(step));
        if (!(last > first)) {
            Fail("last 2theta must exceed the first, read " + FormatNumber(first) + " -> " +
                 FormatNumber(last));
        }
    }

    // count, truncated toward zero, once it is known to be a sensible size.
    long CheckedCount(double count) const
    {
        count = std::trunc(count);
        if (!(count >= 1 && count <= double(PowderPattern::MaxPointCount))) {
            char text[320]; // every digit of the largest double
            std::snprintf(text, sizeof text, "%.0f", count);
            Fail("number of points must be between 1 and " +
                 std::to_string(PowderPattern::MaxPointCount) + ", read " + text);
        }
        return static_cast<long>(count);
    }

    long HeaderCount()
    {
        long count = 0;
        if (!(in_ >> count)) Fail("cannot read the number of points");
        return CheckedCount(double(count));
    }

    // Exactly count numbers, or a failure telling how many were read.
    CrystVector<float> Values(long count, const char* what)
    {
        CrystVector<float> values(static_cast<int>(count));
        for (long k = 0; k < count; ++k) {
            if (!(in_ >> values(k))) {
                Fail("read " + std::to_string(k) + " of " + std::to_string(count) + " values (" +
                     what + ")");
            }
        }
        return values;
    }

    // Reads words until one equals word exactly.
    void SkipPastWord(const std::string& word)
    {
        std::string w;
        while (in_ >> w) {
            if (w == word) return;
        }
        Fail(word + " not found");
    }

    std::istream& Stream() { return in_; }

private:
    std::string fileName_;
    std::string operation_;
    std::ifstream in_;
};

float ToRadians(double degrees)
{
    return static_cast<float>(degrees * DegToRad);
}

// Rows of 2theta, intensity and optionally sigma until the end of the file or
// the first token that is not a number; an incomplete row is not counted.
struct Columns {
    CrystVector<float> twoTheta;
    CrystVector<float> obs;
    CrystVector<float> sigma;
};

Columns ReadColumns(PatternFile& file, int skipLines, bool withSigma)
{
    file.SkipLines(skipLines);
    std::istream& in = file.Stream();
    Columns c{CrystVector<float>(500), CrystVector<float>(500), CrystVector<float>(500)};
    int n = 0;
    do {
        in >> c.twoTheta(n) >> c.obs(n);
        if (withSigma) in >> c.sigma(n);
        if (in.fail()) break;
        ++n;
        if (n % 500 == 0) {
            c.twoTheta.ResizeKeepingValues(n + 500);
            c.obs.ResizeKeepingValues(n + 500);
            c.sigma.ResizeKeepingValues(n + 500);
        }
    } while (!in.eof());
    c.twoTheta.ResizeKeepingValues(n);
    c.obs.ResizeKeepingValues(n);
    c.sigma.ResizeKeepingValues(n);
    if (n < 2) file.Fail("fewer than 2 points (read " + std::to_string(n) + ")");
    const float first = c.twoTheta(0);
    const float last = c.twoTheta(n - 1);
    if (!(last > first)) {
        file.Fail("last 2theta must exceed the first, read " + FormatNumber(first) + " -> " +
                  FormatNumber(last));
    }
    return c;
}

} // namespace

void PowderPattern::ImportPowderPatternFullprof(const std::string& fileName)
{
    PatternFile file(fileName, "PowderPattern::ImportPowderPatternFullprof()", " : ");
    const float first = file.HeaderNumber("first 2theta");
    const float step = file.HeaderNumber("2theta step");
    const float last = file.HeaderNumber("last 2theta");
    file.CheckRange(first, step, last);
    const long count = file.CheckedCount((double(last) - first) / step + 1.001);
    file.SkipLine();
    const CrystVector<float> obs = file.Values(count, "intensities");
    CommitImportedPattern(ToRadians(first), ToRadians(step), obs, nullptr);
}

void PowderPattern::ImportPowderPatternPSI_DMC(const std::string& fileName)
{
    PatternFile file(fileName, "PowderPattern::ImportPowderPatternPSI_DMC()", " : ");
    file.SkipLines(2);
    const float first = file.HeaderNumber("first 2theta");
    const float step = file.HeaderNumber("2theta step");
    const float last = file.HeaderNumber("last 2theta");
    file.CheckRange(first, step, last);
    const long count = file.CheckedCount(std::trunc((double(last) - first + 0.001) / step) + 1);
    file.SkipLine();
    const CrystVector<float> obs = file.Values(count, "intensities");
    const CrystVector<float> sigma = file.Values(count, "sigma");
    CommitImportedPattern(ToRadians(first), ToRadians(step), obs, &sigma);
}

void PowderPattern::ImportPowderPatternILL_D1AD2B(const std::string& fileName)
{
    PatternFile file(fileName, "PowderPattern::ImportPowderPatternILL_D1AD2B()", " : ");
    file.SkipLines(3);
    const long count = file.HeaderCount();
    file.SkipLine();
    const float first = file.HeaderNumber("first 2theta");
    const float step = file.HeaderNumber("2theta step");
    if (!(step > 0.0f)) file.Fail("2theta step must be positive, read " + FormatNumber(step));
    const CrystVector<float> obs = file.Values(count, "intensities");
    const CrystVector<float> sigma = file.Values(count, "sigma");
    CommitImportedPattern(ToRadians(first), ToRadians(step), obs, &sigma);
}

void PowderPattern::ImportPowderPatternXdd(const std::string& fileName)
{
    PatternFile file(fileName, "PowderPattern::ImportPowderPatternXdd()", " : ");
    file.SkipLine();
    const float first = file.HeaderNumber("first 2theta");
    const float step = file.HeaderNumber("2theta step");
    const float last = file.HeaderNumber("last 2theta");
    file.CheckRange(first, step, last);
    const long count = file.CheckedCount((double(last) - first) / step + 1);
    for (int i = 0; i < 3; ++i) file.HeaderNumber("header"); // not used
    const CrystVector<float> obs = file.Values(count, "intensities");
    CommitImportedPattern(ToRadians(first), ToRadians(step), obs, nullptr);
}

void PowderPattern::ImportPowderPatternSietronicsCPI(const std::string& fileName)
{
    PatternFile file(fileName, "PowderPattern::ImportPowderPatternSietronicsCPI()", " : ");
    file.SkipLine();
    const float first = file.HeaderNumber("first 2theta");
    const float last = file.HeaderNumber("last 2theta");
    const float step = file.HeaderNumber("2theta step");
    file.CheckRange(first, step, last);
    const long count = file.CheckedCount((double(last) - first) / step + 1);
    file.SkipPastWord("SCANDATA");
    const CrystVector<float> obs = file.Values(count, "intensities");
    CommitImportedPattern(ToRadians(first), ToRadians(step), obs, nullptr);
}

void PowderPattern::ImportPowderPattern2ThetaObsSigma(const std::string& fileName, int skipLines)
{
    PatternFile file(fileName, "PowderPattern::ImportPowderPattern2ThetaObsSigma()", ":");
    const Columns c = ReadColumns(file, skipLines, true);
    const int n = c.obs.GetElementCount();
    const double step = (double(c.twoTheta(n - 1)) - c.twoTheta(0)) / (n - 1);
    CommitImportedPattern(ToRadians(c.twoTheta(0)), ToRadians(step), c.obs, &c.sigma);
}

void PowderPattern::ImportPowderPattern2ThetaObs(const std::string& fileName, int skipLines)
{
    PatternFile file(fileName, "PowderPattern::ImportPowderPattern2ThetaObs()", ":");
    const Columns c = ReadColumns(file, skipLines, false);
    const int n = c.obs.GetElementCount();
    const double step = (double(c.twoTheta(n - 1)) - c.twoTheta(0)) / (n - 1);
    CommitImportedPattern(ToRadians(c.twoTheta(0)), ToRadians(step), c.obs, nullptr);
}

} // namespace Tessera
