#pragma once
// What the crystal model draws, as a small set of primitives. The 3-D view
// installs a sink that turns them into OpenGL calls while it compiles its
// display list; tests install one that records them. With no sink installed
// (the default) every DrawOpenGL of the model returns at once, so the model
// library itself never depends on OpenGL.
#include "model/Point3.h"

namespace Tessera {

enum class DrawFace { Front, Back, FrontAndBack };
enum class MaterialProperty { Ambient, Diffuse, Specular, AmbientAndDiffuse };

// One straight segment of a line set, with the normal given before it.
struct LineSegment {
    Point3 normal;
    Point3 from;
    Point3 to;
};

class DrawSink {
public:
    virtual ~DrawSink() = default;

    // Lighting material of the faces; rgba holds four values.
    virtual void Material(DrawFace face, MaterialProperty property, const float rgba[4]) = 0;
    virtual void Shininess(DrawFace face, float shininess) = 0;
    // The current colour, for what is drawn without lighting.
    virtual void Colour(float red, float green, float blue) = 0;

    // The model-view matrix stack; angles in degrees.
    virtual void PushMatrix() = 0;
    virtual void PopMatrix() = 0;
    virtual void Translate(Point3 offset) = 0;
    virtual void Rotate(float degrees, Point3 axis) = 0;

    // A sphere about the origin, and a cylinder from the origin along +z.
    virtual void Sphere(float radius, int slices, int stacks) = 0;
    virtual void Cylinder(float baseRadius, float topRadius, float height, int slices, int stacks) = 0;

    // A filled triangle with its normal, and a closed outline through three points.
    virtual void Triangle(Point3 normal, Point3 a, Point3 b, Point3 c) = 0;
    virtual void LineLoop(Point3 a, Point3 b, Point3 c) = 0;
    // Separate segments, each preceded by its normal.
    virtual void Lines(const LineSegment* segments, int count) = 0;
    // Polygons of both faces drawn filled.
    virtual void PolygonModeFill() = 0;
    // One character of the 18-point Helvetica bitmap font at a raster position.
    virtual void Label(Point3 position, char character) = 0;
};

// Installs the sink the model draws into (null: nothing is drawn) and
// returns the previous one. The 3-D view draws on the window thread only.
DrawSink* SetDrawSink(DrawSink* sink);
DrawSink* CurrentDrawSink();

} // namespace Tessera
