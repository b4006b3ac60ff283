#pragma once
// Helpers of the crystal element tests: writing an object's element, reading
// one element from text, and a crystal with a little of everything the
// element holds.
#include "io/XMLCrystTag.h"
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"
#include "model/ZPolyhedron.h"
#include "model/ZScatterer.h"
#include "refinable/RefinableObj.h"

#include <memory>
#include <numbers>
#include <sstream>
#include <string>

inline std::string WrittenElement(const Tessera::RefinableObj& obj, int indent = 1)
{
    std::ostringstream out;
    obj.WriteXML(out, indent);
    return out.str();
}

// A save file holding the elements.
inline std::string InRoot(const std::string& elements) { return "<Tessera>\n" + elements + "</Tessera>\n"; }

// Reads the element that starts the text into obj; returns the stream state.
inline bool ReadElement(Tessera::RefinableObj& obj, const std::string& text)
{
    std::istringstream in(text);
    const Tessera::XMLCrystTag start(in);
    obj.ReadXML(in, start);
    return bool(in);
}

inline Tessera::RefinablePar& ParOf(Tessera::RefinableObj& obj, const float* value)
{
    return obj.GetPar(obj.FindPar(value));
}

constexpr float Degree = std::numbers::pi_v<float> / 180;

// "Mixed", P -1: five powers (two of oxygen, one with its own colour), three
// atoms and a dummy, a Z-matrix molecule with a dummy row, an octahedron, and
// anti-bump distances that are written, one that is
// too short to be, and one whose merge flag is not the default.
struct MixedCrystal {
    MixedCrystal()
        : crystal(std::make_unique<Tessera::Crystal>(7.1f, 8.3f, 9.2f, 81 * Degree, 95 * Degree, 103 * Degree,
                                                     "P -1", "Mixed"))
    {
        using Tessera::Atom;
        fe1 = AddPower("Fe1", "Fe", 0.5f);
        o1 = AddPower("O1", "O", 1.1f);
        o2 = AddPower("O2", "O", 1.3f);
        c1 = AddPower("C1", "C", 2.0f);
        n1 = AddPower("N1", "N", 1.8f);
        n1->SetRGBColour(0.2f, 0.4f, 0.6f);

        crystal->AddScatterer(new Atom(0.1f, 0.2f, 0.3f, "FeA", fe1));
        auto* oa = new Atom(0.25f, 0.1f, 0.45f, "OA", o1);
        Tessera::RefinablePar& x = oa->GetPar(0);
        x.SetFixed(false);
        x.SetDisplayMin(0.2f);
        x.SetDisplayMax(0.3f);
        x.SetHasLimits(true);
        crystal->AddScatterer(oa);
        auto* ob = new Atom(0.6f, 0.7f, 0.15f, "OB", o2);
        ob->SetOccupancy(0.75f);
        crystal->AddScatterer(ob);
        auto* dummy = new Atom();
        dummy->Init(0.5f, 0.5f, 0.5f, "D", nullptr);
        crystal->AddScatterer(dummy);

        auto* mol =
            new Tessera::ZScatterer("Mol", *crystal, 0.3f, 0.6f, 0.8f, 10 * Degree, 20 * Degree, 30 * Degree);
        // Row 0 uses no length; 0 would be read back clamped to the 1 A limit.
        mol->AddAtom("C1", c1, 0, 1, 0, 0, 0, 0, 1);
        mol->AddAtom("N1", n1, 0, 1.47f, 0, 0, 0, 0, 1);
        mol->AddAtom("C2", c1, 1, 1.47f, 0, 109.5f * Degree, 0, 0, 1);
        mol->AddAtom("X", nullptr, 2, 1.0f, 1, 109.5f * Degree, 0, 60 * Degree, 1);
        mol->AddAtom("C3", c1, 2, 1.5f, 1, 110 * Degree, 3, 180 * Degree, 1);
        mol->SetPivotAtom(1);
        ParOf(*mol, mol->GetZAtomRegistry().Get(2)->GetBondLengthAddress()).SetFixed(false);
        crystal->AddScatterer(mol);
        crystal->AddScatterer(
            new Tessera::ZPolyhedron(1, *crystal, 0.7f, 0.2f, 0.6f, "Oct", *fe1, *o1, 2.0f, 1, 0, 0, 0));

        crystal->SetAntiBumpDistance(*fe1, *o1, 1.9f);
        crystal->SetAntiBumpDistance(*o1, *o2, 2.4f);
        crystal->SetAntiBumpDistance(*c1, *n1, 0.32f);
        crystal->SetAntiBumpDistance(*c1, *c1, 0.3f);
        crystal->SetAntiBumpDistance(*fe1, *c1, 2.2f, true);
        crystal->GetOptionList().Get("Display Enantiomer")->SetChoice(1);
    }

    Tessera::ScatteringPowerAtom* AddPower(const std::string& name, const std::string& symbol, float biso)
    {
        auto* power = new Tessera::ScatteringPowerAtom(name, symbol, biso);
        crystal->AddScatteringPower(power);
        return power;
    }

    std::unique_ptr<Tessera::Crystal> crystal;
    Tessera::ScatteringPowerAtom *fe1, *o1, *o2, *c1, *n1;
};
