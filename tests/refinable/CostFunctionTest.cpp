/*
 * Checks the least-squares and cost functions of RefinableObj, once with a toy that supplies one
 * function and otherwise with plain toys that supply none. The derivative test reaches SquareToy
 * through GetLSQCalc, which reads the parameter's present value, so the expected numbers follow
 * from (2x, x^2). The base-class tests pair each call with the exact text it must leave, either in
 * a TesseraException or on the console beside a thrown int.
 */
#include "refinable/RefinableObj.h"
#include "refinable/TesseraException.h"

#include "refinable/ToyObjects.h"
#include "support/ConsoleCapture.h"
#include "support/ScopedSaveFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace Tessera;

namespace {

// One least-squares function of its first parameter x: (2x, x^2).
class SquareToy : public Toy {
public:
    long GetLSQFunctionCount() const override { return 1; }
    const CrystVector<float>& GetLSQCalc(long) override
    {
        // The result lives in calc_ and is overwritten by the next call, so a caller comparing two
        // points must copy the first result.
        const float x = GetPar(0).GetValue();
        calc_(0) = 2 * x;
        calc_(1) = x * x;
        return calc_;
    }

private:
    CrystVector<float> calc_{2};
};

bool NoSave()
{
    return true;
}

} // namespace

TEST(RefinableObjLSQ, NumericalDerivativeIsACentralDifference)
{
    SquareToy toy;
    RefinablePar& x = toy.Add("x", 3);
    x.SetDerivativeStep(1e-3f);
    // Around x = 3 with a step of 0.001, (6.002 - 5.998) / 0.002 gives 2 and (9.006001 - 8.994001)
    // / 0.002 gives 6. The tolerance absorbs the float rounding that the small divisor magnifies.
    const CrystVector<float>& derivative = toy.GetLSQNumericalDerivative(0, x);
    ASSERT_EQ(derivative.GetElementCount(), 2);
    EXPECT_NEAR(derivative(0), 2, 1e-2);
    EXPECT_NEAR(derivative(1), 6, 1e-2);
    EXPECT_FLOAT_EQ(x.GetValue(), 3);

    // The function still depends on x, but a fixed parameter must report a zero derivative.
    x.SetFixed(true);
    const CrystVector<float>& none = toy.GetLSQNumericalDerivative(0, x);
    EXPECT_EQ(none(0), 0);
    EXPECT_EQ(none(1), 0);
}

TEST(RefinableObjLSQ, BaseFunctionsRaiseTheLibraryError)
{
    ScopedSaveFunction noSave(&NoSave);
    Toy obj;
    EXPECT_EQ(obj.GetLSQFunctionCount(), 0);
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { obj.GetLSQCalc(0); }, "Error: called RefinableObj::GetLSQCalc()"},
        {[&] { obj.GetLSQObs(0); }, "Error: called RefinableObj::GetLSQObs()"},
        {[&] { obj.GetLSQWeight(0); }, "Error: called RefinableObj::GetLSQWeight()"},
    };
    for (const auto& [call, message] : cases) {
        ConsoleCapture console;
        try {
            call();
            ADD_FAILURE() << message << " did not raise";
        } catch (const TesseraException& e) {
            EXPECT_EQ(e.Message(), message);
        }
    }
}

TEST(RefinableObjCost, BaseOffersNoCostFunction)
{
    Toy obj;
    EXPECT_EQ(obj.GetCostFunctionCount(), 0);
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { obj.GetCostFunctionName(0); }, "RefinableObj::GetCostFunctionName(): Not Found !\n"},
        {[&] { obj.GetCostFunctionDescription(0); },
         "RefinableObj::GetCostFunctionDescription(): Not Found !\n"},
        {[&] { obj.GetCostFunctionValue(0); },
         "RefinableObj::GetCostFunctionValue(): no cost functions !\n"},
    };
    for (const auto& [call, line] : cases) {
        ConsoleCapture console;
        EXPECT_THROW(call(), int) << line;
        EXPECT_EQ(console.Text(), line);
    }
}

TEST(RefinableObjCost, OwnParametersGetGroupsOfTheirOwnAndReferencesAreStored)
{
    Toy a;
    a.Add("a0", 1);
    a.Add("a1", 2);
    Toy b;
    b.Add("b0", 3);
    Toy list;
    list.SetOwnsParameters(false);
    list.AddParameter(&b.GetPar(0));
    list.AddParameter(&a.GetPar(1));
    list.AddParameter(&a.GetPar(0));

    CrystVector<unsigned int> groups(3);
    groups.Fill(0);
    unsigned int next = 5;
    // The list order is b0, a1, a0. b0 is not a's and keeps group 0, a1 takes 5 and a0 takes 6,
    // which leaves next at 7 for the following object.
    a.AssignGeneGroups(list, groups, next);
    EXPECT_EQ(groups(0), 0u);
    EXPECT_EQ(groups(1), 5u);
    EXPECT_EQ(groups(2), 6u);
    EXPECT_EQ(next, 7u);

    EXPECT_EQ(a.GetAuxiliaryCost(), 0);
    EXPECT_EQ(a.GetRestraintCost(), 0);
    RefinablePar& p = a.GetPar(0);
    p.SetSigma(1);
    p.SetRestrainedToReference(true);
    p.SetValue(4);
    EXPECT_GT(p.GetReferenceCost(), 0);
    // The present value 4 becomes the reference, so the distance that cost something a line
    // earlier is now zero.
    a.StoreReferenceValues();
    EXPECT_EQ(p.GetReferenceCost(), 0);
}
