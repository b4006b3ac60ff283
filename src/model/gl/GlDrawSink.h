#pragma once
// The draw sink of the 3-D view: every primitive becomes the OpenGL, GLU or
// GLUT calls that draw it into the current context (and display list).
#include "model/DrawSink.h"

struct GLUquadric;

namespace Tessera {

class GlDrawSink : public DrawSink {
public:
    // Needs a current OpenGL context.
    GlDrawSink();
    ~GlDrawSink() override;
    GlDrawSink(const GlDrawSink&) = delete;
    GlDrawSink& operator=(const GlDrawSink&) = delete;

    void Material(DrawFace face, MaterialProperty property, const float rgba[4]) override;
    void Shininess(DrawFace face, float shininess) override;
    void Colour(float red, float green, float blue) override;
    void PushMatrix() override;
    void PopMatrix() override;
    void Translate(Point3 offset) override;
    void Rotate(float degrees, Point3 axis) override;
    void Sphere(float radius, int slices, int stacks) override;
    void Cylinder(float baseRadius, float topRadius, float height, int slices, int stacks) override;
    void Triangle(Point3 normal, Point3 a, Point3 b, Point3 c) override;
    void LineLoop(Point3 a, Point3 b, Point3 c) override;
    void Lines(const LineSegment* segments, int count) override;
    void PolygonModeFill() override;
    // Initialises GLUT first, once per process: its bitmap fonts need it.
    void Label(Point3 position, char character) override;

private:
    // Shared by every sphere and cylinder.
    GLUquadric* quadric_;
};

} // namespace Tessera
