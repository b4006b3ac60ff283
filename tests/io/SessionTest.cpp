#include "diffraction/DiffractionDataSingleCrystal.h"
#include "diffraction/PowderPattern.h"
#include "io/SaveFile.h"
#include "model/Crystal.h"
#include "optim/MonteCarloObj.h"

#include "support/ConsoleCapture.h"
#include "support/MessageRecorder.h"
#include "support/NewTopLevelObjects.h"
#include "support/ScopedWorkDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

Crystal* NewCrystal(const std::string& name)
{
    auto* crystal = new Crystal;
    crystal->SetName(name);
    return crystal;
}

} // namespace

TEST(SessionSave, WarnsOnceOfEveryNameThatAReloadWouldRebind)
{
    ScopedWorkDir dir;
    ConsoleCapture console;
    MessageRecorder messages;
    struct Case {
        std::string label;
        std::string warned;  // the class and name the warning gives; empty for none
        void (*build)();
    };
    const std::vector<Case> cases = {
        {"a data set on the first of two crystals of one name", "Crystal \"Change Me!\"",
         [] {
             Crystal* first = NewCrystal("Change Me!");
             NewCrystal("Change Me!");
             new DiffractionDataSingleCrystal(*first);
             new DiffractionDataSingleCrystal(*first);
         }},
        {"a data set on the last of them", "",
         [] {
             NewCrystal("Change Me!");
             new DiffractionDataSingleCrystal(*NewCrystal("Change Me!"));
         }},
        {"an optimizer refining the last of two patterns of one name", "PowderPattern \"P\"",
         [] {
             (new PowderPattern)->SetName("P");
             auto* pattern = new PowderPattern;
             pattern->SetName("P");
             auto* optimizer = new MonteCarloObj("MC");
             optimizer->AddObjectToOptimize(*pattern);
             optimizer->AddWeightedCostFunction(*pattern, 0, 1);
         }},
        {"a crystal and a pattern of one name", "",
         [] {
             Crystal* crystal = NewCrystal("X");
             auto* pattern = new PowderPattern;
             pattern->SetName("X");
             auto* optimizer = new MonteCarloObj("MC");
             optimizer->AddObjectToOptimize(*crystal);
             optimizer->AddObjectToOptimize(*pattern);
         }},
    };
    for (const Case& c : cases) {
        NewTopLevelObjects made;
        c.build();
        MessageRecorder::Messages().clear();
        const SaveResult result = SaveAllObjectsToXML("all.xml");
        EXPECT_TRUE(result.ok) << c.label << ": " << result.message;
        EXPECT_TRUE(std::filesystem::exists("all.xml")) << c.label;
        if (c.warned.empty()) {
            EXPECT_TRUE(result.warnings.empty()) << c.label;
            continue;
        }
        ASSERT_EQ(result.warnings.size(), 1u) << c.label;
        EXPECT_EQ(result.warnings[0].rfind(c.warned + ":", 0), 0u) << result.warnings[0];
        EXPECT_NE(result.warnings[0].find("rename"), std::string::npos) << result.warnings[0];
        EXPECT_NE(console.Text().find(result.warnings[0]), std::string::npos) << c.label;
        EXPECT_NE(std::find(MessageRecorder::Messages().begin(), MessageRecorder::Messages().end(), result.warnings[0]),
                  MessageRecorder::Messages().end())
            << c.label;
        std::filesystem::remove("all.xml");
    }
}
