#pragma once
// Test objects for the optimizer. A ToyObject holds its own parameter values
// and offers one cost function, computed by a function that the test gives;
// hooks let a test act when the object enters the optimization, when its cost
// is evaluated, or replace its random move.
#include "refinable/RefinableObj.h"

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>

#include <gtest/gtest.h>

class ToyObject : public Tessera::RefinableObj {
public:
    explicit ToyObject(const std::string& name) { SetName(name); }

    // A used, unfixed parameter on a value of its own; returns its index.
    long AddValue(float start, float min, float max, bool limited, bool periodic = false,
                  float period = 1, float step = 0.01f)
    {
        const long i = GetParameterCount();
        values_[i] = start;
        std::string name = "p";
        name += std::to_string(i);
        AddParameter(Tessera::RefinablePar(name, &values_[i], min, max, Tessera::ParTypeScatterer,
                                           0, limited, false, true, periodic, 1, period));
        GetPar(i).SetOptimStep(step);
        return i;
    }
    float& Value(long i) { return values_[i]; }
    float* ValuePointer(long i) { return &values_[i]; }
    long CostEvaluations() const { return costEvaluations_; }

    // Sum of squares of the values unless the test sets its own.
    std::function<float(ToyObject&)> cost = [](ToyObject& toy) {
        float sum = 0;
        for (long i = 0; i < toy.GetParameterCount(); ++i)
            sum += toy.Value(i) * toy.Value(i);
        return sum;
    };
    // Called with the number of the evaluation (1 for the first) before the cost.
    std::function<void(long)> onCostEvaluation;
    std::function<void()> onEnter;
    // Replaces the base random move when set.
    std::function<void(ToyObject&)> move;

    const std::string& GetObjectType() const override
    {
        static const std::string type = "ToyObject";
        return type;
    }
    long GetCostFunctionCount() const override { return 1; }
    const std::string& GetCostFunctionName(long) const override
    {
        static const std::string name = "Toy cost";
        return name;
    }
    float GetCostFunctionValue(long) override
    {
        ++costEvaluations_;
        if (onCostEvaluation) onCostEvaluation(costEvaluations_);
        return cost(*this);
    }
    void EnterOptimization(bool allowApproximations, bool reserved) override
    {
        RefinableObj::EnterOptimization(allowApproximations, reserved);
        if (onEnter) onEnter();
    }
    void RandomMove(float amplitude) override
    {
        if (!move) return RefinableObj::RandomMove(amplitude);
        if (randomMoveDone_) return;
        move(*this);
        randomMoveDone_ = true;
    }

private:
    std::array<float, 64> values_{};
    long costEvaluations_ = 0;
};

// Six parameters limited to [0, 1] and one unlimited periodic parameter
// (period 1), started at 0.95, 0.85 ... 0.35 with step 0.01. Cost
// sum d^2 + 0.001 sum (1 - cos 20 pi d), d the difference to the targets
// 0.1, 0.25 ... 0.85 and 0.3, wrapped for the periodic one.
inline std::unique_ptr<ToyObject> MakeTargetToy(const std::string& name)
{
    static constexpr std::array<float, 7> targets{0.1f, 0.25f, 0.4f, 0.55f, 0.7f, 0.85f, 0.3f};
    auto toy = std::make_unique<ToyObject>(name);
    for (int i = 0; i < 6; ++i)
        toy->AddValue(0.95f - 0.1f * i, 0, 1, true);
    toy->AddValue(0.35f, 0, 1, false, true, 1);
    toy->cost = [](ToyObject& t) {
        float sum = 0;
        for (int i = 0; i < 7; ++i) {
            float d = t.Value(i) - targets[i];
            if (i == 6) d -= std::round(d);
            sum += d * d + 0.001f * (1 - std::cos(20 * std::numbers::pi_v<float> * d));
        }
        return sum;
    };
    return toy;
}

// Runs the optimization on a new thread, whose generator starts at its fixed
// initial state, so that the run draws the same numbers every time.
template <class Optimizer>
void RunOnFreshThread(Optimizer& optimizer, long& trials, bool silent = true, float goal = 0)
{
    std::thread worker([&] { optimizer.RunOptimization(trials, silent, goal); });
    worker.join();
}

// The parameters hold the best saved set and the cost is the best cost.
template <class Optimizer> void ExpectAtBestConfiguration(Optimizer& optimizer)
{
    EXPECT_EQ(optimizer.GetOverallCost(), optimizer.GetBestCost());
    Tessera::RefinableObj& list = optimizer.GetRefParList();
    const CrystVector<float>& best = *list.GetRefParSet(optimizer.GetBestParamSetIndex());
    for (long i = 0; i < list.GetParameterCount(); ++i)
        EXPECT_EQ(list.GetPar(i).GetValue(), best(i)) << list.GetPar(i).GetName();
}
