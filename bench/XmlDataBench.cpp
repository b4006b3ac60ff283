// Writing and reading the save-file elements of a powder pattern and of a
// single-crystal data set at two sizes, 10^4 and 10^5 rows: the time ratio
// of the sizes shows per-row look-ups or allocations (targets: at most 12, 14
// for the data set's read, which sorts), and the pattern read is compared
// with std::istringstream >> float over the same rows (target: at most 0.6).
// Prints the figures and asserts nothing; --quick runs 10^3 and 10^4 once.
#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "io/XMLCrystTag.h"
#include "model/Crystal.h"
#include "refinable/TesseraException.h"
#include "vector/Random.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

using namespace Tessera;

namespace {

int repeats = 5;

float RandomIntensity() { return 1.0f + 1e4f * static_cast<float>(NextRandom()) / RandomMax; }

template <class Run>
double BestSeconds(Run run)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

struct Times {
    double write = 0, read = 0, peer = 0;
};

template <class T>
std::string ElementOf(const T& obj)
{
    std::ostringstream text;
    obj.WriteXML(text, 1);
    return text.str();
}

// Reads the element into a new object of type T, deleted afterwards.
template <class T>
void ReadNew(const std::string& text)
{
    std::istringstream in(text);
    const XMLCrystTag start(in);
    auto obj = std::make_unique<T>();
    obj->ReadXML(in, start);
}

Times PatternTimes(long points)
{
    PowderPattern pattern;
    pattern.Set2ThetaGrid(0.1f, 1e-4f, points);
    CrystVector<float> obs(static_cast<int>(points));
    for (long i = 0; i < points; ++i) obs(i) = RandomIntensity();
    pattern.SetPowderPatternObs(obs);
    Times times;
    std::string text;
    times.write = BestSeconds([&] { text = ElementOf(pattern); });
    times.read = BestSeconds([&] { ReadNew<PowderPattern>(text); });
    // The peer reads the same rows: the text between the list's tags.
    const std::size_t begin = text.find('\n', text.find("<IobsSigmaWeightList")) + 1;
    const std::string rows = text.substr(begin, text.find("</IobsSigmaWeightList>") - begin);
    float sink = 0;
    times.peer = BestSeconds([&] {
        std::istringstream in(rows);
        float value = 0;
        while (in >> value) sink += value;
    });
    if (sink == 0) std::cout << "";
    return times;
}

Times DataSetTimes(Crystal& crystal, long reflections)
{
    DiffractionDataSingleCrystal data(crystal);
    CrystVector<long> h(static_cast<int>(reflections)), k(h), l(h);
    CrystVector<float> iobs(static_cast<int>(reflections)), sigma(iobs);
    // Distinct indices from -30 upwards, without 0 0 0.
    long i = 0;
    for (long a = -30; i < reflections; ++a) {
        for (long b = -30; b <= 30 && i < reflections; ++b) {
            for (long c = -30; c <= 30 && i < reflections; ++c) {
                if (a == 0 && b == 0 && c == 0) continue;
                h(i) = a, k(i) = b, l(i) = c;
                iobs(i) = RandomIntensity();
                sigma(i) = iobs(i) / 100;
                ++i;
            }
        }
    }
    data.SetHklIobsSigma(h, k, l, iobs, sigma);
    data.SetWeight(sigma);
    Times times;
    std::string text;
    times.write = BestSeconds([&] { text = ElementOf(data); });
    times.read = BestSeconds([&] { ReadNew<DiffractionDataSingleCrystal>(text); });
    return times;
}

void PrintRatios(const char* what, const Times& small, const Times& large, double readTarget)
{
    std::cout << what << ": write " << small.write * 1e3 << " / " << large.write * 1e3 << " ms (ratio "
              << large.write / small.write << ", target <= 12), read " << small.read * 1e3 << " / "
              << large.read * 1e3 << " ms (ratio " << large.read / small.read << ", target <= " << readTarget
              << ")" << std::endl;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    if (quick) repeats = 1;
    const long small = quick ? 1000 : 10000;
    const long large = small * 10;
    UserMessageHook = [](const std::string&) {};
    SeedRandom(2027);

    const Times patternSmall = PatternTimes(small);
    const Times patternLarge = PatternTimes(large);
    PrintRatios("powder pattern", patternSmall, patternLarge, 12);
    std::cout << "powder pattern read / istringstream >> float: " << patternLarge.read / patternLarge.peer
              << " (target <= 0.6)" << std::endl;

    // The console listing of the data sets' construction is not timed.
    std::streambuf* console = std::cout.rdbuf(nullptr);
    Crystal crystal(30, 30, 30, 1.5707964f, 1.5707964f, 1.5707964f, "P1", "bench crystal");
    const Times dataSmall = DataSetTimes(crystal, small);
    const Times dataLarge = DataSetTimes(crystal, large);
    std::cout.rdbuf(console);
    std::cout.clear();
    PrintRatios("single-crystal data", dataSmall, dataLarge, 14);
    return 0;
}
