#pragma once
// Reference tables of the 530 tabulated space-group settings and of symbol
// forms, written by tools/gen_spacegroup_fixtures.py from cctbx.
#include "model/SymmetryKit.h"

#include <array>
#include <string>
#include <vector>

namespace Tessera::Testing {

// One operation: 9 rotation integers, then 3 translations in twelfths (0..11).
using OperationRow = std::array<int, 12>;

struct ReferenceSetting {
    int index = 0;
    int number = 0;
    int translationCount = 0;
    int inversionFlag = 0;
    int operationCount = 0;
    bool originCentric = false;
    int uniqueAxis = 0;
    std::string schoenflies;
    std::string hall;
    std::vector<OperationRow> operations;  // the full set, sorted
};

struct ReferenceName {
    int settingIndex;  // -1 when refused
    std::string form;
};

const std::vector<ReferenceSetting>& ReferenceSettings();
const std::vector<ReferenceName>& ReferenceNames();

// Every operation of the record, lattice translations and inversion applied,
// reduced to 0..11 and sorted: comparable with ReferenceSetting::operations.
std::vector<OperationRow> FullOperationSet(const SymOpsRecord& record);

}  // namespace Tessera::Testing
