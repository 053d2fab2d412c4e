/*
 * Turns collider descriptions into Bullet shapes and collision objects, and keeps both in step as
 * colliders are created, edited, moved and destroyed. BuildShape makes the shape; after that a
 * collider either gets an object of its own through PlaceCollider and AddStandalone, or is a child
 * of its body's compound and has no object. Edits therefore branch on whether the record has an
 * object. Bullet holds raw pointers into each ColliderRec, so records live on the heap, and the
 * shape and object must leave the world before they are freed. Changes wake the neighbourhood and
 * drop old pairs before anything is taken out.
 */
#include "platform/physics/physics_world_impl.hpp"

#include <algorithm>
#include <limits>

namespace engine {

// Shapes and standalone objects ----------------------------------------------------------------------

bool PhysicsWorld::Impl::BuildShape(ColliderRec& c, bool allowConcave) {
    // Bad sizes are replaced by usable ones and the build goes on. It returns false only for a
    // mesh without usable triangles, and then c.shape is left null, so the caller must drop the
    // collider or build another description.
    ShapeDesc& s = c.desc.shape;
    // Rebuilds of the same description stay quiet: its problems were reported the first time.
    const bool quiet = c.reported;
    c.reported = true;
    // Sizes use the magnitude of the scale, so a mirrored collider (-2 on one axis) is as large as
    // one scaled by 2.
    const glm::vec3 scale = glm::abs(c.desc.scale);
    if (!Finite(scale) || scale.x < kMinSize || scale.y < kMinSize || scale.z < kMinSize) {
        if (!quiet)
            Log::Error("PhysicsWorld: collider {} has scale ({}, {}, {}); using at least {}", c.id,
                       c.desc.scale.x, c.desc.scale.y, c.desc.scale.z, kMinSize);
    }
    // One non-finite component turns the whole scale into 1; otherwise just the axes that are too
    // small are raised.
    const glm::vec3 sc = glm::max(Finite(scale) ? scale : glm::vec3(1.f), glm::vec3(kMinSize));
    // The signed scale is used here, so mirroring moves the centre to the other side: centre x of
    // 1 with scale -2 gives an offset of -2.
    c.shapeOffset = Finite(s.center) ? s.center * c.desc.scale : glm::vec3(0.f);
    c.triangles.reset();
    c.shape.reset();

    switch (s.type) {
        case ShapeType::Box: {
            // Bullet boxes take half extents: size 2 with scale 3 gives 3.
            glm::vec3 half = s.size * sc * 0.5f;
            if (!Finite(half) || half.x < kMinSize || half.y < kMinSize || half.z < kMinSize) {
                if (!quiet)
                    Log::Error("PhysicsWorld: box collider {} has size ({}, {}, {}); using at least {} m",
                               c.id, s.size.x, s.size.y, s.size.z, 2 * kMinSize);
                half = glm::max(Finite(half) ? half : glm::vec3(0.5f), glm::vec3(kMinSize));
            }
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // The margin is capped at a fifth of the thinnest half extent so that it can't swallow
            // a thin box: a half extent of 0.1 allows at most 0.02.
            box->setMargin(std::min(kBoxMargin, 0.2f * std::min({half.x, half.y, half.z})));
            c.volume = 8.f * half.x * half.y * half.z;
            c.shape = std::move(box);
            break;
        }
        case ShapeType::Sphere: {
            // A sphere can't be stretched, so the largest axis wins: radius 0.5 under scale (1, 2,
            // 3) becomes 1.5.
            float r = s.radius * std::max({sc.x, sc.y, sc.z});
            // Written as a negated comparison because NaN fails every comparison and so lands here
            // too.
            if (!(r >= kMinSize) || !std::isfinite(r)) {
                if (!quiet)
                    Log::Error("PhysicsWorld: sphere collider {} has radius {}; using {} m", c.id, s.radius,
                               kMinSize);
                r = kMinSize;
            }
            c.volume = 4.f / 3.f * kPi * r * r * r;
            c.shape = std::make_unique<btSphereShape>(r);
            break;
        }
        case ShapeType::Capsule: {
            const int axis = std::clamp(s.direction, 0, 2);
            if (axis != s.direction && !quiet)
                Log::Error("PhysicsWorld: capsule collider {} has axis {}", c.id, s.direction);
            // The radius follows the larger of the two axes across the capsule, and the height
            // follows the axis along it.
            const float across = axis == 0   ? std::max(sc.y, sc.z)
                                 : axis == 1 ? std::max(sc.x, sc.z)
                                             : std::max(sc.x, sc.y);
            float r = s.radius * across;
            float h = s.height * sc[axis];
            if (!(r >= kMinSize) || !std::isfinite(r) || !std::isfinite(h)) {
                if (!quiet)
                    Log::Error("PhysicsWorld: capsule collider {} has radius {}, height {}", c.id, s.radius,
                               s.height);
                r = std::isfinite(r) ? std::max(r, kMinSize) : kMinSize;
                // Without a usable height the capsule shrinks to a sphere, two radii tall.
                h = std::isfinite(h) ? h : 2.f * r;
            }
            // The described height includes both caps, while Bullet wants just the distance
            // between the cap centres. Height 2 with radius 0.5 gives 1; a height below two radii
            // gives 0, which is a sphere.
            const float cylinder = std::max(h - 2.f * r, 0.f);
            c.volume = kPi * r * r * cylinder + 4.f / 3.f * kPi * r * r * r;
            if (axis == 0) {
                c.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            } else if (axis == 1) {
                c.shape = std::make_unique<btCapsuleShape>(r, cylinder);
            } else {
                c.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            }
            break;
        }
        case ShapeType::Mesh: {
            if (!s.mesh || s.mesh->vertices.empty() || s.mesh->indices.size() < 3) {
                if (!quiet)
                    Log::Error("PhysicsWorld: mesh collider {} has no triangles", c.id);
                return false;
            }
            const auto& verts = s.mesh->vertices;
            glm::vec3 lo(std::numeric_limits<float>::max());
            glm::vec3 hi(std::numeric_limits<float>::lowest());
            for (const glm::vec3& v : verts) {
                lo = glm::min(lo, v * c.desc.scale);
                hi = glm::max(hi, v * c.desc.scale);
            }
            const glm::vec3 extent = glm::max(hi - lo, glm::vec3(kMinSize));
            // A mesh counts with the volume of its bounding box, not its true volume. The minimum
            // extent keeps a flat mesh from having none.
            c.volume = extent.x * extent.y * extent.z;
            // Concave triangles are used only if the description wants them and the caller allows
            // them; otherwise the vertices become a hull.
            const bool convex = s.convex || !allowConcave;
            if (!s.convex && !allowConcave && !quiet) {
                Log::Error(
                    "PhysicsWorld: mesh collider {} on a dynamic body must be convex; using its convex hull",
                    c.id);
            }
            if (convex) {
                auto hull = std::make_unique<btConvexHullShape>();
                for (const glm::vec3& v : verts)
                    if (Finite(v))
                        hull->addPoint(ToBt(v), false);
                // The points went in without updating the bounds, so they are computed once here
                // instead of after each vertex.
                hull->recalcLocalAabb();
                hull->setLocalScaling(ToBt(c.desc.scale));
                hull->setMargin(kHullMargin);
                c.shape = std::move(hull);
            } else {
                auto tris = std::make_unique<btTriangleMesh>();
                const auto& idx = s.mesh->indices;
                int skipped = 0;
                // Leftover indices that don't fill a triangle are ignored: 7 indices give two
                // triangles.
                for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
                    if (idx[i] >= verts.size() || idx[i + 1] >= verts.size() || idx[i + 2] >= verts.size()) {
                        ++skipped;
                        continue;
                    }
                    tris->addTriangle(ToBt(verts[idx[i]]), ToBt(verts[idx[i + 1]]), ToBt(verts[idx[i + 2]]));
                }
                if (skipped && !quiet)
                    Log::Error("PhysicsWorld: mesh collider {}: {} triangles index past the vertices", c.id,
                               skipped);
                if (tris->getNumTriangles() == 0) {
                    if (!quiet)
                        Log::Error("PhysicsWorld: mesh collider {} has no valid triangles", c.id);
                    return false;
                }
                // The shape refers to the triangle mesh without owning it, so c.triangles must
                // live as long as c.shape.
                auto bvh = std::make_unique<btBvhTriangleMeshShape>(tris.get(), true);
                bvh->setLocalScaling(ToBt(c.desc.scale));
                c.triangles = std::move(tris);
                c.shape = std::move(bvh);
            }
            break;
        }
    }
    c.volume = std::max(c.volume, 1e-9f);
    // The shape points to the ColliderRec, whereas the collision object's user pointer is the
    // ObjectRec inside it (see PlaceCollider). Code reading either must cast to the matching type.
    c.shape->setUserPointer(&c);
    c.shape->setUserIndex(static_cast<int>(c.id));
    return true;
}

void PhysicsWorld::Impl::AddStandalone(ColliderRec& c) {
    if (!c.object || c.inWorld)
        return;
    c.inWorld = true;
    if (c.body) {
        // Group and mask have all bits set, so Bullet's own filter rejects nothing here; layers
        // travel in objectRec.layerBits.
        world->addCollisionObject(c.object.get(), -1, -1);
        // Come anew (or back) onto a sleeping body: its pairs are looked at once.
        if (!c.body->rb->isActive())
            c.poked = true;
        return;
    }
    // A static collider lives in the broadphase only: the world's passes over its objects in every step
    // (bounds, islands, kinematic state) never visit it. Queries and pairing go through the broadphase.
    c.object->forceActivationState(ISLAND_SLEEPING);
    btVector3 lo, hi;
    c.object->getCollisionShape()->getAabb(c.object->getWorldTransform(), lo, hi);
    // Creating the proxy by hand skips the world's object array, so the object's array index stays
    // negative. RemoveStandalone relies on that to choose how to take it out.
    c.object->setBroadphaseHandle(broadphase.createProxy(lo, hi, c.object->getCollisionShape()->getShapeType(),
                                                         c.object.get(), -1, -1, &dispatcher));
    PokeFollowersTouching(*c.object);
}

void PhysicsWorld::Impl::RemoveStandalone(ColliderRec& c) {
    if (c.object && c.inWorld) {
        if (c.object->getWorldArrayIndex() >= 0) {
            world->removeCollisionObject(c.object.get());
        } else if (btBroadphaseProxy* proxy = c.object->getBroadphaseHandle()) {
            // Cached pairs point at the proxy, so they are cleaned out while it still exists.
            broadphase.getOverlappingPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
            broadphase.destroyProxy(proxy, &dispatcher);
            // A stale handle would make a later removal destroy the same proxy twice.
            c.object->setBroadphaseHandle(nullptr);
        }
    }
    c.inWorld = false;
}

void PhysicsWorld::Impl::RefreshStandalone(ColliderRec& c) {
    if (!c.inWorld)
        return;
    // Going out and in again gives the object a new proxy, so its pairs are formed anew under the
    // current layer.
    RemoveStandalone(c);
    AddStandalone(c);
}

// Makes the Bullet side of a collider that is not a child of a compound: static colliders, triggers
// (ghosts) and meshes moving with a kinematic body.
void PhysicsWorld::Impl::PlaceCollider(ColliderRec& c) {
    // Needs a shape from BuildShape and leaves the object outside the world; AddStandalone has to
    // follow.
    c.objectRec = ObjectRec{c.body, &c, LayerBit(c.desc.layer), c.desc.isTrigger};
    if (c.desc.isTrigger) {
        c.object = std::make_unique<btGhostObject>();
    } else {
        c.object = std::make_unique<btCollisionObject>();
    }
    c.object->setCollisionShape(c.shape.get());
    c.object->setUserPointer(&c.objectRec);
    int flags = c.object->getCollisionFlags();
    if (c.desc.isTrigger) {
        // Triggers report overlaps but push nothing; solid colliders instead ask for Bullet's
        // contact-added callback.
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    } else {
        flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    }
    if (c.body) {
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    } else {
        flags |= btCollisionObject::CF_STATIC_OBJECT;
    }
    c.object->setCollisionFlags(flags);
    c.object->setFriction(c.desc.friction);
    c.object->setRestitution(c.desc.bounciness);
    c.object->setWorldTransform(StandaloneTransform(c));
    // A follower sleeps and wakes with its body (see SetFollowersAwake).
    if (c.body)
        c.object->forceActivationState(c.body->rb->isActive() ? ACTIVE_TAG : ISLAND_SLEEPING);
}

// Colliders --------------------------------------------------------------------------------------------

ColliderId PhysicsWorld::CreateCollider(const ColliderDesc& desc) {
    BodyRec* body = nullptr;
    if (desc.body != kNoId) {
        body = impl_->FindBody(desc.body, "CreateCollider");
        if (!body)
            return kNoId;
    }
    if (desc.layer < 0 || desc.layer >= kLayerCount) {
        Log::Error("PhysicsWorld::CreateCollider: layer {} is outside 0..31", desc.layer);
        return kNoId;
    }
    auto c = std::make_unique<ColliderRec>();
    // The id is used up even if the build below fails, so ids can have gaps but are not handed out
    // twice.
    c->id = impl_->nextCollider++;
    c->desc = desc;
    c->world = impl_.get();
    c->body = body;
    if (body) {
        const bool concave = desc.shape.type == ShapeType::Mesh && !desc.shape.convex;
        // Concave meshes are allowed on kinematic bodies and for triggers. Building now lets a
        // mesh without triangles be refused before the map or the body knows of it.
        if (!impl_->BuildShape(*c, !concave || body->kinematic || desc.isTrigger))
            return kNoId;
        // Moving the unique_ptr into the map leaves the record where it is, so this pointer stays
        // good for the body's list.
        ColliderRec* raw = c.get();
        impl_->colliders.emplace(c->id, std::move(c));
        body->attached.push_back(raw);
        impl_->RebuildBody(*body);
        return raw->id;
    }
    if (!impl_->BuildShape(*c, true))
        return kNoId;
    impl_->PlaceCollider(*c);
    impl_->AddStandalone(*c);
    const ColliderId id = c->id;
    impl_->colliders.emplace(id, std::move(c));
    return id;
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
    ColliderRec* c = impl_->FindCollider(id, "DestroyCollider");
    if (!c)
        return;
    // Must run while the collider is still in place, or the bodies resting on it would not be
    // found.
    impl_->WakeAround(*c);
    impl_->DropPairsOf(id);
    impl_->RemoveStandalone(*c);
    BodyRec* body = c->body;
    if (body) {
        // Relies on a collider with a body being in that body's attached list; erasing an entry
        // that isn't there would be undefined.
        body->attached.erase(std::find(body->attached.begin(), body->attached.end(), c));
        // The body leaves the world before its collider goes, and RebuildBody sets it up again
        // from the remaining ones.
        impl_->RemoveBodyFromWorld(*body);
    }
    c->object.reset();
    // Holds the record, and with it the shape, until the function returns, so it outlives the
    // rebuild below even though the map has forgotten it.
    auto owned = std::move(impl_->colliders.at(id));
    impl_->colliders.erase(id);
    if (body)
        impl_->RebuildBody(*body);
}

void PhysicsWorld::UpdateCollider(ColliderId id, const ColliderDesc& desc) {
    ColliderRec* c = impl_->FindCollider(id, "UpdateCollider");
    if (!c)
        return;
    // The body and layer are checked before anything changes, so a refused update leaves the
    // collider as it was.
    BodyRec* newBody = nullptr;
    if (desc.body != kNoId) {
        newBody = impl_->FindBody(desc.body, "UpdateCollider");
        if (!newBody)
            return;
    }
    if (desc.layer < 0 || desc.layer >= kLayerCount) {
        Log::Error("PhysicsWorld::UpdateCollider: layer {} is outside 0..31", desc.layer);
        return;
    }
    impl_->WakeAround(*c);
    impl_->DropPairsOf(id);
    impl_->RemoveStandalone(*c);
    c->object.reset();
    BodyRec* oldBody = c->body;
    if (oldBody)
        oldBody->attached.erase(std::find(oldBody->attached.begin(), oldBody->attached.end(), c));
    const ColliderDesc previous = c->desc;
    c->desc = desc;
    // A new description may have new problems, so its first build logs again.
    c->reported = false;
    c->body = newBody;
    c->childIndex = -1;
    if (!newBody) {
        if (!impl_->BuildShape(*c, true)) {
            Log::Error("PhysicsWorld::UpdateCollider: collider {} keeps its previous shape", id);
            // The failed attempt has already set reported, so rebuilding the old description is
            // quiet. Its body is cleared to match c->body, which is null in this branch.
            c->desc = previous;
            c->desc.body = kNoId;
            impl_->BuildShape(*c, true);
        }
        impl_->PlaceCollider(*c);
        impl_->AddStandalone(*c);
    } else {
        newBody->attached.push_back(c);
        impl_->RebuildBody(*newBody);
    }
    // When the body stays the same, the rebuild above has already covered it.
    if (oldBody && oldBody != newBody)
        impl_->RebuildBody(*oldBody);
}

bool PhysicsWorld::HasCollider(ColliderId id) const {
    return impl_->colliders.count(id) != 0;
}

const ColliderDesc* PhysicsWorld::GetColliderDesc(ColliderId id) const {
    // The pointer leads into the live record: later edits show through it, and it dangles once the
    // collider is destroyed.
    const ColliderRec* c = impl_->FindCollider(id, "GetColliderDesc");
    return c ? &c->desc : nullptr;
}

void PhysicsWorld::SetColliderPose(ColliderId id, const Pose& pose) {
    ColliderRec* c = impl_->FindCollider(id, "SetColliderPose");
    if (!c)
        return;
    if (!Finite(pose.position)) {
        Log::Error("PhysicsWorld::SetColliderPose: collider {} given a non-finite position", id);
        return;
    }
    c->desc.pose = pose;
    if (c->object) {
        // Sleeping bodies near the old place and near the new one wake up; a follower moved on its
        // sleeping body looks at its pairs again.
        if (c->body)
            c->poked = true;
        impl_->WakeAround(*c);
        c->object->setWorldTransform(impl_->StandaloneTransform(*c));
        if (c->inWorld) {
            // A static collider isn't in the world's object list, so no step would refresh its
            // bounds. They are updated before the second wake so that it searches the new place.
            impl_->world->updateSingleAabb(c->object.get());
            impl_->WakeAround(*c);
        }
    } else if (c->body) {
        // A compound child has no object to move; its new pose shifts the body's mass distribution
        // instead.
        impl_->RecomputeMass(*c->body);
        c->body->rb->activate(true);
    }
}

void PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
    ColliderRec* c = impl_->FindCollider(id, "SetColliderLayer");
    if (!c)
        return;
    if (layer < 0 || layer >= kLayerCount) {
        Log::Error("PhysicsWorld::SetColliderLayer: layer {} is outside 0..31", layer);
        return;
    }
    if (c->desc.layer == layer)
        return;
    c->desc.layer = layer;
    if (c->object) {
        // The bits change before the refresh, so the new pairs are judged by the new layer.
        c->objectRec.layerBits = LayerBit(layer);
        impl_->RefreshStandalone(*c);
    }
    if (c->body && c->childIndex >= 0) {
        BodyRec& b = *c->body;
        // Rebuilt from all children rather than patched, because another child may still be on the
        // layer this one left.
        b.objectRec.layerBits = 0;
        for (ColliderRec* child : b.children) b.objectRec.layerBits |= LayerBit(child->desc.layer);
        impl_->RemoveBodyFromWorld(b);
        impl_->AddBodyToWorld(b);
    }
}

Pose PhysicsWorld::GetColliderWorldPose(ColliderId id) const {
    const ColliderRec* c = impl_->FindCollider(id, "GetColliderWorldPose");
    if (!c)
        return Pose{};
    if (!c->body)
        return c->desc.pose;
    const Pose body = impl_->BodyPose(*c->body);
    // The local offset is turned by the body before being added: a body at (1, 0, 0) turned 90
    // degrees about y puts a collider at local (0, 0, 1) at (2, 0, 0).
    return Pose{body.position + body.rotation * c->desc.pose.position, body.rotation * c->desc.pose.rotation};
}

void PhysicsWorld::GetColliderBounds(ColliderId id, glm::vec3& min, glm::vec3& max) const {
    // Both outputs are set first, so an unknown id yields an empty box at the origin rather than
    // leftover values.
    min = max = glm::vec3(0.f);
    const ColliderRec* c = impl_->FindCollider(id, "GetColliderBounds");
    if (!c || !c->shape)
        return;
    btTransform t;
    if (c->object) {
        t = c->object->getWorldTransform();
    } else {
        // Bullet's body transform sits at the centre of mass, so the child transform is taken
        // relative to com, not to the body's origin.
        t = c->body->rb->getCenterOfMassTransform() * impl_->ChildTransform(*c, c->body->com);
    }
    btVector3 lo, hi;
    c->shape->getAabb(t, lo, hi);
    min = ToGlm(lo);
    max = ToGlm(hi);
}

}  // namespace engine
