// Fenske-Hall Z-matrix files: an atom count, then per atom its element (a
// scattering power of the crystal) and its bond length, bond angle and
// dihedral angle to earlier atoms numbered from 1, angles in degrees.
//
// The import reads and checks the whole file before it changes anything, so
// a bad file leaves the molecule and the crystal as they were.
#include "model/ZScatterer.h"

#include "io/XmlText.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "refinable/RefParType.h"
#include "refinable/TesseraException.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace Tessera {
namespace {

const std::string ImportContext = "ZScatterer::ImportFenskeHallZMatrix()";
// Longer tokens are refused, so a file without white space cannot fill memory.
constexpr std::size_t LongestToken = 256;
// Longer tokens are shown cut in error messages.
constexpr std::size_t LongestShownToken = 40;
constexpr double RadiansPerDegree = 0.017453292519943295;
constexpr double DegreesPerRadian = 57.29577951308232;
// The symbol of a dummy row, in any case, when no power of the crystal has that name.
const std::string DummySymbol = "X";

// One atom of the file as read; the references are the file's 1-based
// numbers, 0 where the line holds none.
struct FileAtom {
    std::string symbol;
    bool dummy = false;
    long bondAtom = 0;
    float length = 0;
    long angleAtom = 0;
    float angle = 0;
    long dihedAtom = 0;
    float dihedral = 0;
};

// The token as an error message shows it: quoted, with control and non-ASCII
// bytes as \xNN, cut after LongestShownToken bytes.
std::string Shown(const std::string& token)
{
    std::string shown = "\"";
    for (std::size_t i = 0; i < token.size() && i < LongestShownToken; ++i) {
        const auto byte = static_cast<unsigned char>(token[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            shown += token[i];
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        }
    }
    if (token.size() > LongestShownToken) shown += "...";
    return shown + "\"";
}

[[noreturn]] void RefuseImport(const std::string& what) { throw TesseraException(ImportContext + ": " + what); }

// One field of the file, for the error messages: atom k's field, or the atom
// count when k is 0.
struct Field {
    long atom;
    const char* name;

    // "atom 4: the dihedral atom" + what.
    [[noreturn]] void Refuse(const std::string& what) const
    {
        RefuseImport((atom > 0 ? "atom " + std::to_string(atom) + ": " : std::string()) + what);
    }
    [[noreturn]] void RefuseToken(const std::string& requirement, const std::string& token) const
    {
        Refuse(std::string("the ") + name + " must be " + requirement + ", found " + Shown(token));
    }
};

// Reads white-space-delimited tokens, refusing any longer than LongestToken.
class TokenReader {
public:
    explicit TokenReader(std::istream& in) : in_(in) {}

    std::string Next(const Field& field)
    {
        std::string token;
        std::streambuf* buffer = in_ ? in_.rdbuf() : nullptr;
        int c = buffer != nullptr ? buffer->sgetc() : EOF;
        while (c != EOF && std::isspace(static_cast<unsigned char>(c))) c = buffer->snextc();
        while (c != EOF && !std::isspace(static_cast<unsigned char>(c))) {
            if (token.size() == LongestToken)
                field.Refuse(std::string("the ") + field.name + " is longer than " + std::to_string(LongestToken)
                             + " characters, found " + Shown(token));
            token += static_cast<char>(c);
            c = buffer->snextc();
        }
        if (token.empty()) field.Refuse(std::string("the file ends before the ") + field.name);
        return token;
    }

    // Any integer.
    long Integer(const Field& field)
    {
        const std::string token = Next(field);
        long value = 0;
        if (!ParseNumber(token, value)) field.RefuseToken("an integer", token);
        return value;
    }

    long IntegerFrom(const Field& field, long first, long last)
    {
        const std::string token = Next(field);
        long value = 0;
        if (!ParseNumber(token, value) || value < first || value > last) {
            const std::string range = last == std::numeric_limits<long>::max()
                                          ? "of at least " + std::to_string(first)
                                          : "from " + std::to_string(first) + " to " + std::to_string(last);
            field.RefuseToken("an integer " + range, token);
        }
        return value;
    }

    float Finite(const Field& field, bool positive)
    {
        const std::string token = Next(field);
        float value = 0;
        if (!ParseNumber(token, value) || !std::isfinite(value) || (positive && !(value > 0)))
            field.RefuseToken(positive ? "a finite number above 0" : "a finite number", token);
        return value;
    }

private:
    std::istream& in_;
};

bool IsDummySymbol(const std::string& symbol)
{
    return symbol.size() == 1 && std::toupper(static_cast<unsigned char>(symbol[0])) == DummySymbol[0];
}

// The crystal's atomic power of that name, scanning from the last member as
// the registry's Find does, without its messages; -1 when there is none.
long FindAtomPowerQuietly(const ObjRegistry<ScatteringPower>& powers, const std::string& name)
{
    for (long i = powers.GetCount() - 1; i >= 0; --i) {
        const ScatteringPower& power = *powers.Get(i);
        if (power.GetName() == name && power.GetObjectType() == "ScatteringPowerAtom") return i;
    }
    return -1;
}

// Reads and checks every atom of the file.
std::vector<FileAtom> ReadFile(std::istream& in, const ObjRegistry<ScatteringPower>& powers)
{
    const int first = in.peek();
    if (first == EOF || !std::isdigit(static_cast<unsigned char>(first))) {
        std::cout << ImportContext << ":getting rid of first line..." << std::endl;
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    TokenReader reader(in);
    const long count = reader.IntegerFrom({0, "atom count"}, 1, std::numeric_limits<long>::max());
    std::vector<FileAtom> atoms;
    for (long k = 1; k <= count; ++k) {
        FileAtom atom;
        atom.symbol = reader.Next({k, "symbol"});
        // Atom 1's number is read and not used: the writer writes 1.
        if (k == 1) atom.bondAtom = reader.Integer({k, "number after the symbol"});
        if (k >= 2) {
            atom.bondAtom = reader.IntegerFrom({k, "bond atom"}, 1, k - 1);
            atom.length = reader.Finite({k, "bond length"}, true);
        }
        if (k >= 3) {
            const Field angleAtom{k, "angle atom"};
            atom.angleAtom = reader.IntegerFrom(angleAtom, 1, k - 1);
            if (atom.angleAtom == atom.bondAtom)
                angleAtom.RefuseToken("another atom than the bond atom", std::to_string(atom.angleAtom));
            atom.angle = reader.Finite({k, "bond angle"}, false);
        }
        if (k >= 4) {
            atom.dihedAtom = reader.IntegerFrom({k, "dihedral atom"}, 1, k - 1);
            atom.dihedral = reader.Finite({k, "dihedral angle"}, false);
        }
        const bool found = FindAtomPowerQuietly(powers, atom.symbol) >= 0;
        atom.dummy = !found && IsDummySymbol(atom.symbol);
        if (!found && !atom.dummy && !ScatteringPowerAtom::IsKnownSymbol(atom.symbol))
            Field{k, "symbol"}.RefuseToken("an atomic scattering power of the crystal, an element or X", atom.symbol);
        atoms.push_back(atom);
    }
    return atoms;
}

// A row's file reference: the row index plus 1, written as text.
std::string Reference(int row) { return NumberText(row + 1); }

std::string Degrees(float radians) { return NumberText(static_cast<double>(radians) * DegreesPerRadian); }

} // namespace

void ZScatterer::ImportFenskeHallZMatrix(std::istream& in)
{
    const long existing = zatomRegistry_.GetCount();
    if (existing > 0)
        RefuseImport("the molecule " + GetName() + " already has " + std::to_string(existing)
                     + " rows; import into an empty molecule");
    Crystal& crystal = GetOwnerCrystal();
    const std::vector<FileAtom> atoms = ReadFile(in, crystal.GetScatteringPowerRegistry());

    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const FileAtom& atom = atoms[i];
        std::cout << atom.symbol << " " << atom.bondAtom << " " << atom.length << " " << atom.angleAtom << " "
                  << atom.angle << " " << atom.dihedAtom << " " << atom.dihedral << std::endl;
        ScatteringPower* power = nullptr;
        if (!atom.dummy) {
            ObjRegistry<ScatteringPower>& powers = crystal.GetScatteringPowerRegistry();
            const long found = powers.Find(atom.symbol, "ScatteringPowerAtom", true);
            if (found >= 0) {
                power = powers.Get(found);
            } else {
                std::cout << "Scattering power" << atom.symbol << "not found, creating it..." << std::endl;
                power = new ScatteringPowerAtom(atom.symbol, atom.symbol, 1.0f);
                crystal.AddScatteringPower(power);
            }
        }
        // Row 0 stands in for every reference the line does not hold.
        const auto row = [](long reference) { return reference > 0 ? reference - 1 : 0; };
        AddAtom(atom.symbol + std::to_string(i + 1), power, row(atom.bondAtom), atom.length, row(atom.angleAtom),
                static_cast<float>(atom.angle * RadiansPerDegree), row(atom.dihedAtom),
                static_cast<float>(atom.dihedral * RadiansPerDegree), 1);
    }
    SetRelativeLimitsByType(ParTypeBondLength, -0.03f, 0.03f);
    SetRelativeLimitsByType(ParTypeBondAngle, -0.01f, 0.01f);
    SetRelativeLimitsByType(ParTypeDihedralAngle, -0.01f, 0.01f);
}

void ZScatterer::ExportFenskeHallZMatrix(std::ostream& out) const
{
    const int n = static_cast<int>(zatomRegistry_.GetCount());
    if (n == 0) return;
    // Every name is checked before anything is written: the reader takes
    // each name as one token.
    std::vector<std::string> names(n);
    for (int i = 0; i < n; ++i) {
        const ZAtom& row = *zatomRegistry_.Get(i);
        const ScatteringPower* power = row.GetScatteringPower();
        names[i] = power != nullptr ? power->GetName() : DummySymbol;
        bool oneWord = !names[i].empty();
        for (char c : names[i]) oneWord = oneWord && !std::isspace(static_cast<unsigned char>(c));
        if (!oneWord)
            throw TesseraException(RowContext("ZScatterer::ExportFenskeHallZMatrix()", i, row.GetName())
                                   + ": the scattering power name " + Shown(names[i])
                                   + " is not one word; rename the power first");
    }
    std::ostringstream text;
    text << NumberText(n) << '\n';
    for (int i = 0; i < n; ++i) {
        text << names[i];
        if (i == 0) text << " 1";
        if (i >= 1) text << ' ' << Reference(GetAtomBondAtom(i)) << ' ' << NumberText(GetAtomBondLength(i));
        if (i >= 2) text << ' ' << Reference(GetAtomAngleAtom(i)) << ' ' << Degrees(GetAtomAngle(i));
        if (i >= 3) text << ' ' << Reference(GetAtomDihedAtom(i)) << ' ' << Degrees(GetAtomDihedAng(i));
        text << '\n';
    }
    out << text.str();
}

} // namespace Tessera
