#pragma once
// Space-group symmetry kit: parses space-group symbols and Hall symbols and
// expands them into operation lists, restricted to the 530 settings of
// International Tables Volume A. It is the only part of the program that uses
// the gemmi library; everything else sees the two records below.
#include <cstdint>
#include <string>

namespace Tessera {

// The expanded symmetry of a group. All translations are in twelfths of a cell
// edge. Inversion and lattice translations are kept out of the operation list.
struct SymOpsRecord {
    static constexpr int MaxTranslations = 108;
    static constexpr int MaxOperations = 24;

    struct Operation {
        int32_t rotation[9];     // row by row
        int32_t translation[3];  // 0..11
    };

    int32_t translationCount;  // lattice translations, the zero one (first) included
    int32_t inversionFlag;     // 1 = acentric, 2 = centre of inversion present
    int32_t operationCount;
    int32_t translations[MaxTranslations][3];
    // The centrosymmetric mate of p is inversionTranslation - p.
    int32_t inversionTranslation[3];
    Operation operations[MaxOperations];  // the identity first
};

// A tabulated setting; a reset record has number 0 and empty texts.
struct SettingRecord {
    int32_t number = 0;
    std::string schoenflies;     // e.g. "C2h^5"
    std::string extension;       // e.g. "b1", "-cba"
    std::string hermannMauguin;  // e.g. "P 1 21/c 1"
    int32_t qualifier = 0;       // origin or axes code: '1', '2', 'H', 'R', or 0
    std::string hall;            // e.g. "-P 2ybc"
};

namespace SymmetryKit {

// P1: one zero translation, no inversion, the identity alone.
void ResetToP1(SymOpsRecord& record);

// Looks `text` up in table `table` (only 'A', the Tables settings, exists).
// Accepts numbers ("14", "227:2"), Schoenflies symbols ("C2h^5") and
// Hermann-Mauguin symbols in full, short, spaceless and bar-less cubic forms.
// Resets `setting` first and fills it when found; returns > 0 when found.
int FindTableSetting(char table, const std::string& text, SettingRecord& setting);

// Parses a Hall symbol and expands it into `record`. Returns < 1 when the text
// is rejected, leaving `record` untouched. With `strict`, the operations must
// also form a group: no pure translation among them and closure under products.
int ExpandHall(const std::string& text, SymOpsRecord& record, bool strict);

// Fills `setting` with the tabulated setting whose operations equal those of
// `record`, or resets it when there is none.
void IdentifySetting(const SymOpsRecord& record, SettingRecord& setting);

}  // namespace SymmetryKit
}  // namespace Tessera
