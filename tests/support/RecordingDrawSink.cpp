/*
 * Turns draw calls into a list of kind names with flat float arguments that tests can compare. The
 * constructor installs the object through SetDrawSink, each override appends one entry through
 * Record, and the query methods scan that list without changing it. Nested recorders must end in
 * reverse order of creation, since each puts back the sink it replaced.
 */
#include "support/RecordingDrawSink.h"

#include <utility>

using namespace Tessera;

namespace {

void Append(std::vector<float>& values, Point3 p)
{
    values.push_back(p.x);
    values.push_back(p.y);
    values.push_back(p.z);
}

std::vector<float> Points(std::initializer_list<Point3> points)
{
    std::vector<float> values;
    for (Point3 p : points) Append(values, p);
    return values;
}

} // namespace

// Takes the calls by value, so the caller's recording stays as it was. Kinds that hold no
// coordinates pass through unchanged.
std::vector<DrawCall> MirroredThroughX(std::vector<DrawCall> calls)
{
    for (DrawCall& call : calls) {
        std::vector<float>& v = call.values;
        if (call.kind == "Label" || call.kind == "Translate") {
            // Only the first value is an x here; a label's fourth value is its character code and
            // must keep its sign.
            v[0] = -v[0];
        } else if (call.kind == "Rotate") {
            v[1] = -v[1];  // after the angle
        } else if (call.kind == "Lines" || call.kind == "Triangle" || call.kind == "LineLoop") {
            // These kinds hold nothing but x, y, z triples, so a single segment of nine values has
            // indices 0, 3 and 6 negated.
            for (std::size_t k = 0; k < v.size(); k += 3) v[k] = -v[k];
        }
    }
    return calls;
}

// The member calls_ is declared before previous_, so the list already exists when this sink is
// installed.
RecordingDrawSink::RecordingDrawSink() : previous_(SetDrawSink(this)) {}

RecordingDrawSink::~RecordingDrawSink() { SetDrawSink(previous_); }

std::vector<DrawCall> RecordingDrawSink::CallsOf(const std::string& kind) const
{
    std::vector<DrawCall> found;
    for (const DrawCall& call : calls_)
        if (call.kind == kind) found.push_back(call);
    return found;
}

std::vector<std::string> RecordingDrawSink::KindRuns() const
{
    std::vector<std::string> runs;
    // The step is i = end, which always advances because the call at i matches itself. One
    // PushMatrix followed by two Lines yields "PushMatrix" and "Lines x2".
    for (std::size_t i = 0; i < calls_.size();) {
        std::size_t end = i;
        while (end < calls_.size() && calls_[end].kind == calls_[i].kind) ++end;
        const std::size_t count = end - i;
        runs.push_back(count == 1 ? calls_[i].kind : calls_[i].kind + " x" + std::to_string(count));
        i = end;
    }
    return runs;
}

bool RecordingDrawSink::PushPopBalanced() const
{
    int depth = 0;
    for (const DrawCall& call : calls_) {
        if (call.kind == "PushMatrix") ++depth;
        // Fails as soon as the depth drops below zero; otherwise a pop followed by a push would
        // end at 0 and pass.
        if (call.kind == "PopMatrix" && --depth < 0) return false;
    }
    return depth == 0;
}

void RecordingDrawSink::Material(DrawFace face, MaterialProperty property, const float rgba[4])
{
    Record("Material", {float(face), float(property), rgba[0], rgba[1], rgba[2], rgba[3]});
}

void RecordingDrawSink::Shininess(DrawFace face, float shininess) { Record("Shininess", {float(face), shininess}); }

void RecordingDrawSink::Colour(float red, float green, float blue) { Record("Colour", {red, green, blue}); }

void RecordingDrawSink::PushMatrix() { Record("PushMatrix", {}); }

void RecordingDrawSink::PopMatrix() { Record("PopMatrix", {}); }

void RecordingDrawSink::Translate(Point3 offset) { Record("Translate", Points({offset})); }

void RecordingDrawSink::Rotate(float degrees, Point3 axis)
{
    // The angle goes first, which puts the axis x at index 1, where MirroredThroughX expects it.
    std::vector<float> values{degrees};
    Append(values, axis);
    Record("Rotate", std::move(values));
}

void RecordingDrawSink::Sphere(float radius, int slices, int stacks)
{
    Record("Sphere", {radius, float(slices), float(stacks)});
}

void RecordingDrawSink::Cylinder(float baseRadius, float topRadius, float height, int slices, int stacks)
{
    Record("Cylinder", {baseRadius, topRadius, height, float(slices), float(stacks)});
}

void RecordingDrawSink::Triangle(Point3 normal, Point3 a, Point3 b, Point3 c)
{
    Record("Triangle", Points({normal, a, b, c}));
}

void RecordingDrawSink::LineLoop(Point3 a, Point3 b, Point3 c) { Record("LineLoop", Points({a, b, c})); }

void RecordingDrawSink::Lines(const LineSegment* segments, int count)
{
    // Copies nine floats per segment, so the caller's array may go away afterwards. A count of 0
    // still records one call, with no values.
    std::vector<float> values;
    for (int i = 0; i < count; ++i) {
        Append(values, segments[i].normal);
        Append(values, segments[i].from);
        Append(values, segments[i].to);
    }
    Record("Lines", std::move(values));
}

void RecordingDrawSink::PolygonModeFill() { Record("PolygonModeFill", {}); }

void RecordingDrawSink::Label(Point3 position, char character)
{
    std::vector<float> values = Points({position});
    values.push_back(float(character));
    Record("Label", std::move(values));
}
