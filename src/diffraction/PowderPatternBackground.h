#pragma once
// A powder-pattern background given by user points (2theta, intensity) and
// interpolated onto the pattern's grid. Each point's intensity is a refinable
// parameter; all of them move together as one gene group.
#include "diffraction/PowderPatternComponent.h"

#include <string>

namespace Tessera {

class PowderPatternBackground;

// Creates the window of a background. Installed by the window framework.
using PowderPatternBackgroundWindowFactory = WindowPeer* (*)(wxWindow* parent,
                                                             PowderPatternBackground* background);
inline constinit PowderPatternBackgroundWindowFactory PowderPatternBackgroundWindowHook = nullptr;

class PowderPatternBackground : public PowderPatternComponent {
public:
    static constexpr int LinearInterpolation = 0;
    static constexpr int SplineInterpolation = 1;

    // Linear interpolation, no points.
    PowderPatternBackground();
    ~PowderPatternBackground() override;

    const std::string& GetObjectType() const override;
    void AttachToPattern(PowderPattern& pattern) override;
    const CrystVector<float>& GetCalcPattern() override;
    // One value per point of the pattern; returns at once, ticking nothing,
    // while the points and the pattern's grid are older than the last result.
    void CalcPowderPattern() override;
    // A background has no integration intervals: two nulls.
    void GetIntegrationLimits(const CrystVector<long>*& first,
                              const CrystVector<long>*& last) override;
    // Stored only; the background does not depend on it.
    void SetMaxSinThetaOvLambda(float limit) override;
    void PrepareForCalculation() override;
    // Every point parameter of list gets one and the same group number.
    void AssignGeneGroups(const RefinableObj& list, CrystVector<unsigned int>& groups,
                          unsigned int& next) const override;
    WindowPeer* WXCreate(wxWindow* parent) override;
    void WriteXML(std::ostream& out, int indent) const override;
    void ReadXML(std::istream& in, const XMLCrystTag& startTag) override;

    // Reads whitespace-separated pairs of 2theta (degrees) and intensity until
    // the end of the file or the first token that is not a number, and
    // replaces every point and its parameter. Resets the interpolation to
    // linear. A file that cannot be opened raises and changes nothing.
    void ImportUserBackground(const std::string& fileName);
    // Replaces the points (2theta in radians; both vectors equally long) and
    // rebuilds their parameters, named "Background_Point_0" onwards, fixed.
    void SetPoints(const CrystVector<float>& twoTheta, const CrystVector<float>& intensity);

    int GetInterpolation() const { return interpolation_; }
    // Linear or spline; a change makes the next calculation recompute.
    void SetInterpolation(int interpolation);

    long GetPointCount() const { return pointCount_; }
    const CrystVector<float>& GetPoints2Theta() const { return points2Theta_; }
    const CrystVector<float>& GetPointIntensities() const { return pointIntensities_; }
    const RefinableObjClock& GetPointsClock() const { return pointsClock_; }

private:
    int interpolation_ = LinearInterpolation;
    long pointCount_ = 0;
    CrystVector<float> points2Theta_;
    // The point parameters point into this vector.
    CrystVector<float> pointIntensities_;
    RefinableObjClock pointsClock_;
    float maxSinThetaOvLambda_ = 10.0f;
};

} // namespace Tessera
