#include "imaging/kernels/WireSphere.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

void makeCircleTable(double*& sines, double*& cosines, int n)
{
    const int size = std::abs(n);
    sines = new (std::nothrow) double[static_cast<std::size_t>(size) + 1]();
    cosines = new (std::nothrow) double[static_cast<std::size_t>(size) + 1]();
    if (sines == nullptr || cosines == nullptr) {
        // Both or neither: a caller that finds one table must find the other.
        delete[] sines;
        delete[] cosines;
        sines = nullptr;
        cosines = nullptr;
        return;
    }
    const double step = 2.0 * std::numbers::pi / (n == 0 ? 1 : n);
    sines[0] = 0.0;
    cosines[0] = 1.0;
    for (int i = 1; i < size; ++i) {
        sines[i] = std::sin(step * i);
        cosines[i] = std::cos(step * i);
    }
    sines[size] = sines[0];
    cosines[size] = cosines[0];
}

void drawWireSphere(double radius, int slices, int stacks)
{
    double* s1 = nullptr;
    double* c1 = nullptr;
    double* s2 = nullptr;
    double* c2 = nullptr;
    makeCircleTable(s1, c1, -slices);
    makeCircleTable(s2, c2, 2 * stacks);
    if (s1 != nullptr && s2 != nullptr) {
        // Latitude circles; their normals are deliberately left unscaled by r.
        for (int i = 1; i < stacks; ++i) {
            const double z = c2[i];
            const double r = s2[i];
            glBegin(GL_LINE_LOOP);
            for (int j = 0; j <= slices; ++j) {
                glNormal3d(c1[j], s1[j], z);
                glVertex3d(c1[j] * r * radius, s1[j] * r * radius, z * radius);
            }
            glEnd();
        }
        // Meridians from pole to pole.
        for (int i = 0; i < slices; ++i) {
            glBegin(GL_LINE_STRIP);
            for (int j = 0; j <= stacks; ++j) {
                const double x = c1[i] * s2[j];
                const double y = s1[i] * s2[j];
                const double z = c2[j];
                glNormal3d(x, y, z);
                glVertex3d(x * radius, y * radius, z * radius);
            }
            glEnd();
        }
    }
    delete[] s1;
    delete[] c1;
    delete[] s2;
    delete[] c2;
}
