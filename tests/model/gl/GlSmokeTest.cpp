// The model drawn through OpenGL on a virtual display: a display list of a
// crystal with atoms, a molecule and a polyhedron compiles, runs without a
// GL error and paints the frame.
#include "model/Crystal.h"
#include "model/ZPolyhedron.h"
#include "model/gl/GlDrawSink.h"
#include "model/gl/GlutInit.h"
#include "../PointCrystal.h"
#include "support/ZMatrixFixtures.h"

#include <GL/freeglut.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <vector>

using namespace Tessera;
using Testing::PointCrystal;

namespace {

constexpr int Size = 256;

// A double-buffered GLUT window of Size x Size with a perspective looking
// at the origin from 40 A away, one light, a black background.
class GlWindow {
public:
    GlWindow()
    {
        InitGlutOnce();
        glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGB | GLUT_DEPTH);
        glutInitWindowSize(Size, Size);
        window_ = glutCreateWindow("orrery");
        glutDisplayFunc([] {});
        for (int i = 0; i < 10; ++i) glutMainLoopEvent();
        glViewport(0, 0, Size, Size);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(45, 1, 1, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTranslatef(0, 0, -40);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    ~GlWindow() { glutDestroyWindow(window_); }

    // Pixels of the back buffer that are not the clear colour.
    int PaintedPixels() const
    {
        std::vector<unsigned char> pixels(3 * Size * Size);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, Size, Size, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        int painted = 0;
        for (int i = 0; i < Size * Size; ++i)
            painted += pixels[3 * i] != 0 || pixels[3 * i + 1] != 0 || pixels[3 * i + 2] != 0;
        return painted;
    }

private:
    int window_;
};

} // namespace

TEST(GlSmoke, CrystalDisplayListCompilesAndPaints)
{
    GlWindow window;
    PointCrystal crystal("F m -3 m", 5.6402f, 5.6402f, 5.6402f);
    crystal.AddAtom(0, 0, 0, "Na1", crystal.AddAtomPower("Na", "Na", 1.6f));
    crystal.AddAtom(0.5f, 0.5f, 0.5f, "Cl1", crystal.AddAtomPower("Cl", "Cl", 1.2f));
    {
        ConsoleCapture quiet;
        const ZMatrixFixtures::Naproxen naproxen = ZMatrixFixtures::AddNaproxen(*crystal);
        crystal->AddScatterer(new ZPolyhedron(1, *crystal, 0.25f, 0.25f, 0.25f, "octahedron", *naproxen.carbon,
                                              *naproxen.oxygen, 1.4f, 1, 0, 0, 0));
    }

    GlDrawSink sink;
    DrawSink* previous = SetDrawSink(&sink);
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glPushMatrix();
    crystal->DrawOpenGL(false, -0.1f, 1.1f, -0.1f, 1.1f, -0.1f, 1.1f);
    glPopMatrix();
    glEndList();
    SetDrawSink(previous);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    glCallList(list);
    glFinish();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_GT(window.PaintedPixels(), 100);
    glDeleteLists(list, 1);
}
