#pragma once

// Exact ray tests against Bullet's primitive shapes. Bullet's own convex ray casts are iterative and,
// on long or large boxes such as roads and ground slabs, either drift by centimetres or miss outright;
// suspension rays and line-of-sight checks need the exact answer. Internal to the physics folder.

#include <btBulletCollisionCommon.h>

namespace engine {

enum class RayShapeResult { Miss, Hit, Unsupported };

/// Tests the ray `from + dir·t` (unit `dir`, 0 ≤ t ≤ maxT) against a box, sphere or capsule placed at
/// `xf`. A ray that starts inside the shape misses it. On a hit `t` and the world `normal` are set.
/// Other shape types return Unsupported.
RayShapeResult RayTestPrimitive(const btCollisionShape& shape, const btTransform& xf, const btVector3& from,
                                const btVector3& dir, btScalar maxT, btScalar& t, btVector3& normal);

}  // namespace engine
