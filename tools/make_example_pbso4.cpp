// Writes the example save file: crystal "PbSO4" with its atoms at a random
// start, pattern "PbSO4 simulated" whose observed points are the true
// structure's pattern, and optimizer "PbSO4 solution" refining both on the
// pattern's "Best Rw". The start is drawn from a fixed seed, so a rerun
// changes only the file's date.
//
// Usage: make_example_pbso4 [output path]   (default examples/PbSO4.xml)
#include "PbSO4Model.h"
#include "io/SaveFile.h"
#include "optim/MonteCarloObj.h"
#include "vector/Random.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::cerr << "usage: make_example_pbso4 [output path]" << std::endl;
        return 2;
    }
    const std::string path = argc == 2 ? argv[1] : "examples/PbSO4.xml";
    constexpr unsigned StartSeed = 7;

    PbSO4::Model model = PbSO4::BuildModel();
    SeedRandom(StartSeed);
    PbSO4::RandomizeAtoms(model);
    Tessera::MonteCarloObj optimizer("PbSO4 solution");
    PbSO4::SetUpSolution(optimizer, model);

    const Tessera::SaveResult result = Tessera::SaveAllObjectsToXML(path);
    if (!result.ok) {
        std::cerr << result.message << std::endl;
        return EXIT_FAILURE;
    }
    std::cout << "Wrote " << path << std::endl;
    return EXIT_SUCCESS;
}
