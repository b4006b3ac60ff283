#include "model/AsymmetricUnit.h"

#include "model/SpaceGroup.h"

#include <array>
#include <cmath>
#include <vector>

namespace Tessera {
namespace {

constexpr int GridSteps = 13;  // test points per axis

float FractionalPart(float v) { return v - std::trunc(v); }

// The images of every test point, each coordinate replaced by frac(v + 10).
// Computed once per fit; the box search then only compares.
std::vector<float> ReducedGridImages(const SpaceGroup& group, int imageCount)
{
    std::vector<float> images(static_cast<size_t>(GridSteps * GridSteps * GridSteps) * imageCount * 3);
    float* out = images.data();
    for (int i = 0; i < GridSteps; ++i)
        for (int j = 0; j < GridSteps; ++j)
            for (int k = 0; k < GridSteps; ++k) {
                const float x = static_cast<float>(i) / GridSteps + 0.01f;
                const float y = static_cast<float>(j) / GridSteps + 0.01f;
                const float z = static_cast<float>(k) / GridSteps + 0.01f;
                group.ExpandSymmetricPositions(x, y, z, false, false, out);
                for (int n = 0; n < imageCount * 3; ++n) out[n] = FractionalPart(out[n] + 10);
                out += imageCount * 3;
            }
    return images;
}

// True when every test point has an image strictly inside the box.
bool Covers(const std::vector<float>& images, int imageCount, float ex, float ey, float ez)
{
    const size_t pointCount = images.size() / (3 * static_cast<size_t>(imageCount));
    for (size_t p = 0; p < pointCount; ++p) {
        const float* image = images.data() + p * imageCount * 3;
        bool inside = false;
        for (int n = 0; n < imageCount && !inside; ++n, image += 3)
            inside = image[0] < ex && image[1] < ey && image[2] < ez;
        if (!inside) return false;
    }
    return true;
}

}  // namespace

void AsymmetricUnit::FitToSpaceGroup(const SpaceGroup& group)
{
    xMin_ = yMin_ = zMin_ = 0;
    xMax_ = yMax_ = zMax_ = 1;
    if (group.GetNumber() == 1) return;

    const int imageCount = group.GetSymmetricCount(false, false);
    const std::vector<float> images = ReducedGridImages(group, imageCount);
    const std::array<float, 8> edges = {1.f / 8, 1.f / 6, 1.f / 4, 1.f / 3, 1.f / 2, 2.f / 3, 3.f / 4, 1.f};
    float bestVolume = 1;
    for (float ex : edges)
        for (float ey : edges)
            for (float ez : edges) {
                // Equal volumes pass, so the last covering box of a tie wins.
                if (ex * ey * ez - 0.0001f > bestVolume) break;
                if (!Covers(images, imageCount, ex, ey, ez)) continue;
                xMax_ = ex;
                yMax_ = ey;
                zMax_ = ez;
                bestVolume = ex * ey * ez;
                break;
            }
}

}  // namespace Tessera
