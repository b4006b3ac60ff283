/*
 * Loads the reference tables for the space-group tests from two text files and expands a symmetry
 * record into a form that can be compared with them. Each table is read on first request and then
 * kept for the life of the process. FullOperationSet brings a record into the same sorted rows as
 * the settings table, so equality of two vectors means equality of two operation sets.
 */
#include "SpaceGroupFixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Tessera::Testing {
namespace {

std::ifstream OpenFixture(const std::string& name)
{
    const std::string path = std::string(ORRERY_TEST_DATA_DIR) + "/model/" + name;
    std::ifstream in(path);
    // Throwing with the full path makes a missing data file show up as such, and not as an empty
    // table.
    if (!in) throw std::runtime_error("cannot open " + path);
    return in;
}

std::vector<ReferenceSetting> ReadSettings()
{
    std::ifstream in = OpenFixture("spacegroup_settings.txt");
    std::vector<ReferenceSetting> settings;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Skips the line's type letter and the separator after it; the numbers start at the third
        // character.
        std::istringstream fields(line.substr(2));
        if (line[0] == 'S') {
            ReferenceSetting s;
            int originCentric = 0;
            fields >> s.index >> s.number >> s.translationCount >> s.inversionFlag >> s.operationCount
                >> originCentric >> s.uniqueAxis >> s.schoenflies;
            s.originCentric = originCentric != 0;
            // Hall symbols contain blanks, which >> would split at, so the symbol is taken whole
            // from behind the tab.
            s.hall = line.substr(line.find('\t') + 1);
            settings.push_back(s);
        } else {
            OperationRow row;
            for (int& v : row) fields >> v;
            // An operation belongs to the latest 'S' line, so that line has to come before its
            // operations in the file.
            settings.back().operations.push_back(row);
        }
    }
    return settings;
}

std::vector<ReferenceName> ReadNames()
{
    std::ifstream in = OpenFixture("spacegroup_names.txt");
    std::vector<ReferenceName> names;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        // The form is everything after the first tab, blanks included, because spacing is part of
        // what is typed.
        names.push_back({std::stoi(line.substr(0, tab)), line.substr(tab + 1)});
    }
    return names;
}

// In C++ the remainder of a negative number is negative or zero, hence the second step: -1 becomes
// 11 and -12 becomes 0.
int Mod12(int v) { return ((v % 12) + 12) % 12; }

}  // namespace

const std::vector<ReferenceSetting>& ReferenceSettings()
{
    // A local static is initialised once, even with several threads. If reading throws, it stays
    // uninitialised and the next call tries again.
    static const std::vector<ReferenceSetting> settings = ReadSettings();
    return settings;
}

const std::vector<ReferenceName>& ReferenceNames()
{
    static const std::vector<ReferenceName> names = ReadNames();
    return names;
}

std::vector<OperationRow> FullOperationSet(const SymOpsRecord& record)
{
    std::vector<OperationRow> rows;
    for (int l = 0; l < record.translationCount; ++l)
        for (int sign : {1, -1}) {
            // The inverted half is generated for flag 2 alone; otherwise the record describes no
            // inversion and the loop adds nothing for this sign.
            if (sign == -1 && record.inversionFlag != 2) continue;
            for (int k = 0; k < record.operationCount; ++k) {
                const SymOpsRecord::Operation& op = record.operations[k];
                OperationRow row;
                for (int i = 0; i < 9; ++i) row[i] = sign * op.rotation[i];
                for (int i = 0; i < 3; ++i) {
                    // Inversion maps x to v - x, so applied to Rx + t it gives -Rx + (v - t). With
                    // t = 3 and v = 2 that is -1, which Mod12 turns into 11 twelfths.
                    const int t = sign == 1 ? op.translation[i] : record.inversionTranslation[i] - op.translation[i];
                    row[9 + i] = Mod12(t + record.translations[l][i]);
                }
                rows.push_back(row);
            }
        }
    // Sorting removes the influence of generation order; repeated rows are kept, so a doubled
    // operation would still be noticed.
    std::sort(rows.begin(), rows.end());
    return rows;
}

}  // namespace Tessera::Testing
