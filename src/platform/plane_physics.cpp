/*
 * Finds overlaps between 2D circle and box colliders once per fixed tick and tells listeners when
 * a pair starts or stops touching. Colliders join the world when enabled and leave it when
 * disabled. Each tick measures how far they moved, picks a sub-step count from that, and tests
 * every pair along the interpolated path so that fast movers do not skip through thin ones. Motion
 * is kept as a parent pose plus a local pose, and listeners are called only after the sweep has
 * finished with the shared lists.
 */
#include "platform/plane_physics.hpp"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

#include "platform/game_object.hpp"

namespace engine {

GANGCITY_DESCRIBE(Collider2D, Behaviour) {
    t.Field("isTrigger", &Collider2D::isTrigger).Field("radius", &Collider2D::radius);
}

void Collider2D::OnEnable() { PlanePhysics::Current().Register(*this); }
// Looks the world up without requiring it, so a collider disabled when no PlanePhysics exists does
// nothing.
void Collider2D::OnDisable() {
    if (auto* world = Engine::Current().FindService<PlanePhysics>()) world->Unregister(*this);
}

namespace {

using Pose = PlanePhysics::Pose;

// Sub-steps of one tick at most; a sweep that would need more takes this many.
constexpr int kMaxSubsteps = 256;

glm::vec2 Rotate(glm::vec2 v, float degrees) {
    const float r = glm::radians(degrees);
    const float c = std::cos(r), s = std::sin(r);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

/// The signed turn from `from` to `to`, in (−180, 180].
float TurnBetween(float from, float to) {
    // fmod keeps the sign of its first argument, so d lies within ±360 and one correction is
    // enough: from 350 to 10 gives -340, then 20.
    float d = std::fmod(to - from, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d <= -180.f) d += 360.f;
    return d;
}

glm::vec2 WorldScale(const Transform& t) {
    glm::vec2 s{1.f};
    for (const Transform* p = &t; p; p = p->parent()) s *= glm::vec2(p->localScale());
    return s;
}

// The angle is read from where the transform's x axis points in the XY plane. A null transform,
// the parent of a root object, gives a default Pose.
Pose WorldPose(const Transform* t) {
    if (!t) return {};
    const glm::vec3 x = t->rotation() * glm::vec3(1.f, 0.f, 0.f);
    return {glm::vec2(t->position()), glm::degrees(std::atan2(x.y, x.x)), WorldScale(*t)};
}

Pose Relative(const Pose& parent, const Pose& world) {
    Pose local;
    // A zero parent scale is replaced by 1 here to avoid dividing by zero.
    const glm::vec2 scale{parent.scale.x != 0.f ? parent.scale.x : 1.f, parent.scale.y != 0.f ? parent.scale.y : 1.f};
    local.position = Rotate(world.position - parent.position, -parent.angle) / scale;
    local.angle = TurnBetween(parent.angle, world.angle);
    local.scale = world.scale / scale;
    return local;
}

// Applies scale, then turn, then move, the reverse of Relative. With a parent at (10, 0), angle 90
// and scale 2, local (1, 0) becomes (10, 2).
Pose Compose(const Pose& parent, const Pose& local) {
    return {parent.position + Rotate(parent.scale * local.position, parent.angle), parent.angle + local.angle,
            parent.scale * local.scale};
}

// Angles go the shorter way round: halfway from 350 to 10 is 360, not 180. The result is not
// wrapped.
Pose Lerp(const Pose& a, const Pose& b, float s) {
    return {a.position + (b.position - a.position) * s, a.angle + TurnBetween(a.angle, b.angle) * s,
            a.scale + (b.scale - a.scale) * s};
}

/// A collider's shape placed in the plane.
struct Placed {
    Collider2D::Shape shape;
    glm::vec2 center;
    glm::vec2 half;  // box half extents
    float angle;     // box turn, degrees
    float radius;    // circle
    [[nodiscard]] float extent() const { return shape == Collider2D::Shape::Circle ? radius : std::min(half.x, half.y); }
};

Placed Place(const Collider2D& c, const Pose& pose) {
    // Absolute values keep sizes positive under mirrored scales, while the offset keeps its sign
    // and flips sides. A circle stays a circle under uneven scale by taking the larger axis.
    Placed p{c.shape, pose.position + Rotate(pose.scale * c.offset, pose.angle), glm::abs(c.size * pose.scale) * 0.5f,
             pose.angle, c.radius * std::max(std::abs(pose.scale.x), std::abs(pose.scale.y))};
    return p;
}

bool CircleCircle(const Placed& a, const Placed& b) {
    const glm::vec2 d = a.center - b.center;
    const float r = a.radius + b.radius;
    return glm::dot(d, d) <= r * r;
}

bool BoxCircle(const Placed& box, const Placed& circle) {
    const glm::vec2 local = Rotate(circle.center - box.center, -box.angle);
    // A circle centre inside the box clamps to itself, so the distance is zero and the shapes
    // overlap.
    const glm::vec2 nearest = glm::clamp(local, -box.half, box.half);
    const glm::vec2 d = local - nearest;
    return glm::dot(d, d) <= circle.radius * circle.radius;
}

// Separating axis test: two rectangles are apart exactly when their projections leave a gap along
// one of their four edge normals. Boxes that just touch count as overlapping.
bool BoxBox(const Placed& a, const Placed& b) {
    const glm::vec2 axes[4] = {Rotate({1, 0}, a.angle), Rotate({0, 1}, a.angle), Rotate({1, 0}, b.angle),
                               Rotate({0, 1}, b.angle)};
    const glm::vec2 d = b.center - a.center;
    for (const glm::vec2& axis : axes) {
        const float ra = a.half.x * std::abs(glm::dot(axes[0], axis)) + a.half.y * std::abs(glm::dot(axes[1], axis));
        const float rb = b.half.x * std::abs(glm::dot(axes[2], axis)) + b.half.y * std::abs(glm::dot(axes[3], axis));
        if (std::abs(glm::dot(d, axis)) > ra + rb) return false;
    }
    return true;
}

bool Overlap(const Placed& a, const Placed& b) {
    using S = Collider2D::Shape;
    if (a.shape == S::Circle && b.shape == S::Circle) return CircleCircle(a, b);
    if (a.shape == S::Box && b.shape == S::Circle) return BoxCircle(a, b);
    if (a.shape == S::Circle && b.shape == S::Box) return BoxCircle(b, a);
    return BoxBox(a, b);
}

// Reaches only the running listeners on self's own game object, so each change needs a second call
// with the colliders swapped.
void Tell(Collider2D& self, Collider2D& other, bool trigger, bool enter) {
    for (const auto& b : self.gameObject().behaviours()) {
        if (!b->IsRunning()) continue;
        auto* listener = dynamic_cast<Contact2DListener*>(b.get());
        if (!listener) continue;
        if (trigger)
            enter ? listener->OnTriggerEnter2D(other) : listener->OnTriggerExit2D(other);
        else
            enter ? listener->OnCollisionEnter2D(other) : listener->OnCollisionExit2D(other);
    }
}

}  // namespace

PlanePhysics::PlanePhysics() { Engine::Current().AddFixedStepSystem(this); }
PlanePhysics::~PlanePhysics() {
    if (Engine::HasCurrent()) Engine::Current().RemoveFixedStepSystem(this);
}

PlanePhysics& PlanePhysics::Current() { return Engine::Current().Service<PlanePhysics>(); }

void PlanePhysics::Register(Collider2D& c) {
    if (ids_.contains(&c)) return;
    // Ids count up instead of reusing the address, so a later collider at the same address cannot
    // inherit old contacts.
    ids_[&c] = nextId_++;
    entries_.push_back({&c, Ref<Collider2D>(&c), {}, {}, true});
}

void PlanePhysics::Unregister(Collider2D& c) {
    auto id = ids_.find(&c);
    if (id == ids_.end()) return;
    const std::uint64_t gone = id->second;
    ids_.erase(id);
    std::erase_if(entries_, [&c](const Entry& e) { return e.collider == &c; });
    // Leaving the world (deactivation, destruction) ends its contacts without exit calls.
    std::erase_if(touching_, [gone](const auto& kv) { return kv.first.first == gone || kv.first.second == gone; });
}

// Works from the current transforms, not from the recorded contacts, so it can differ from the
// last events reported.
bool PlanePhysics::Touching(const Collider2D& a, const Collider2D& b) const {
    const Transform& ta = a.transform();
    const Transform& tb = b.transform();
    return Overlap(Place(a, WorldPose(&ta)), Place(b, WorldPose(&tb)));
}

void PlanePhysics::FixedStep(float) {
    struct Now {
        Pose parentCur, localCur;
    };
    std::vector<Now> now(entries_.size());
    float smallest = 0.f;
    float fastest = 0.f;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        const Transform& t = e.collider->transform();
        const Pose parent = WorldPose(t.parent());
        now[i] = {parent, Relative(parent, WorldPose(&t))};
        // A new entry has no previous pose, so it starts from the current one and does not sweep
        // in from a default position.
        if (e.fresh) {
            e.parentPrev = now[i].parentCur;
            e.localPrev = now[i].localCur;
            e.fresh = false;
        }
        // The path of the collider's centre over the tick, measured in a few pieces so turns count by arc.
        float path = 0.f;
        glm::vec2 last = Place(*e.collider, Compose(e.parentPrev, e.localPrev)).center;
        // For a collider 1 unit from a parent that turns 90 degrees, four pieces measure about
        // 1.56 against a true arc of 1.57; a single chord would give 1.41.
        for (int k = 1; k <= 4; ++k) {
            const float s = static_cast<float>(k) / 4.f;
            const Placed p = Place(*e.collider, Compose(Lerp(e.parentPrev, now[i].parentCur, s),
                                                         Lerp(e.localPrev, now[i].localCur, s)));
            path += glm::length(p.center - last);
            last = p.center;
            if (k == 4) {
                const float extent = p.extent();
                if (extent > 0.f && (smallest == 0.f || extent < smallest)) smallest = extent;
            }
        }
        fastest = std::max(fastest, path);
    }
    // One step still tests the current poses when nothing moved. Otherwise a step covers about
    // half the smallest extent: a path of 3 with an extent of 0.5 gives 12 steps.
    int steps = 1;
    if (smallest > 0.f && fastest > 0.f)
        steps = std::clamp(static_cast<int>(std::ceil(fastest / (0.5f * smallest))), 1, kMaxSubsteps);
    lastSubsteps_ = steps;

    struct Change {
        std::uint64_t a, b;
        Ref<Collider2D> ca, cb;
        bool enter;
    };
    // Changes are queued because listeners may enable or disable colliders, which would shift
    // entries_ out of line with now and placed. A pair that meets and parts within one tick gets
    // both calls, in order.
    std::vector<Change> changes;
    std::vector<Placed> placed(entries_.size());
    for (int k = 1; k <= steps; ++k) {
        const float s = static_cast<float>(k) / static_cast<float>(steps);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Entry& e = entries_[i];
            placed[i] = Place(*e.collider, Compose(Lerp(e.parentPrev, now[i].parentCur, s),
                                                   Lerp(e.localPrev, now[i].localCur, s)));
        }
        for (std::size_t i = 0; i < entries_.size(); ++i)
            for (std::size_t j = i + 1; j < entries_.size(); ++j) {
                const Entry& a = entries_[i];
                const Entry& b = entries_[j];
                const Transform& ta = a.collider->transform();
                const Transform& tb = b.collider->transform();
                // Colliders on one rigid group (siblings, or one under the other) never meet.
                if ((ta.parent() && ta.parent() == tb.parent()) || ta.IsChildOf(tb) || tb.IsChildOf(ta)) continue;
                std::uint64_t ia = ids_[a.collider], ib = ids_[b.collider];
                // The smaller id goes first, so a pair has one key whichever collider is visited
                // first.
                const Pair key = ia < ib ? Pair{ia, ib} : Pair{ib, ia};
                const bool over = Overlap(placed[i], placed[j]);
                const bool was = touching_.contains(key);
                // Only transitions are queued; a lasting overlap produces no further calls.
                if (over == was) continue;
                if (over)
                    touching_[key] = {a.ref, b.ref};
                else
                    touching_.erase(key);
                changes.push_back({ia, ib, a.ref, b.ref, over});
            }
    }
    // Must run before the listeners, while indices still match. Anything a listener moves then
    // counts as motion in the next tick.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entries_[i].parentPrev = now[i].parentCur;
        entries_[i].localPrev = now[i].localCur;
    }
    for (const Change& c : changes) {
        // A call may have switched either collider off; skip what is gone.
        if (!c.ca || !c.cb) continue;
        // One trigger is enough to make both sides receive trigger calls. The flag is read at
        // delivery, so a change made by an earlier listener applies here.
        const bool trigger = c.ca->isTrigger || c.cb->isTrigger;
        Tell(*c.ca, *c.cb, trigger, c.enter);
        if (!c.ca || !c.cb) continue;
        Tell(*c.cb, *c.ca, trigger, c.enter);
    }
}

}  // namespace engine
