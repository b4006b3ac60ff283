#pragma once
// Reference structure factors from gemmi, for the cross-checks: a scattering
// factor of 1 for every element and no temperature factor, so that gemmi's
// structure factor is our geometrical structure factor.
#include <gemmi/sfcalc.hpp>
#include <gemmi/small.hpp>
#include <gemmi/symmetry.hpp>
#include <gemmi/unitcell.hpp>

#include <complex>
#include <vector>

struct ConstantScatteringTable {
    struct Coefficients {
        double calculate_sf(double) const { return 1.0; }
    };
    static bool has(gemmi::El) { return true; }
    static const Coefficients& get(gemmi::El)
    {
        static const Coefficients one;
        return one;
    }
};

// A cell whose images are every operation of the group but the identity.
inline gemmi::UnitCell CellWithImages(const double (&parameters)[6], const gemmi::GroupOps& ops)
{
    gemmi::UnitCell cell(parameters[0], parameters[1], parameters[2], parameters[3], parameters[4], parameters[5]);
    for (const gemmi::Op& op : ops) {
        if (op == gemmi::Op::identity()) continue;
        cell.images.push_back(gemmi::Transform{gemmi::rot_as_mat33(op), gemmi::tran_as_vec3(op)});
    }
    return cell;
}

struct ReferenceSite {
    double x, y, z, occupancy;
};

inline std::vector<std::complex<double>> GemmiStructureFactors(const gemmi::UnitCell& cell,
                                                               const std::vector<ReferenceSite>& sites,
                                                               const std::vector<gemmi::Miller>& reflections)
{
    gemmi::SmallStructure small;
    small.cell = cell;
    for (const ReferenceSite& s : sites) {
        gemmi::SmallStructure::Site site;
        site.fract = gemmi::Fractional(s.x, s.y, s.z);
        site.occ = s.occupancy;
        small.sites.push_back(site);
    }
    gemmi::StructureFactorCalculator<ConstantScatteringTable> calculator(cell);
    std::vector<std::complex<double>> factors;
    factors.reserve(reflections.size());
    for (const gemmi::Miller& hkl : reflections)
        factors.push_back(calculator.calculate_sf_from_small_structure(small, hkl));
    return factors;
}
