// The math functions against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/d3dx/d3dx8math.h"

namespace {

// Calls the vector, quaternion, matrix, plane and mesh helpers with small inputs and compares the
// results, component by component, with constants or with a second way of computing the same
// thing. The expectNear overloads do the comparing; transform and aboutAxis turn the out-parameter
// calls into plain values. Points are row vectors, so in a product the left matrix acts first, and
// the expected numbers depend on that. The tests share no state and can run in any order.
constexpr float kPi = 3.14159265358979f;
constexpr float kTol = 1e-5f;

void expectNear(const D3DXVECTOR3& v, float x, float y, float z, float tol = kTol) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Compares signed components, so -q does not pass for q although both are the same rotation. That
// lets the slerp test see which sign comes out.
void expectNear(const D3DXQUATERNION& q, float x, float y, float z, float w) {
    EXPECT_NEAR(q.x, x, kTol);
    EXPECT_NEAR(q.y, y, kTol);
    EXPECT_NEAR(q.z, z, kTol);
    EXPECT_NEAR(q.w, w, kTol);
}

void expectNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float tol = kTol) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a(i, j), b(i, j), tol) << i << "," << j;
}

// Treats p as (x, y, z, 1) and divides the result by w, so it serves for projections as well as
// affine matrices.
D3DXVECTOR3 transform(const D3DXVECTOR3& p, const D3DXMATRIX& m) {
    D3DXVECTOR3 out;
    D3DXVec3TransformCoord(&out, &p, &m);
    return out;
}

// The axis is handed over as given, for instance (1, 2, 3), so bringing it to unit length is left
// to D3DXQuaternionRotationAxis. 90 degrees about x gives (sin 45, 0, 0, cos 45).
D3DXQUATERNION aboutAxis(float x, float y, float z, float degrees) {
    D3DXQUATERNION q;
    const D3DXVECTOR3 axis(x, y, z);
    D3DXQuaternionRotationAxis(&q, &axis, degrees * kPi / 180.0f);
    return q;
}

}  // namespace

TEST(Slerp, TakesTheShorterArcAndHandlesNearlyEqualRotations) {
    // The expected values below hold only if a default-constructed quaternion is (0, 0, 0, 1).
    const D3DXQUATERNION identity;
    const float h = std::sqrt(0.5f);
    D3DXQUATERNION out;

    const D3DXQUATERNION half(0, 0, 1, 0);  // 180 degrees about z
    // The two quaternions have dot product 0, so they lie 90 degrees apart as 4D vectors and both
    // weights are sin 45 / sin 90 = h.
    D3DXQuaternionSlerp(&out, &identity, &half, 0.5f);
    expectNear(out, 0, 0, h, h);  // 90 degrees about z

    // -q90 is the same rotation as q90: the arc to it is negated, giving +45 degrees.
    const D3DXQUATERNION minus90(0, 0, -h, -h);
    D3DXQuaternionSlerp(&out, &identity, &minus90, 0.5f);
    // A quaternion holds half the angle: 45 degrees is stored as 22.5, which is pi / 8.
    expectNear(out, 0, 0, std::sin(kPi / 8), std::cos(kPi / 8));

    // q to -q, and q to itself: the plain weights keep q (the sine weights would be 0/0).
    const D3DXQUATERNION q = aboutAxis(1, 2, 3, 70);
    const D3DXQUATERNION minusQ(-q.x, -q.y, -q.z, -q.w);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        // Without the sign flip, plain weights at t = 0.3 would give 0.7q - 0.3q = 0.4q, not q.
        D3DXQuaternionSlerp(&out, &q, &minusQ, t);
        expectNear(out, q.x, q.y, q.z, q.w);
        D3DXQuaternionSlerp(&out, &q, &q, t);
        expectNear(out, q.x, q.y, q.z, q.w);
    }

    // End points of an ordinary arc.
    const D3DXQUATERNION r = aboutAxis(0, 1, 0, 120);
    // The dot product of q and r is about 0.68, so no sign is flipped and t = 1 must give r itself
    // rather than -r.
    D3DXQuaternionSlerp(&out, &q, &r, 0.0f);
    expectNear(out, q.x, q.y, q.z, q.w);
    D3DXQuaternionSlerp(&out, &q, &r, 1.0f);
    expectNear(out, r.x, r.y, r.z, r.w);
}

TEST(QuaternionMultiply, FirstRotationThenSecond) {
    const D3DXQUATERNION x90 = aboutAxis(1, 0, 0, 90), y90 = aboutAxis(0, 1, 0, 90);
    D3DXQUATERNION product;
    D3DXQuaternionMultiply(&product, &x90, &y90);
    // The sign of z tells the two orders apart: x90 * y90 would give +0.5 there.
    expectNear(product, 0.5f, 0.5f, -0.5f, 0.5f);  // Hamilton y90 * x90, by hand

    // The matrix of the product is the matrix of the first times that of the second.
    D3DXMATRIX mx, my, mp;
    D3DXMatrixRotationQuaternion(&mx, &x90);
    D3DXMatrixRotationQuaternion(&my, &y90);
    D3DXMatrixRotationQuaternion(&mp, &product);
    expectNear(mp, mx * my);
}

TEST(MatrixRotationQuaternion, HasTheStatedElements) {
    // Not normalised on purpose: the elements follow the formula for any (x, y, z, w).
    const D3DXQUATERNION q(1, 2, 3, 4);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    // First row by the formula: 1 - 2(4 + 9) = -25, 2(1*2 + 3*4) = 28, 2(1*3 - 2*4) = -10. Four
    // different components make a transposed matrix or a swapped sign show up.
    const D3DXMATRIX expected(-25, 28, -10, 0, -20, -19, 20, 0, 22, 4, -9, 0, 0, 0, 0, 1);
    expectNear(m, expected);

    // About z it is the rotation about z: (1, 0, 0) turns towards +y.
    for (float degrees : {30.0f, 90.0f, -135.0f}) {
        D3DXMATRIX fromQ, fromZ;
        const D3DXQUATERNION z = aboutAxis(0, 0, 1, degrees);
        D3DXMatrixRotationQuaternion(&fromQ, &z);
        D3DXMatrixRotationZ(&fromZ, degrees * kPi / 180.0f);
        expectNear(fromQ, fromZ);
    }
    D3DXMATRIX z90;
    D3DXMatrixRotationZ(&z90, kPi / 2);
    expectNear(transform({1, 0, 0}, z90), 0, 1, 0);
}

TEST(MatrixMultiply, RowVectorsApplyTheLeftMatrixFirst) {
    D3DXMATRIX s, t, st;
    D3DXMatrixScaling(&s, 2, 3, 4);
    D3DXMatrixTranslation(&t, 1, 2, 3);
    // Scaling first gives (2, 3, 4), then moving gives (3, 5, 7). The other order moves to (2, 3,
    // 4) and scales that to (4, 9, 16).
    expectNear(transform({1, 1, 1}, s * t), 3, 5, 7);
    expectNear(transform({1, 1, 1}, t * s), 4, 9, 16);
    // Output may alias an input.
    st = s;
    // Fails if the multiply writes elements of the result before it has finished reading the left
    // input.
    D3DXMatrixMultiply(&st, &st, &t);
    expectNear(st, s * t);
    EXPECT_EQ(t(3, 0), 1.0f);  // translation lives in row 4
}

TEST(MatrixInverse, UndoesTheMatrixAndRefusesSingularOnes) {
    D3DXMATRIX s, r, t, m, inverse;
    D3DXMatrixScaling(&s, 2, 4, 8);
    D3DXMatrixRotationZ(&r, 0.5f);
    D3DXMatrixTranslation(&t, 1, -2, 3);
    m = s * r * t;
    float det = 0;
    ASSERT_EQ(D3DXMatrixInverse(&inverse, &det, &m), &inverse);
    // The scaling contributes 2 * 4 * 8 = 64; rotation and translation have determinant 1.
    EXPECT_NEAR(det, 64.0f, 1e-3f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    expectNear(m * inverse, identity);

    D3DXMATRIX flat, untouched;
    D3DXMatrixScaling(&flat, 1, 0, 1);
    D3DXMatrixIdentity(&untouched);
    D3DXMATRIX out = untouched;
    // A zero y scale makes the determinant 0. The call must return null and still store that
    // determinant, replacing the 64 from above, but leave the output matrix alone, hence the zero
    // tolerance below.
    EXPECT_EQ(D3DXMatrixInverse(&out, &det, &flat), nullptr);
    EXPECT_EQ(det, 0.0f);
    expectNear(out, untouched, 0.0f);
}

TEST(ViewAndProjection, LookAtAndPerspectiveAreLeftHanded) {
    D3DXMATRIX view;
    const D3DXVECTOR3 up(0, 1, 0);
    D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    expectNear(transform(eye, view), 0, 0, 0);
    // The target lands at positive z, in front of the camera, which is what makes the view
    // left-handed.
    expectNear(transform(at, view), 0, 0, 5);

    // Looking along +x: the camera's right is world -z.
    eye = {0, 0, 0};
    at = {1, 0, 0};
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    expectNear(transform({5, 0, 0}, view), 0, 0, 5);
    // Right is up cross forward: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    expectNear(transform({0, 0, -1}, view), 1, 0, 0);
    expectNear(transform({0, 2, 0}, view), 0, 2, 0);

    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 2, 1.0f, 1.0f, 101.0f);
    // The scale is cot 45 = 1, the depth factor 101 / (101 - 1) = 1.01, and the offset -1 * 1.01.
    // The 1 in the third row copies z into w for the later divide.
    const D3DXMATRIX expected(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0);
    expectNear(projection, expected);
    expectNear(transform({0, 0, 1}, projection), 0, 0, 0);    // near plane: depth 0
    expectNear(transform({0, 0, 101}, projection), 0, 0, 1);  // far plane: depth 1
    // Depth at z = 10 is (10 * 1.01 - 1.01) / 10 = 0.909.
    expectNear(transform({10, 10, 10}, projection), 1, 1, 0.909f);  // corner of the view

    float aspect;
    const DWORD bits = 0x3FAAAA8F;
    // Copying the bytes gives a float with exactly these bits; reading the DWORD through a float
    // pointer would be undefined behaviour.
    std::memcpy(&aspect, &bits, sizeof aspect);
    D3DXMatrixPerspectiveFovLH(&projection, kPi / 2, aspect, 1.0f, 101.0f);
    EXPECT_NEAR(projection(0, 0), 1.0f / aspect, kTol);
}

TEST(Vectors, TransformCoordDividesByWAndNormaliseKeepsZero) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m(3, 3) = 2;
    m(3, 0) = 4;
    // Here w is 2, so x = (2 + 4) / 2 = 3: the offset is divided too.
    expectNear(transform({2, 4, 6}, m), 3, 2, 3);

    D3DXVECTOR3 n;
    const D3DXVECTOR3 v(3, 0, -4), zero(0, 0, 0);
    expectNear(*D3DXVec3Normalize(&n, &v), 0.6f, 0, -0.8f);
    // A zero vector has no direction; it must come back as exact zeros, not as the result of 0 /
    // 0.
    expectNear(*D3DXVec3Normalize(&n, &zero), 0, 0, 0, 0.0f);
}

TEST(PlaneFromPoints, NormalFollowsTheWindingAndIsUnitLength) {
    struct Case {
        D3DXVECTOR3 p1, p2, p3;
        D3DXPLANE expected;
    };
    // The normal is (p2 - p1) x (p3 - p1) and d is minus the normal dotted with p1. For the second
    // case the cross product is (0, 0, 15), scaled to (0, 0, 1), so d = -2; swapping p2 and p3 in
    // the third flips all signs.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1, 0}},
        {{0, 0, 2}, {3, 0, 2}, {0, 5, 2}, {0, 0, 1, -2}},
        {{0, 0, 2}, {0, 5, 2}, {3, 0, 2}, {0, 0, -1, 2}},
        {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 0, 0, -1}},
    };
    for (const auto& c : cases) {
        D3DXPLANE plane;
        D3DXPlaneFromPoints(&plane, &c.p1, &c.p2, &c.p3);
        EXPECT_NEAR(plane.a, c.expected.a, kTol);
        EXPECT_NEAR(plane.b, c.expected.b, kTol);
        EXPECT_NEAR(plane.c, c.expected.c, kTol);
        EXPECT_NEAR(plane.d, c.expected.d, kTol);
        EXPECT_NEAR(D3DXPlaneDotCoord(&plane, &c.p3), 0.0f, kTol);
    }
}

TEST(BoundingSphere, MeanCentreAndLargestDistanceOverTheVertexStride) {
    struct Vertex {
        float position[3], normal[3], uv[2];
    };
    static_assert(sizeof(Vertex) == 32);
    // The stride is derived from the vertex format alone, so it has to equal sizeof(Vertex) before
    // the sphere call below can step through the array correctly.
    ASSERT_EQ(D3DXGetFVFVertexSize(0x112), 32u);
    EXPECT_EQ(D3DXGetFVFVertexSize(0x144), 28u);
    EXPECT_EQ(D3DXGetFVFVertexSize(0x1C4), 32u);
    // Normals and texture coordinates far away must not count.
    const Vertex vertices[] = {{{0, 0, 0}, {99, 99, 99}, {9, 9}},
                               {{2, 0, 0}, {99, 99, 99}, {9, 9}},
                               {{0, 4, 0}, {99, 99, 99}, {9, 9}},
                               {{2, 4, 6}, {99, 99, 99}, {9, 9}}};
    D3DXVECTOR3 centre;
    float radius = 0;
    ASSERT_EQ(D3DXComputeBoundingSphere(vertices, 4, 0x112, &centre, &radius), S_OK);
    // Means of the positions: x = 4 / 4, y = 8 / 4, z = 6 / 4. The farthest vertex is (2, 4, 6),
    // off by (1, 2, 4.5).
    expectNear(centre, 1, 2, 1.5f);
    EXPECT_NEAR(radius, std::sqrt(1.0f + 4.0f + 4.5f * 4.5f), kTol);

    // With no vertices the call fails but still writes its outputs: centre zero and radius 1,
    // replacing the values of the call before.
    EXPECT_EQ(D3DXComputeBoundingSphere(vertices, 0, 0x112, &centre, &radius),
              D3DERR_INVALIDCALL);
    expectNear(centre, 0, 0, 0, 0.0f);
    EXPECT_EQ(radius, 1.0f);
}
