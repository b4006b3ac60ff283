#pragma once
// A draw sink that records every call with its arguments, installed for its
// lifetime in place of whatever sink was installed before.
#include "model/DrawSink.h"

#include <string>
#include <vector>

struct DrawCall {
    // The primitive's name: "Material", "Shininess", "Colour", "PushMatrix",
    // "PopMatrix", "Translate", "Rotate", "Sphere", "Cylinder", "Triangle",
    // "LineLoop", "Lines", "PolygonModeFill" or "Label".
    std::string kind;
    // The arguments in order: enumerations as their value, points as x, y, z
    // (a segment as normal, from, to), a label's character as its code last.
    std::vector<float> values;
};

// The calls with every x mirrored through the plane x = 0: the x of each
// point, segment, normal, vertex and rotation axis negated.
std::vector<DrawCall> MirroredThroughX(std::vector<DrawCall> calls);

class RecordingDrawSink : public Tessera::DrawSink {
public:
    RecordingDrawSink();
    ~RecordingDrawSink() override;
    RecordingDrawSink(const RecordingDrawSink&) = delete;
    RecordingDrawSink& operator=(const RecordingDrawSink&) = delete;

    const std::vector<DrawCall>& Calls() const { return calls_; }
    // The calls of one kind, in order.
    std::vector<DrawCall> CallsOf(const std::string& kind) const;
    // The kinds of all calls, in order, with runs of one kind joined as
    // "Kind xN" (a single call stays "Kind").
    std::vector<std::string> KindRuns() const;
    // Whether every PopMatrix closes an earlier PushMatrix and none is left open.
    bool PushPopBalanced() const;
    void Clear() { calls_.clear(); }

    void Material(Tessera::DrawFace face, Tessera::MaterialProperty property, const float rgba[4]) override;
    void Shininess(Tessera::DrawFace face, float shininess) override;
    void Colour(float red, float green, float blue) override;
    void PushMatrix() override;
    void PopMatrix() override;
    void Translate(Tessera::Point3 offset) override;
    void Rotate(float degrees, Tessera::Point3 axis) override;
    void Sphere(float radius, int slices, int stacks) override;
    void Cylinder(float baseRadius, float topRadius, float height, int slices, int stacks) override;
    void Triangle(Tessera::Point3 normal, Tessera::Point3 a, Tessera::Point3 b, Tessera::Point3 c) override;
    void LineLoop(Tessera::Point3 a, Tessera::Point3 b, Tessera::Point3 c) override;
    void Lines(const Tessera::LineSegment* segments, int count) override;
    void PolygonModeFill() override;
    void Label(Tessera::Point3 position, char character) override;

private:
    void Record(const char* kind, std::vector<float> values) { calls_.push_back({kind, std::move(values)}); }

    std::vector<DrawCall> calls_;
    Tessera::DrawSink* previous_;
};
