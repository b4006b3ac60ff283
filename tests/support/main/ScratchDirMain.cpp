// Test main of the model test programs: every test process runs inside its own
// scratch directory.
#include "support/ScratchDirectory.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const ScratchDirectory scratch;
    if (!scratch.Ready()) return 2;
    return RUN_ALL_TESTS();
}
