/*
 * Turns a plain description of a crystal into a live one. A StructureDefinition lists the cell,
 * the space group and the sites of the asymmetric unit; the AtomicStructure constructor builds the
 * crystal from it and adds a power and an atom for each site. Tests then work on the crystal or
 * reach single atoms through the pointers kept beside it.
 */
#pragma once
// Crystals of real atoms for the diffraction tests: each atom gets its own
// atomic scattering power, and the crystal owns both. The structures match
// the cctbx references in tests/data/model/structure_factors_<name>.txt.
#include "model/Atom.h"
#include "model/Crystal.h"
#include "model/ScatteringPowerAtom.h"

#include <memory>
#include <string>
#include <vector>

// One atom in fractional coordinates. The name labels both the atom and its power, while symbol
// selects the scattering data and may be an ion such as Fe3+.
struct AtomSite {
    std::string name;
    std::string symbol;
    float x, y, z;
    float biso;
};

struct StructureDefinition {
    // Also the name part of the reference file, so it must match the file's spelling.
    std::string name;
    std::string spaceGroup;
    float cell[6];  // Angstrom and degrees
    std::vector<AtomSite> atoms;
};

// Only one Na and one Cl are listed; the symmetry of F m -3 m makes 4 of each in the cell.
inline const StructureDefinition NaCl{"NaCl", "F m -3 m", {5.6402f, 5.6402f, 5.6402f, 90, 90, 90},
                                {{"Na", "Na", 0, 0, 0, 1.6f}, {"Cl", "Cl", 0.5f, 0.5f, 0.5f, 1.2f}}};
inline const StructureDefinition Rutile{"rutile", "P 42/m n m", {4.5937f, 4.5937f, 2.9587f, 90, 90, 90},
                                  {{"Ti", "Ti", 0, 0, 0, 0.4f}, {"O", "O", 0.30478f, 0.30478f, 0, 0.6f}}};
inline const StructureDefinition PbSO4{"PbSO4", "P n m a", {8.482f, 5.398f, 6.959f, 90, 90, 90},
                                 {{"Pb", "Pb", 0.1876f, 0.25f, 0.1670f, 1.4f},
                                  {"S", "S", 0.0654f, 0.25f, 0.6845f, 0.8f},
                                  {"O1", "O", 0.9082f, 0.25f, 0.5950f, 1.8f},
                                  {"O2", "O", 0.1935f, 0.25f, 0.5432f, 1.5f},
                                  {"O3", "O", 0.0811f, 0.0272f, 0.8086f, 1.4f}}};
// Every atom in a general position; an ion label and a neutron absorber (Gd).
inline const StructureDefinition Monoclinic{"monoclinic", "P 1 21/c 1", {7.1f, 9.3f, 8.2f, 90, 105.3f, 90},
                                      {{"Gd1", "Gd", 0.123f, 0.234f, 0.345f, 0.7f},
                                       {"Fe1", "Fe3+", 0.412f, 0.087f, 0.198f, 0.9f},
                                       {"O1", "O2-", 0.301f, 0.412f, 0.089f, 1.1f},
                                       {"O2", "O", 0.187f, 0.061f, 0.402f, 1.3f},
                                       {"S1", "S", 0.655f, 0.318f, 0.271f, 1.0f}}};

class AtomicStructure {
public:
    explicit AtomicStructure(const StructureDefinition& definition)
    {
        // pi / 180: the definitions give angles in degrees, but the crystal takes radians.
        constexpr float degree = 0.017453292f;
        const float* cell = definition.cell;
        crystal = std::make_unique<Tessera::Crystal>(cell[0], cell[1], cell[2], cell[3] * degree,
                                                     cell[4] * degree, cell[5] * degree,
                                                     definition.spaceGroup, definition.name);
        for (const AtomSite& site : definition.atoms) {
            auto* power = new Tessera::ScatteringPowerAtom(site.name, site.symbol, site.biso);
            // The power is created and handed over first, because the atom is constructed with a
            // pointer to it.
            crystal->AddScatteringPower(power);
            auto* atom = new Tessera::Atom(site.x, site.y, site.z, site.name, power);
            crystal->AddScatterer(atom);
            atoms.push_back(atom);
        }
    }

    std::unique_ptr<Tessera::Crystal> crystal;
    // In the order of the definition's sites, so atoms[4] of PbSO4 is O3. The pointers are valid
    // only while crystal lives and must not be deleted.
    std::vector<Tessera::Atom*> atoms;  // owned by the crystal
};
