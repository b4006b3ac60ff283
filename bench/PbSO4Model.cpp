/*
 * Builds the PbSO4 crystal together with a powder pattern whose observed data are its own
 * calculated values, and prepares an optimizer to find the structure again. BuildModel returns
 * both objects with raw atom pointers in the order of TrueSites. SetUpSolution then hands the
 * crystal and pattern to the optimizer by reference, and RandomizeAtoms moves the atoms away from
 * the true sites while the observed data stay as they were.
 */
#include "PbSO4Model.h"

#include "diffraction/PowderPatternDiffraction.h"
#include "model/ScatteringPowerAtom.h"
#include "optim/MonteCarloObj.h"
#include "refinable/RefParType.h"
#include "vector/Random.h"

#include <string>
#include <utility>

using namespace Tessera;

namespace PbSO4 {

Model BuildModel()
{
    Model model;
    model.crystal = std::make_unique<Crystal>(CellLengths[0], CellLengths[1], CellLengths[2],
                                              90 * Deg, 90 * Deg, 90 * Deg, "P n m a", "PbSO4");
    const std::array<std::pair<const char*, float>, 3> powers = {
        {{"Pb", 1.4f}, {"S", 0.8f}, {"O", 1.5f}}};
    std::vector<ScatteringPowerAtom*> made;
    for (const auto& [symbol, biso] : powers) {
        made.push_back(new ScatteringPowerAtom(symbol, symbol, biso));
        model.crystal->AddScatteringPower(made.back());
    }
    for (const Site& site : TrueSites) {
        // Stays null if no power bears the site's element symbol, so each element in TrueSites
        // needs an entry in the list above. O1, O2 and O3 all match "O" and share one power.
        ScatteringPowerAtom* power = nullptr;
        for (ScatteringPowerAtom* p : made) {
            if (p->GetName() == site.element) power = p;
        }
        model.atoms.push_back(new Atom(site.x, site.y, site.z, site.name, power));
        model.crystal->AddScatterer(model.atoms.back());
    }

    model.pattern = std::make_unique<PowderPattern>();
    PowderPattern& pattern = *model.pattern;
    pattern.SetName("PbSO4 simulated");
    pattern.SetRadiationType(1);
    pattern.SetWavelength(1.5406f);
    // Both ends are grid points: 10 + 3500 * 0.02 = 80 degrees, hence 3501 points.
    pattern.Set2ThetaGrid(10 * Deg, 0.02f * Deg, 3501);
    auto* phase = new PowderPatternDiffraction;
    phase->SetName("PbSO4 phase");
    phase->AttachCrystal(*model.crystal);
    // The option is found by its name, so its position among the phase's options does not matter.
    for (long i = 0; i < phase->GetOptionCount(); ++i) {
        if (phase->GetOption(i).GetName() == "Profile Type") phase->GetOption(i).SetChoice(0);
    }
    pattern.AddComponent(*phase);
    // The phase must already be in the pattern here, since the values calculated next become the
    // observed data.
    pattern.PrepareForCalculation();
    const CrystVector<float> simulated = pattern.GetCalc();
    pattern.SetPowderPatternObs(simulated);
    pattern.DeriveWeightFromSigma(0.001f);
    return model;
}

void SetUpSolution(MonteCarloObj& optimizer, Model& model)
{
    optimizer.SetAmplitudeMin(0.02f);
    optimizer.AddObjectToOptimize(*model.crystal);
    optimizer.AddObjectToOptimize(*model.pattern);
    optimizer.AddWeightedCostFunction(*model.pattern, 1, 1.0f);
}

void FixRunCommandTypes(OptimizationObj& optimizer)
{
    for (const RefParType* type :
         {ParTypeUnitCell, ParTypeScaleFactor, ParTypeProfile, ParTypeAbsorption,
          ParTypePolarization, ParTypeExtinction, ParTypeReflectionPosition, ParTypeBackground,
          ParTypeRadiation}) {
        optimizer.SetFixedByType(type, true);
    }
}

void RandomizeAtoms(Model& model)
{
    for (Atom* atom : model.atoms) {
        // Dividing by RandomMax turns each draw into a fraction of the cell edge. Five atoms use
        // 15 draws per call.
        for (int i = 0; i < 3; ++i) atom->GetPar(i).MoveTo(float(NextRandom()) / float(RandomMax));
    }
}

} // namespace PbSO4
