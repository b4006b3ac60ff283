/*
 * Translates between symbol text, gemmi's symmetry objects and the two plain records the rest of
 * the program sees. Table look-up sorts a name by its form into number, Schoenflies or
 * Hermann-Mauguin search and copies the entry found into a setting record. Hall text is screened
 * before gemmi parses it, and the resulting group is checked and packed into fixed arrays with the
 * inversion split off. Identification goes the other way: it unpacks a record into a gemmi group
 * and compares it with the expanded table. Translations are halved on the way into a record and
 * doubled on the way out, because gemmi counts in 24ths and the record in twelfths.
 */
#include "model/SymmetryKit.h"

#include <gemmi/symmetry.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <vector>

namespace Tessera::SymmetryKit {
namespace {

// gemmi's table holds the 530 Tables settings first, then CCP4 and PDB extras.
constexpr int TableSettingCount = 530;
constexpr int Den = gemmi::Op::DEN;  // gemmi's translations are in 24ths

// Returns a reference into gemmi's own array, not a copy; FindByHermannMauguin subtracts entry
// addresses to recover an index.
const gemmi::SpaceGroup& TableEntry(int index)
{
    return gemmi::spacegroup_tables::main[index];
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// The cast matters: the character functions are undefined for negative values, which a plain char
// can hold for non-ASCII text.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Text of blanks alone becomes empty, which FindEntry rejects before anything looks at name[0].
std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) ++begin;
    while (end > begin && IsBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Upper case without blanks, for comparing symbol spellings.
std::string Squeezed(const std::string& text)
{
    std::string squeezed;
    for (char c : text)
        if (!IsBlank(c)) squeezed += Upper(c);
    return squeezed;
}

// ---- Schoenflies symbols --------------------------------------------------

// Names of gemmi::PointGroup in enum order: the Schoenflies point-group symbols.
constexpr std::array<const char*, 32> PointGroupNames = {
    "C1",  "Ci",  "C2",  "Cs",  "C2h", "D2",  "C2v", "D2h", "C4", "S4", "C4h",
    "D4",  "C4v", "D2d", "D4h", "C3",  "C3i", "D3",  "C3v", "D3d", "C6", "C3h",
    "C6h", "D6",  "C6v", "D3h", "D6h", "T",   "Th",  "O",   "Td",  "Oh"};

// Space-group number n -> point group ^ running index of n within it.
const std::array<std::string, 231>& SchoenfliesSymbols()
{
    // Built on first use and then shared. Slot 0 stays empty so that a space-group number is its
    // own index.
    static const std::array<std::string, 231> symbols = [] {
        std::array<std::string, 231> result;
        std::array<int, 32> seen{};
        for (int number = 1; number <= 230; ++number) {
            const int group = static_cast<int>(gemmi::point_group(number));
            // Relies on numbers rising: point group C2h first appears at number 10, so number 14
            // is its fifth member and becomes "C2h^5".
            result[number] = std::string(PointGroupNames[group]) + "^" + std::to_string(++seen[group]);
        }
        return result;
    }();
    return symbols;
}

// ---- name look-up ---------------------------------------------------------

int FirstEntryOfNumber(int number, char code)
{
    // Code 0 accepts any setting and so gives the first one in table order. A code the number does
    // not have, as in "14:2", gives -1.
    for (int i = 0; i < TableSettingCount; ++i)
        if (TableEntry(i).number == number && (code == 0 || TableEntry(i).ext == code)) return i;
    return -1;
}

// "14" gives the first setting of No. 14; "227:2" and "166:R" name the origin
// choice or the axes. Numbers never reach gemmi, which reads CCP4 numbers.
int FindByNumber(const std::string& name)
{
    size_t i = 0;
    int number = 0;
    for (; i < name.size() && IsDigit(name[i]); ++i) {
        number = number * 10 + (name[i] - '0');
        // Leaving as soon as the value passes 230 also keeps a long run of digits from overflowing
        // the int.
        if (number > 230) return -1;
    }
    if (number == 0) return -1;
    if (i == name.size()) return FirstEntryOfNumber(number, 0);
    // Exactly one character must follow the colon, so "227:" and "227:12" are refused.
    if (name[i] != ':' || i + 2 != name.size()) return -1;
    const char code = Upper(name[i + 1]);
    // strchr would also match a NUL character, but FindTableSetting has already turned such text
    // away.
    if (std::strchr("12HR", code) == nullptr) return -1;
    return FirstEntryOfNumber(number, code);
}

// Compares without regard to case, so "c2h^5" finds number 14 and returns its first setting. The
// sizes are compared first because std::equal reads as many characters from name as symbol has.
int FindBySchoenflies(const std::string& name)
{
    const auto& symbols = SchoenfliesSymbols();
    for (int number = 1; number <= 230; ++number) {
        const std::string& symbol = symbols[number];
        if (symbol.size() == name.size()
            && std::equal(symbol.begin(), symbol.end(), name.begin(),
                          [](char a, char b) { return Lower(a) == Lower(b); }))
            return FirstEntryOfNumber(number, 0);
    }
    return -1;
}

// gemmi's own name look-up, less what table 'A' does not know.
int FindByHermannMauguin(const std::string& name)
{
    // CCP4's hexagonal-R alias ("H 3"), which gemmi reads as R.
    if (Upper(name[0]) == 'H') return -1;
    // gemmi reads only the first character after ':'.
    const size_t colon = name.find(':');
    if (colon != std::string::npos && Trimmed(name.substr(colon + 1)).size() != 1) return -1;
    const gemmi::SpaceGroup* found = gemmi::find_spacegroup_by_name(name);
    if (found == nullptr) return -1;
    // The result points into the same array as TableEntry(0), so the difference is the table
    // index. Entries from TableSettingCount on are the extras and are refused below.
    const int index = static_cast<int>(found - &TableEntry(0));
    if (index >= TableSettingCount) return -1;
    // gemmi accepts short monoclinic B symbols ("B 2" for "B 1 1 2") as the PDB does.
    if (Upper(name[0]) == 'B' && found->number >= 3 && found->number <= 15
        && Squeezed(name) != Squeezed(found->hm))
        return -1;
    return index;
}

// Old cubic symbols without the bar: "Fm3m" -> "Fm-3m", "P m 3" -> "P m -3".
std::optional<std::string> WithCubicBar(const std::string& name)
{
    // Starts after the lattice letter. In "Fm3m" the m is at 1 and the 3 at 2, so the bar goes in
    // at 2. A symbol that already has its bar shows '-' there and gives nothing.
    size_t i = 1;
    while (i < name.size() && IsBlank(name[i])) ++i;
    if (i >= name.size() || std::strchr("mnda", Lower(name[i])) == nullptr) return std::nullopt;
    ++i;
    while (i < name.size() && IsBlank(name[i])) ++i;
    if (i >= name.size() || name[i] != '3') return std::nullopt;
    std::string barred = name;
    barred.insert(i, 1, '-');
    return barred;
}

// The form decides the search: a leading digit means a number, a '^' means Schoenflies, and the
// rest is Hermann-Mauguin. The bar is added only after the spelling as typed has failed, so it
// cannot override a symbol that is already valid.
int FindEntry(const std::string& name)
{
    if (name.empty()) return -1;
    if (IsDigit(name[0])) return FindByNumber(name);
    if (name.find('^') != std::string::npos) return FindBySchoenflies(name);
    int index = FindByHermannMauguin(name);
    if (index < 0)
        if (const auto barred = WithCubicBar(name)) index = FindByHermannMauguin(*barred);
    return index;
}

// The record gets its own copies of the texts. The Schoenflies symbol comes from the generated
// list, indexed by the entry's number.
void FillSetting(const gemmi::SpaceGroup& entry, SettingRecord& setting)
{
    setting.number = entry.number;
    setting.schoenflies = SchoenfliesSymbols()[entry.number];
    setting.extension = entry.qualifier;
    setting.hermannMauguin = entry.hm;
    setting.qualifier = static_cast<unsigned char>(entry.ext);
    setting.hall = entry.hall;
}

// ---- Hall symbols ---------------------------------------------------------

bool IsHallBlank(char c) { return c == ' ' || c == '\t' || c == '_'; }

// Stops at the terminating NUL, which is not a blank, so callers can test *p for the end of the
// text.
const char* SkipHallBlanks(const char* p)
{
    while (IsHallBlank(*p)) ++p;
    return p;
}

// Follows gemmi's reading of one matrix symbol ("2ybc", "-4", "3*") up to the
// choice of its axis. Rejects what gemmi would reject, and a screw subscript
// with no principal axis, which gemmi would write outside its translation.
bool IsReadableMatrixSymbol(const char* start, const char* end, int position, int& previousOrder)
{
    const char* p = (*start == '-') ? start + 1 : start;
    // Catches a lone "-" as well as the orders 0, 5 and 7 upwards, which no lattice rotation has.
    if (p == end || *p < '1' || *p == '5' || *p > '6') return false;
    const int order = *p++ - '0';
    bool screw = false;
    char principal = 0;
    char diagonal = 0;
    for (; p < end; ++p) {
        // The first digit was the order, so a digit here is a screw subscript, and one symbol may
        // have only one.
        if (*p >= '1' && *p <= '5') {
            if (screw) return false;
            screw = true;
        } else if (*p == '\'' || *p == '"' || *p == '*') {
            // The marks ' and " name diagonals of twofold axes, while * names the body diagonal of
            // a threefold one.
            if (order != (*p == '*' ? 3 : 2)) return false;
            diagonal = *p;
        } else if (*p == 'x' || *p == 'y' || *p == 'z') {
            principal = *p;
        } else if (std::strchr("abcnuvwd", *p) == nullptr) {
            return false;
        }
    }
    // With no axis written, the position supplies it: z for the first symbol, x for a twofold
    // second symbol after order 2 or 4. A twofold second symbol after 3 or 6, and a threefold
    // third one, lie on diagonals, so principal stays 0 and a subscript on them is refused at the
    // end.
    if (principal == 0 && diagonal == 0) {
        if (position == 1) {
            principal = 'z';
        } else if (position == 2 && order == 2) {
            if (previousOrder == 2 || previousOrder == 4) principal = 'x';
        } else if (!(position == 3 && order == 3) && order != 1) {
            return false;
        }
    }
    // Passed on to the next symbol, whose default axis depends on it.
    previousOrder = order;
    return !screw || principal != 0;
}

// The change of basis "(x,y,z+1/4)" must be a unimodular matrix with small
// entries: gemmi builds super-cells for other ones and computes in plain int.
bool IsAcceptedChangeOfBasis(const std::string& text)
{
    if (text.find(',') == std::string::npos) return true;  // "(0 0 1)": three shifts
    if (text.size() > 64 || text.find('*') != std::string::npos) return false;
    // At most two digits in a row, so that no number in the text can grow large while it is
    // parsed.
    size_t digitRun = 0;
    for (char c : text) {
        digitRun = IsDigit(c) ? digitRun + 1 : 0;
        if (digitRun > 2) return false;
    }
    gemmi::Op basis;
    try {
        basis = gemmi::parse_triplet(text);
    } catch (const std::exception&) {
        return false;
    }
    // Entries are in 24ths: rotation parts may reach 2 in size, and shifts one whole cell.
    for (const auto& row : basis.rot)
        for (int v : row)
            if (std::abs(v) > 2 * Den) return false;
    for (int t : basis.tran)
        if (std::abs(t) > Den) return false;
    const auto& r = basis.rot;
    const long long det = 1LL * r[0][0] * (1LL * r[1][1] * r[2][2] - 1LL * r[1][2] * r[2][1])
                          - 1LL * r[0][1] * (1LL * r[1][0] * r[2][2] - 1LL * r[1][2] * r[2][0])
                          + 1LL * r[0][2] * (1LL * r[1][0] * r[2][1] - 1LL * r[1][1] * r[2][0]);
    // Each entry carries a factor of 24, so a determinant of 1 shows up as 24 * 24 * 24 = 13824.
    // Both signs are accepted.
    return std::llabs(det) == 1LL * Den * Den * Den;
}

// Screens the text before gemmi sees it; mirrors gemmi's tokenising.
bool IsAcceptedHallText(const std::string& text)
{
    // The scan below and gemmi both work on a C string and would silently ignore whatever follows
    // an embedded NUL.
    if (text.find('\0') != std::string::npos) return false;
    const char* p = SkipHallBlanks(text.c_str());
    if (*p == '-') p = SkipHallBlanks(p + 1);
    // The end of the text is tested separately because strchr finds the NUL of its own list.
    if (*p == '\0' || std::strchr("PABCIRSTF", Upper(*p)) == nullptr) return false;
    p = SkipHallBlanks(p + 1);
    int position = 0;
    int previousOrder = 0;
    while (*p != '\0' && *p != '(') {
        const char* end = p;
        while (*end != '\0' && !IsHallBlank(*end)) ++end;
        // Counts identity symbols too, though they leave previousOrder as it was.
        ++position;
        const bool identity = p[0] == '1' && (p[1] == ' ' || p[1] == '\0');  // gemmi skips it
        if (!identity && !IsReadableMatrixSymbol(p, end, position, previousOrder)) return false;
        p = SkipHallBlanks(end);
    }
    if (*p == '(') {
        const char* close = std::strchr(p, ')');
        // Only blanks may follow the closing parenthesis.
        if (close == nullptr || *SkipHallBlanks(close + 1) != '\0') return false;
        if (!IsAcceptedChangeOfBasis(std::string(p + 1, close))) return false;
    }
    return true;
}

bool IsEven(int v) { return v % 2 == 0; }

// An odd number of 24ths has no exact value in twelfths: 6/24 becomes 3/12, but 3/24 (an eighth)
// cannot be stored.
bool HasTwelfths(const gemmi::Op::Tran& t)
{
    return IsEven(t[0]) && IsEven(t[1]) && IsEven(t[2]);
}

// One is stored as 24, so an entry of 12 means a half and fails. The determinant must be 1 or -1,
// which is 13824 in size.
bool HasIntegerRotation(const gemmi::Op& op)
{
    for (const auto& row : op.rot)
        for (int v : row)
            if (v % Den != 0) return false;
    return std::abs(op.det_rot()) == Den * Den * Den;
}

// Multiplies every ordered pair and looks the product up, so 192 operations take 36864 look-ups.
// The binary search depends on the list being sorted.
bool IsClosed(const gemmi::GroupOps& group)
{
    const std::vector<gemmi::Op> all = group.all_ops_sorted();
    for (const gemmi::Op& a : all)
        for (const gemmi::Op& b : all)
            if (!std::binary_search(all.begin(), all.end(), a * b)) return false;
    return true;
}

// C++ gives -3 % 12 = -3; adding 12 and reducing again yields 9, so the result is always in 0..11.
int Mod12(int v) { return ((v % 12) + 12) % 12; }

// The inversion translation reduced modulo the lattice: (0, 0, 0) when the
// centre lies on a lattice point, otherwise the smallest equivalent.
std::array<int, 3> CanonicalInversionTranslation(const gemmi::Op::Tran& tran24, const SymOpsRecord& record)
{
    // The record must already hold its lattice translations, at least one, or best would stay
    // empty. With body centring, a shift of 12/24 along each axis is 6, and 6 + 6 wraps to 0, so
    // the centre counts as being at the origin. Otherwise the lexicographically smallest shift
    // wins.
    std::optional<std::array<int, 3>> best;
    for (int i = 0; i < record.translationCount; ++i) {
        std::array<int, 3> shifted;
        for (int k = 0; k < 3; ++k) shifted[k] = Mod12(tran24[k] / 2 + record.translations[i][k]);
        if (shifted == std::array<int, 3>{0, 0, 0}) return shifted;
        if (!best || shifted < *best) best = shifted;
    }
    return *best;
}

// Checks everything first and fills the record afterwards, so the fixed arrays cannot overrun and
// the later divisions are exact.
std::optional<SymOpsRecord> RecordFromGroup(const gemmi::GroupOps& group, bool strict)
{
    if (group.cen_ops.size() > static_cast<size_t>(SymOpsRecord::MaxTranslations)) return std::nullopt;
    for (const auto& c : group.cen_ops)
        if (!HasTwelfths(c)) return std::nullopt;
    for (size_t i = 0; i < group.sym_ops.size(); ++i) {
        const gemmi::Op& op = group.sym_ops[i];
        if (!HasTwelfths(op.tran) || !HasIntegerRotation(op)) return std::nullopt;
        // The identity is expected first; a second operation with its rotation would be a lattice
        // translation hidden among the operations.
        if (strict && i > 0 && op.rot == gemmi::Op::identity().rot) return std::nullopt;
    }
    const gemmi::Op* inversion = group.find_by_rotation(gemmi::Op::identity().negated_rot());
    // In a centric group each improper operation is the inversion times a proper one, so the
    // proper half is enough: 48 operations become 24, which just fits MaxOperations. Without an
    // inversion, improper operations have no such mate and all are kept.
    std::vector<const gemmi::Op*> kept;
    for (const gemmi::Op& op : group.sym_ops)
        if (inversion == nullptr || op.det_rot() > 0) kept.push_back(&op);
    if (kept.size() > static_cast<size_t>(SymOpsRecord::MaxOperations)) return std::nullopt;
    if (strict && !IsClosed(group)) return std::nullopt;

    SymOpsRecord record{};
    record.translationCount = static_cast<int32_t>(group.cen_ops.size());
    for (int i = 0; i < record.translationCount; ++i)
        for (int k = 0; k < 3; ++k) record.translations[i][k] = group.cen_ops[i][k] / 2;
    record.operationCount = static_cast<int32_t>(kept.size());
    for (int i = 0; i < record.operationCount; ++i) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) record.operations[i].rotation[3 * r + c] = kept[i]->rot[r][c] / Den;
        for (int k = 0; k < 3; ++k) record.operations[i].translation[k] = kept[i]->tran[k] / 2;
    }
    record.inversionFlag = inversion == nullptr ? 1 : 2;
    if (inversion != nullptr) {
        // Needs the lattice translations copied above. In an acentric group the field keeps the
        // zeros of the initialiser.
        const auto t = CanonicalInversionTranslation(inversion->tran, record);
        std::copy(t.begin(), t.end(), record.inversionTranslation);
    }
    return record;
}

// ---- setting identification -----------------------------------------------

int Wrap24(int v) { return ((v % Den) + Den) % Den; }

// Reverses RecordFromGroup, restoring the improper half that it dropped. For an operation (R, t)
// the mate is (-R, s - t), where s is the inversion translation: with s = 0 and t = 6 that is -6,
// doubled to -12 and wrapped to 12.
gemmi::GroupOps GroupFromRecord(const SymOpsRecord& record)
{
    gemmi::GroupOps group;
    for (int i = 0; i < record.translationCount; ++i)
        group.cen_ops.push_back({Wrap24(2 * record.translations[i][0]), Wrap24(2 * record.translations[i][1]),
                                 Wrap24(2 * record.translations[i][2])});
    const int mates = record.inversionFlag == 2 ? 2 : 1;
    for (int sign : {1, -1}) {
        if (sign == -1 && mates == 1) break;
        for (int i = 0; i < record.operationCount; ++i) {
            const SymOpsRecord::Operation& source = record.operations[i];
            gemmi::Op op;
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) op.rot[r][c] = sign * source.rotation[3 * r + c] * Den;
            for (int k = 0; k < 3; ++k) {
                const int t = sign == 1 ? source.translation[k]
                                        : record.inversionTranslation[k] - source.translation[k];
                op.tran[k] = Wrap24(2 * t);
            }
            group.sym_ops.push_back(op);
        }
    }
    return group;
}

// The centring letter is kept beside the operations so that IdentifySetting can pass over most
// entries without comparing whole groups.
struct TabulatedGroup {
    char centring;
    gemmi::GroupOps operations;
};

const std::vector<TabulatedGroup>& TabulatedGroups()
{
    // Expands the Hall symbols of all tabulated settings on the first call only; later calls reuse
    // the list.
    static const std::vector<TabulatedGroup> groups = [] {
        std::vector<TabulatedGroup> result;
        result.reserve(TableSettingCount);
        for (int i = 0; i < TableSettingCount; ++i) {
            gemmi::GroupOps ops = gemmi::symops_from_hall(TableEntry(i).hall);
            // Braced initialisers run from left to right, so the centring is read before ops is
            // moved from. Keep centring as the first member.
            result.push_back({ops.find_centering(), std::move(ops)});
        }
        return result;
    }();
    return groups;
}

// Keeps the loops of GroupFromRecord inside the record's fixed arrays.
bool IsWellFormed(const SymOpsRecord& record)
{
    return record.translationCount >= 1 && record.translationCount <= SymOpsRecord::MaxTranslations
           && record.operationCount >= 1 && record.operationCount <= SymOpsRecord::MaxOperations;
}

}  // namespace

// Value initialisation zeroes every field, which also supplies the zero translation; indices 0, 4
// and 8 are the diagonal of the identity.
void ResetToP1(SymOpsRecord& record)
{
    record = SymOpsRecord{};
    record.translationCount = 1;
    record.inversionFlag = 1;
    record.operationCount = 1;
    record.operations[0].rotation[0] = record.operations[0].rotation[4] = record.operations[0].rotation[8] = 1;
}

int FindTableSetting(char table, const std::string& text, SettingRecord& setting)
{
    // Cleared before any test, so a failed look-up leaves number 0. For the same reason `text`
    // must not refer to a string inside `setting`.
    setting = SettingRecord{};
    if (table != 'A' || text.find('\0') != std::string::npos) return 0;
    const int index = FindEntry(Trimmed(text));
    if (index < 0) return 0;
    FillSetting(TableEntry(index), setting);
    return 1;
}

int ExpandHall(const std::string& text, SymOpsRecord& record, bool strict)
{
    if (!IsAcceptedHallText(text)) return 0;
    // The result is built apart and copied only on success, so neither a refusal nor an exception
    // from gemmi touches `record`.
    std::optional<SymOpsRecord> expanded;
    try {
        expanded = RecordFromGroup(gemmi::symops_from_hall(text.c_str()), strict);
    } catch (const std::exception&) {
        return 0;
    }
    if (!expanded) return 0;
    record = *expanded;
    return 1;
}

void IdentifySetting(const SymOpsRecord& record, SettingRecord& setting)
{
    setting = SettingRecord{};
    if (!IsWellFormed(record)) return;
    const gemmi::GroupOps group = GroupFromRecord(record);
    const char centring = group.find_centering();
    const auto& tabulated = TabulatedGroups();
    // The first match in table order wins. If none matches, the record stays as reset above, with
    // number 0.
    for (int i = 0; i < TableSettingCount; ++i) {
        if (tabulated[i].centring == centring && group.is_same_as(tabulated[i].operations)) {
            FillSetting(TableEntry(i), setting);
            return;
        }
    }
}

}  // namespace Tessera::SymmetryKit
