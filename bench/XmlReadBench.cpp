// Reading speed of the save-file reader: 100,000 rows of three numbers (about
// 3 MB) and 5,000 Par elements, against std::istringstream >> float reading
// the same numbers. Prints both times and ours/peer (target: at most 0.5).
#include "io/XMLCrystTag.h"
#include "io/XmlText.h"
#include "refinable/RefParType.h"
#include "refinable/RefinablePar.h"
#include "vector/Random.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

constexpr int RowCount = 100000;
constexpr int ParCount = 5000;
constexpr int Repeats = 5;

// Gives numbers of both signs in four magnitudes: the centred draw divided by RandomMax lies
// within about half a unit of zero, so a scale of 100 yields about -50 to 50. The float scale is
// multiplied in before the division, which keeps that division from being an integer one.
float RandomNumber()
{
    const float scale[] = {1e-3f, 1.f, 100.f, 1e4f};
    return (NextRandom() - RandomMax / 2) * scale[NextRandom() % 4] / RandomMax;
}

struct Texts {
    std::string rows;     // our list: rows "a b c " then the closing tag
    std::string pars;     // our Par elements
    std::string numbers;  // the same numbers, for the peer
};

// Both readers get identical number texts, 3 * 100000 + 5000 = 305000 of them; only the markup
// around them differs.
Texts MakeTexts()
{
    SeedRandom(12345);
    Texts texts;
    for (int i = 0; i < RowCount; ++i) {
        for (int column = 0; column < 3; ++column) {
            const std::string number = NumberText(RandomNumber());
            texts.rows += number + ' ';
            texts.numbers += number + ' ';
        }
        texts.rows += '\n';
        texts.numbers += '\n';
    }
    texts.rows += "</List>";
    for (int i = 0; i < ParCount; ++i) {
        // The division by 100 keeps the values within about 50 of zero. They may still lie outside
        // Min and Max, which the element marks as not in force with Limited="0".
        const std::string value = NumberText(RandomNumber() / 100);
        texts.pars += "    <Par Refined=\"1\" Limited=\"0\" Min=\"-1\" Max=\"1\" Name=\"x\">" + value + "</Par>\n";
        texts.numbers += value + '\n';
    }
    return texts;
}

// Takes the fastest run, since interruptions by other work can only lengthen a run. The start
// value of 1e30 is larger than any real time.
template <class Read>
double BestSeconds(Read read)
{
    double best = 1e30;
    for (int i = 0; i < Repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        read();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

} // namespace

int main()
{
    const Texts texts = MakeTexts();
    float sink = 0;

    // Reading uses up a stream, so each repeat builds new ones. The cost of copying the text into
    // them is part of the time here and in the peer.
    const double ours = BestSeconds([&] {
        std::istringstream rows(texts.rows);
        std::vector<NumberColumn> columns;
        XMLCrystTag closing;
        // The row limit is the largest long, so the closing tag at the end of the text is what
        // ends the list.
        ReadNumberRows(rows, {ColumnKind::Float, ColumnKind::Float, ColumnKind::Float}, columns, closing,
                       std::numeric_limits<long>::max());
        sink += columns[0].floats.back();

        float value = 0;
        // One parameter bound to `value` takes all the Par elements in turn, each overwriting the
        // last, so only the final one reaches the sum.
        RefinablePar par("x", &value, -1, 1, ParTypeRoot, 0, false, false, true, false, 1, 1);
        std::istringstream pars(texts.pars);
        for (int i = 0; i < ParCount; ++i) {
            const XMLCrystTag start(pars);
            par.ReadXML(pars, start);
        }
        sink += value;
    });

    // The loop ends when extraction fails at the end of the text.
    const double peer = BestSeconds([&] {
        std::istringstream numbers(texts.numbers);
        float value = 0;
        while (numbers >> value) sink += value;
    });

    // Printing the sum makes the parsed values count as used, so the compiler cannot drop the
    // reading.
    std::cout << "rows: " << texts.rows.size() << " bytes, Par elements: " << texts.pars.size()
              << " bytes (checksum " << sink << ")" << std::endl;
    std::cout << "ours: " << ours * 1e3 << " ms, istringstream >> float: " << peer * 1e3 << " ms"
              << std::endl;
    std::cout << "ours/peer: " << ours / peer << " (target <= 0.5)" << std::endl;
    return 0;
}
