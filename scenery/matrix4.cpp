/*
 * Builds the matrix that takes scene points to clip space: the vector helpers make an orthogonal
 * set of view axes, and camera_matrix multiplies the perspective projection by that view.
 */
#include "scenery/matrix4.h"

#include <cmath>

namespace kav {

namespace {

using Vec3 = std::array<float, 3>;

Vec3 subtract(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Unit length; a zero vector keeps its (zero) components.
Vec3 unit(const Vec3& v) {
    float length = std::sqrt(dot(v, v));
    if (length == 0.0f) length = 1.0f;
    return {v[0] / length, v[1] / length, v[2] / length};
}

}  // namespace

Matrix4 multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 out{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            // Element (row, column) lies at column * 4 + row, so this is row of a times column of
            // b.
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            out[column * 4 + row] = sum;
        }
    }
    return out;
}

Matrix4 camera_matrix(const Vec3& eye, const Vec3& target, const Vec3& up, const Lens& lens) {
    // The look-at view: rows s, u, -f.
    const Vec3 f = unit(subtract(target, eye));
    const Vec3 s = unit(cross(f, up));
    // Needs no scaling: s and f are perpendicular, and of unit length unless a direction was zero.
    const Vec3 u = cross(s, f);
    const Matrix4 view = {s[0], u[0], -f[0], 0, s[1], u[1], -f[1], 0, s[2], u[2], -f[2], 0,
                          -dot(s, eye), -dot(u, eye), dot(f, eye), 1};
    const float cotangent = 1.0f / std::tan(lens.half_view_degrees * kDegree);
    Matrix4 projection{};
    projection[0] = cotangent / lens.aspect;
    projection[5] = cotangent;
    // Depth runs from -1 at the near plane to 1 at the far one. For 1 and 16 the terms are -17/15
    // and -32/15, so z = -16 gives 16, divided by w = 16.
    projection[10] = (lens.far + lens.near) / (lens.near - lens.far);
    projection[11] = -1.0f;
    projection[14] = 2.0f * lens.far * lens.near / (lens.near - lens.far);
    return multiply(projection, view);
}

}  // namespace kav
