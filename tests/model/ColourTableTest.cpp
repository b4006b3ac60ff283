/*
 * Pins the contents of the colour table and the behaviour of the look-up by name. One test walks
 * the rows against a full list of names, and two others go through FindColour to compare colour
 * values. The last checks which spellings are found and that the result points into the table
 * itself. Row order is part of what is tested, so inserting or moving a row means changing the
 * list here, and possibly the fixed index in the last test.
 */
#include "model/ColourTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tessera;

namespace {

// The position in this list is the row index in the table. Spellings with "Gray" and "Grey" are
// separate entries, so both have to be present where listed.
const std::vector<std::string> kNamesInOrder = {
    "Red", "Green", "Blue", "Yellow", "Cyan", "Magenta", "Clear", "White", "Black", "Gray05",
    "Gray10", "Gray15", "Gray20", "Gray25", "Gray30", "Gray35", "Gray40", "Gray45", "Gray50",
    "Gray55", "Gray60", "Gray65", "Gray70", "Gray75", "Gray80", "Gray85", "Gray90", "Gray95",
    "DimGray", "DimGrey", "Gray", "Grey", "LightGray", "LightGrey", "VLightGray", "VLightGrey",
    "Aquamarine", "BlueViolet", "Brown", "CadetBlue", "Coral", "CornflowerBlue", "DarkGreen",
    "DarkOliveGreen", "DarkOrchid", "DarkSlateBlue", "DarkSlateGray", "DarkSlateGrey",
    "DarkTurquoise", "Firebrick", "ForestGreen", "Gold", "Goldenrod", "GreenYellow", "IndianRed",
    "Khaki", "LightBlue", "LightSteelBlue", "LimeGreen", "Maroon", "MediumAquamarine",
    "MediumBlue", "MediumForestGreen", "MediumGoldenrod", "MediumOrchid", "MediumSeaGreen",
    "MediumSlateBlue", "MediumSpringGreen", "MediumTurquoise", "MediumVioletRed", "MidnightBlue",
    "Navy", "NavyBlue", "Orange", "OrangeRed", "Orchid", "PaleGreen", "Pink", "Plum", "Salmon",
    "SeaGreen", "Sienna", "SkyBlue", "SlateBlue", "SpringGreen", "SteelBlue", "Tan", "Thistle",
    "Turquoise", "Violet", "VioletRed", "Wheat", "YellowGreen", "SummerSky", "RichBlue", "Brass",
    "Copper", "Bronze", "Bronze2", "Silver", "BrightGold", "OldGold", "Feldspar", "Quartz", "Mica",
    "NeonPink", "DarkPurple", "NeonBlue", "CoolCopper", "MandarinOrange", "LightWood",
    "MediumWood", "DarkWood", "SpicyPink", "SemiSweetChoc", "BakersChoc", "Flesh", "NewTan",
    "NewMidnightBlue", "VeryDarkBrown", "DarkBrown", "DarkTan", "GreenCopper", "DkGreenCopper",
    "DustyRose", "HuntersGreen", "Scarlet", "Med_Purple", "Light_Purple", "Very_Light_Purple"};

struct NamedColour {
    const char* name;
    float red, green, blue;
};

// The colours the model itself names (scatterer default and element defaults).
const NamedColour kModelColours[] = {
    {"White", 1, 1, 1},
    {"Gray50", 0.5f, 0.5f, 0.5f},
    {"DarkGreen", 0.184314f, 0.309804f, 0.184314f},
    {"Red", 1, 0, 0},
    {"Yellow", 1, 1, 0},
    {"SeaGreen", 0.137255f, 0.556863f, 0.419608f},
    {"Gray20", 0.2f, 0.2f, 0.2f},
    {"MediumWood", 0.65f, 0.5f, 0.39f},
    {"Orange", 1, 0.5f, 0},
    {"Pink", 0.737255f, 0.560784f, 0.560784f},
    {"Green", 0, 1, 0},
    {"Copper", 0.72f, 0.45f, 0.2f},
    {"Gray80", 0.8f, 0.8f, 0.8f},
    {"Flesh", 0.96f, 0.8f, 0.69f},
    {"Silver", 0.9f, 0.91f, 0.98f},
    {"OrangeRed", 1, 0.25f, 0},
    {"CornflowerBlue", 0.258824f, 0.258824f, 0.435294f},
    {"SkyBlue", 0.196078f, 0.6f, 0.8f},
    {"Blue", 0, 0, 1},
    {"ForestGreen", 0.137255f, 0.556863f, 0.137255f},
    {"Gold", 0.8f, 0.498039f, 0.196078f},
    {"VioletRed", 0.8f, 0.196078f, 0.6f},
};

// EXPECT_FLOAT_EQ allows a difference of a few units in the last place, so values computed by
// division can be compared with decimal literals. The row name in the message tells which colour
// failed inside a loop.
void ExpectColour(const ColourTableRow& row, float red, float green, float blue)
{
    EXPECT_FLOAT_EQ(row.red, red) << row.name;
    EXPECT_FLOAT_EQ(row.green, green) << row.name;
    EXPECT_FLOAT_EQ(row.blue, blue) << row.name;
}

} // namespace

TEST(ColourTable, HoldsEveryNameInOrderWithValuesBetweenZeroAndOne)
{
    // Has to stop the test on a mismatch, because the loop runs to ColourTableSize and would
    // otherwise index past the end of the name list.
    ASSERT_EQ(kNamesInOrder.size(), static_cast<size_t>(ColourTableSize));
    for (int i = 0; i < ColourTableSize; ++i) {
        const ColourTableRow& row = ColourTable[i];
        // Checked first because the next line compares the name with a std::string, which must not
        // be done with a null pointer. The message gives the index, since the name itself is in
        // question.
        ASSERT_NE(row.name, nullptr) << "row " << i;
        EXPECT_EQ(row.name, kNamesInOrder[i]) << "row " << i;
        // A NaN would fail here too, because both comparisons are false for it.
        for (float v : {row.red, row.green, row.blue}) {
            EXPECT_GE(v, 0.0f) << row.name;
            EXPECT_LE(v, 1.0f) << row.name;
        }
    }
}

TEST(ColourTable, ColoursNamedByTheModelHaveTheirValues)
{
    for (const NamedColour& c : kModelColours) {
        const ColourTableRow* row = FindColour(c.name);
        // A missing name ends the test here, before the pointer is dereferenced.
        ASSERT_NE(row, nullptr) << c.name;
        ExpectColour(*row, c.red, c.green, c.blue);
    }
}

TEST(ColourTable, GreyLevelsClearAndMicaFollowTheirRules)
{
    for (int level = 5; level <= 95; level += 5) {
        // Single digits get a leading zero: level 5 looks up "Gray05" and expects 0.05, while
        // level 95 looks up "Gray95" and expects 0.95.
        const std::string name = std::string("Gray") + (level < 10 ? "0" : "") + std::to_string(level);
        const ColourTableRow* row = FindColour(name);
        ASSERT_NE(row, nullptr) << name;
        const float grey = level / 100.0f;
        ExpectColour(*row, grey, grey, grey);
    }
    // Two names whose values do not tell them apart from others: "Clear" has the components of
    // white, and "Mica" those of black.
    ExpectColour(*FindColour("Clear"), 1, 1, 1);
    ExpectColour(*FindColour("Mica"), 0, 0, 0);
}

TEST(ColourTable, LookUpIsExactAndCaseSensitive)
{
    // Compares addresses, so a copy of the row would not pass. Matching by prefix would not pass
    // either, since "Gray05" stands at index 9, well before "Gray" at 30.
    EXPECT_EQ(FindColour("Gray"), &ColourTable[30]);
    // A different case or a trailing blank is enough to miss. The result is then null, which
    // callers have to test.
    EXPECT_EQ(FindColour("white"), nullptr);
    EXPECT_EQ(FindColour("White "), nullptr);
    EXPECT_EQ(FindColour(""), nullptr);
}
