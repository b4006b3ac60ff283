// The crystal's text listings: the description of the cell and of every
// scattering component, and the table of shortest distances between them.
#include "model/Crystal.h"

#include "model/Scatterer.h"
#include "model/ScatteringPower.h"
#include "vector/Formatters.h"

#include <cmath>
#include <ostream>

namespace Tessera {
namespace {

constexpr double DegreesPerRadian = 57.29577951308232;
// Distances are looked for this far (Angstrom) around the asymmetric unit.
constexpr float ListingMargin = 4.0f;
// Start value of the squared distances: no image found yet.
constexpr float NoImage = 10000.0f;

} // namespace

// Scatterers are walked in registry order while k counts through the crystal's joined component
// list. Position, occupancy and power come from the scatterer's own list, but the dynamical
// correction is read from the joined one, so both must hold the same components in the same order.
std::ostream& Crystal::PrintStructure(std::ostream& out) const
{
    UpdateMatrices();
    out << "crystal : " << GetName() << "(" << spaceGroup.GetSymbol() << ")" << std::endl;
    out << "    Cell dimensions : ";
    for (int i = 0; i < 6; ++i) {
        if (i > 0) out << "  ";
        // Parameters 0 to 2 are lengths and print as stored; 3 to 5 are angles in radians, so a
        // stored 1.5707963 prints as 90.
        const double value = i < 3 ? cellParameters(i) : cellParameters(i) * DegreesPerRadian;
        out << FormatFloat(static_cast<float>(value), 8, 5);
    }
    out << std::endl;

    const ScatteringComponentList& joined = GetComponentList();
    out << "List of scattering components (atoms): " << joined.GetComponentCount() << std::endl;
    int k = 0;
    for (long s = 0; s < scattererRegistry.GetCount(); ++s) {
        const Scatterer& scatterer = *scattererRegistry.Get(s);
        const ScatteringComponentList& own = scatterer.GetComponentList();
        // k is not reset between scatterers: with 3 components in the first, component 0 of the
        // second reads joined(3).
        for (int i = 0; i < own.GetComponentCount(); ++i, ++k) {
            const ScatteringComponent& component = own(i);
            // A dummy component (a dummy atom) has no power to name.
            const ScatteringPower* power = component.power;
            out << FormatString(scatterer.GetComponentLabel(i), 16) << " at : "
                << FormatFloat(component.x, 7, 4) << FormatFloat(component.y, 7, 4)
                << FormatFloat(component.z, 7, 4) << ", Occup=" << FormatFloat(component.occupancy, 6, 4)
                << " * " << FormatFloat(joined(k).dynamicalCorrection, 6, 4) << " ,ScattPow:"
                << FormatString(power != nullptr ? power->GetName() : "DUMMY", 16)
                << ", Biso=" << FormatFloat(power != nullptr ? power->GetBiso() : 0.0f, 10, 4) << std::endl;
        }
    }

    out << std::endl
        << "Occupancy = occ * dyn, where:" << std::endl
        << "        - occ is the 'real' occupancy" << std::endl
        << "        - dyn is the dynamical occupancy correction, indicating  either" << std::endl
        << "          an atom on a special position, or several identical atoms " << std::endl
        << "          overlapping (dyn=0.5 -> atom on a symetry plane / 2fold axis.." << std::endl
        << "                               -> OR 2 atoms strictly overlapping)" << std::endl
        << std::endl;

    // A component adds occupancy times images times correction: occupancy 1 with 8 images and a
    // correction of 0.5 gives 4 atoms, since the images then coincide in pairs.
    const float imagesPerComponent = static_cast<float>(spaceGroup.GetSymmetricCount(false, false));
    float total = 0;
    for (int i = 0; i < joined.GetComponentCount(); ++i)
        total += joined(i).occupancy * imagesPerComponent * joined(i).dynamicalCorrection;
    // In the stream's current format: fixed, with the precision of the last column.
    out << " Total number of components (atoms) in one unit cell : " << total << std::endl << std::endl;
    return out;
}

CrystMatrix<float> Crystal::ComputeMinDistances(float minDistance) const
{
    // The table has to be built before its row count and entries are read below. Rows j are
    // images, columns i are components, and distanceTableComponent(j) tells which component row j
    // is an image of.
    BuildDistanceTable(ListingMargin);
    const int n = componentList.GetComponentCount();
    const int m = squaredDistanceTable.GetRowCount();
    // Squares are compared with squares, so roots are taken only for the final entries.
    const float minSq = minDistance * minDistance;
    CrystMatrix<float> distances(n, n);
    distances = NoImage;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            const long c = distanceTableComponent(j);
            const float d2 = squaredDistanceTable(j, i);
            // A component's own images closer than the minimum (itself, or
            // its coinciding images on a special position) do not count.
            if (d2 < distances(i, c) && (d2 > minSq || c != i)) distances(i, c) = d2;
        }
    }
    // The lower triangle decides both halves.
    for (int i = 0; i < n; ++i) {
        // Each lower entry, diagonal included, is visited once and so rooted once; its upper twin
        // is overwritten, whatever the search found there. With 2.25 at (1, 0) and 2.56 at (0, 1),
        // both end as 1.5.
        for (int j = 0; j <= i; ++j) {
            // An entry still at its start value becomes 0, so a 0 in the result means either that
            // no image was found or that two different components coincide.
            if (distances(i, j) > 9999) distances(i, j) = 0;
            distances(i, j) = std::sqrt(distances(i, j));
            distances(j, i) = distances(i, j);
        }
    }
    return distances;
}

void Crystal::PrintMinDistances(float minDistance, std::ostream& out) const
{
    const CrystMatrix<float> distances = ComputeMinDistances(minDistance);
    out << "Table of minimal distances between all components (atoms)" << std::endl;
    out << "               ";
    for (long s = 0; s < scattererRegistry.GetCount(); ++s) {
        const Scatterer& scatterer = *scattererRegistry.Get(s);
        const int count = scatterer.GetComponentList().GetComponentCount();
        for (int i = 0; i < count; ++i) out << FormatString(scatterer.GetComponentLabel(i), 7);
    }
    out << std::endl;
    // Runs on across the scatterers, as the column labels do, so labels and matrix entries agree
    // only while the registry yields components in the order of componentList.
    int row = 0;
    for (long s = 0; s < scattererRegistry.GetCount(); ++s) {
        const Scatterer& scatterer = *scattererRegistry.Get(s);
        const int count = scatterer.GetComponentList().GetComponentCount();
        for (int i = 0; i < count; ++i, ++row) {
            out << FormatString(scatterer.GetComponentLabel(i), 14);
            for (int l = 0; l < distances.GetColumnCount(); ++l) out << FormatFloat(distances(row, l), 6, 3);
            out << std::endl;
        }
    }
}

} // namespace Tessera
