/*
 * Finds where a ray first enters a box, sphere or capsule by solving for the distance directly,
 * without iteration. RayTestPrimitive moves the ray into the shape's own frame, picks a solver by
 * shape type and turns the resulting normal back to world axes. The solvers work with the shape
 * centred on the origin, and the capsule solver reuses the sphere one for its ends.
 */
#include "platform/physics/ray_shapes.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// Clips the ray against three pairs of parallel faces: it enters the box at the latest entry and
// leaves at the earliest exit. With half 1, o.x = -3 and d.x = 1, the x faces give 2 and 4, so t =
// 2 with normal -x.
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& half, btScalar maxT, btScalar& t,
            btVector3& normal) {
    btScalar tmin = -std::numeric_limits<btScalar>::infinity();
    btScalar tmax = std::numeric_limits<btScalar>::infinity();
    int axis = -1;
    btScalar side = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, and dividing by d[i] would blow
        // up. It either runs between them, leaving the range unchanged, or misses the box.
        if (std::fabs(d[i]) < btScalar(1e-12)) {
            if (o[i] < -half[i] || o[i] > half[i])
                return false;
            continue;
        }
        btScalar t1 = (-half[i] - o[i]) / d[i];
        btScalar t2 = (half[i] - o[i]) / d[i];
        btScalar s = -1;  // entering through the -half face
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            side = s;
        }
        tmax = std::min(tmax, t2);
        if (tmin > tmax)
            return false;
    }
    // A negative tmin means the origin is inside the box or the box lies behind it. The axis stays
    // -1 only when the direction is near zero on all three axes.
    if (axis < 0 || tmin < 0 || tmin > maxT)
        return false;
    t = tmin;
    normal = btVector3(0, 0, 0);
    normal[axis] = side;
    return true;
}

bool RaySphere(const btVector3& o, const btVector3& d, btScalar r, btScalar maxT, btScalar& t,
               btVector3& normal) {
    const btScalar c = o.length2() - r * r;
    // Rejecting origins inside or on the sphere also leaves both roots with the same sign, so a
    // negative near root means the sphere is behind.
    if (c <= 0)
        return false;
    const btScalar b = o.dot(d);
    // The quadratic has no leading coefficient because d is unit length. From o = (0, 0, -5) along
    // +z with r = 1, c = 24, b = -5 and disc = 1, giving a hit at 4.
    const btScalar disc = b * b - c;
    if (disc < 0)
        return false;
    const btScalar hit = -b - std::sqrt(disc);
    if (hit < 0 || hit > maxT)
        return false;
    t = hit;
    normal = (o + d * hit) / r;
    return true;
}

bool RayCapsule(const btVector3& o, const btVector3& d, int up, btScalar r, btScalar halfHeight,
                btScalar maxT, btScalar& t, btVector3& normal) {
    // Inside when the origin is within r of the capsule's core segment.
    btVector3 core(0, 0, 0);
    core[up] = std::clamp(o[up], -halfHeight, halfHeight);
    if ((o - core).length2() <= r * r)
        return false;

    bool found = false;
    btScalar best = maxT;
    // The side: an infinite cylinder about the axis, limited to the segment.
    btVector3 op = o;
    op[up] = 0;
    btVector3 dp = d;
    dp[up] = 0;
    const btScalar a = dp.length2();
    // A ray almost parallel to the axis can't be divided by a; only the caps can stop it.
    if (a > btScalar(1e-12)) {
        const btScalar b = op.dot(dp);
        const btScalar c = op.length2() - r * r;
        const btScalar disc = b * b - a * c;
        if (disc >= 0) {
            const btScalar hit = (-b - std::sqrt(disc)) / a;
            const btScalar y = o[up] + d[up] * hit;
            // A cylinder hit beyond the segment's ends is not on the capsule, so it is left for
            // the caps to decide.
            if (hit >= 0 && hit <= best && y >= -halfHeight && y <= halfHeight) {
                best = hit;
                normal = (op + dp * hit) / r;
                found = true;
            }
        }
    }
    // The caps.
    for (btScalar end : {-halfHeight, halfHeight}) {
        btVector3 centre(0, 0, 0);
        centre[up] = end;
        btScalar hit;
        btVector3 n;
        // Passing best as the limit lets a cap replace the side hit only when it is no farther.
        // Whole spheres can be tested because their inner halves lie within the capsule and are
        // never reached first.
        if (RaySphere(o - centre, d, r, best, hit, n) && hit <= best) {
            best = hit;
            normal = n;
            found = true;
        }
    }
    if (!found)
        return false;
    t = best;
    return true;
}

}  // namespace

RayShapeResult RayTestPrimitive(const btCollisionShape& shape, const btTransform& xf, const btVector3& from,
                                const btVector3& dir, btScalar maxT, btScalar& t, btVector3& normal) {
    const btVector3 o = xf.invXform(from);
    // The transpose undoes the rotation only while the basis has no scale; lengths are then kept,
    // so t and maxT mean the same in both frames.
    const btVector3 d = xf.getBasis().transpose() * dir;
    btVector3 n;
    bool hit;
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            hit = RayBox(o, d, static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), maxT, t, n);
            break;
        case SPHERE_SHAPE_PROXYTYPE:
            hit = RaySphere(o, d, static_cast<const btSphereShape&>(shape).getRadius(), maxT, t, n);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            hit = RayCapsule(o, d, capsule.getUpAxis(), capsule.getRadius(), capsule.getHalfHeight(), maxT, t,
                             n);
            break;
        }
        default:
            return RayShapeResult::Unsupported;
    }
    if (!hit)
        return RayShapeResult::Miss;
    normal = xf.getBasis() * n;
    return RayShapeResult::Hit;
}

}  // namespace engine
