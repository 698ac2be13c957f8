// The 4x4 matrices of the 3D passes (the dancer's stage and the flight scene): column-major,
// for column vectors, the order the renderer's u_matrix takes; their products, and the cameras:
// a look-at view through a perspective lens.
#pragma once

#include <array>
#include <numbers>

namespace kav {

using Matrix4 = std::array<float, 16>;

constexpr float kDegree = static_cast<float>(std::numbers::pi) / 180.0f;

// a x b: b's transform first, then a's.
Matrix4 multiply(const Matrix4& a, const Matrix4& b);

struct Lens {
    float half_view_degrees = 0;  // half the vertical field of view
    float aspect = 4.0f / 3.0f;   // width / height
    float near = 1;               // clipping planes, in the scene's units
    float far = 100;
};

// Projection x view: the view looks from `eye` at `target` with `up` pointing up; a zero-length
// direction counts as length 1 rather than dividing by zero.
Matrix4 camera_matrix(const std::array<float, 3>& eye, const std::array<float, 3>& target,
                      const std::array<float, 3>& up, const Lens& lens);

}  // namespace kav
