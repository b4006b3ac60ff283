/*
 * Passes each drawing primitive straight on to OpenGL, with GLU building spheres and cylinders and
 * GLUT supplying the text. Material, colour and matrix calls change state of the current context,
 * and later shapes are drawn with whatever state is then in force, so the caller's order of calls
 * decides the result. The one thing the sink owns is a GLU quadric, created with it and freed with
 * it.
 */
#include "model/gl/GlDrawSink.h"

#include "model/gl/GlutInit.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

namespace Tessera {
namespace {

GLenum GlFace(DrawFace face)
{
    // Indexed by the enumerator's value, so the entries must stay in the order of DrawFace.
    constexpr GLenum faces[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
    return faces[static_cast<int>(face)];
}

GLenum GlProperty(MaterialProperty property)
{
    constexpr GLenum properties[] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_AMBIENT_AND_DIFFUSE};
    return properties[static_cast<int>(property)];
}

void Vertex(Point3 p) { glVertex3f(p.x, p.y, p.z); }

void Normal(Point3 n) { glNormal3f(n.x, n.y, n.z); }

} // namespace

GlDrawSink::GlDrawSink() : quadric_(gluNewQuadric()) {}

GlDrawSink::~GlDrawSink() { gluDeleteQuadric(quadric_); }

void GlDrawSink::Material(DrawFace face, MaterialProperty property, const float rgba[4])
{
    glMaterialfv(GlFace(face), GlProperty(property), rgba);
}

void GlDrawSink::Shininess(DrawFace face, float shininess) { glMaterialf(GlFace(face), GL_SHININESS, shininess); }

void GlDrawSink::Colour(float red, float green, float blue) { glColor3f(red, green, blue); }

void GlDrawSink::PushMatrix() { glPushMatrix(); }

void GlDrawSink::PopMatrix() { glPopMatrix(); }

void GlDrawSink::Translate(Point3 offset) { glTranslatef(offset.x, offset.y, offset.z); }

void GlDrawSink::Rotate(float degrees, Point3 axis) { glRotatef(degrees, axis.x, axis.y, axis.z); }

void GlDrawSink::Sphere(float radius, int slices, int stacks) { gluSphere(quadric_, radius, slices, stacks); }

// GLU builds the cylinder from z = 0 to z = height, so the caller first translates to one end and
// rotates the z axis onto the wanted direction.
void GlDrawSink::Cylinder(float baseRadius, float topRadius, float height, int slices, int stacks)
{
    gluCylinder(quadric_, baseRadius, topRadius, height, slices, stacks);
}

void GlDrawSink::Triangle(Point3 normal, Point3 a, Point3 b, Point3 c)
{
    // The normal is set once before the vertices and holds for all three, which lights the face as
    // flat.
    glBegin(GL_TRIANGLES);
    Normal(normal);
    Vertex(a);
    Vertex(b);
    Vertex(c);
    glEnd();
}

void GlDrawSink::LineLoop(Point3 a, Point3 b, Point3 c)
{
    // The loop closes itself from c back to a. No normal is set, so the last one given still
    // applies.
    glBegin(GL_LINE_LOOP);
    Vertex(a);
    Vertex(b);
    Vertex(c);
    glEnd();
}

void GlDrawSink::Lines(const LineSegment* segments, int count)
{
    glBegin(GL_LINES);
    for (int i = 0; i < count; ++i) {
        Normal(segments[i].normal);
        Vertex(segments[i].from);
        Vertex(segments[i].to);
    }
    glEnd();
}

void GlDrawSink::PolygonModeFill() { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); }

void GlDrawSink::Label(Point3 position, char character)
{
    InitGlutOnce();
    // The position goes through the current matrices; when it is clipped, OpenGL marks it invalid
    // and no character appears.
    glRasterPos3f(position.x, position.y, position.z);
    glutBitmapCharacter(GLUT_BITMAP_HELVETICA_18, static_cast<unsigned char>(character));
}

} // namespace Tessera
