/*
 * Keeps keys sorted by unique time and evaluates the curve by finding the two keys around a time
 * and blending their values and slopes.
 */
#include "platform/animation_curve.hpp"

#include <algorithm>

namespace engine {

AnimationCurve::AnimationCurve(std::vector<Key> keys) {
    // Going through AddKey sorts unordered input, and the later of two keys with equal times wins.
    for (const Key& k : keys) AddKey(k);
}

AnimationCurve AnimationCurve::Linear() { return AnimationCurve({{0.f, 0.f, 1.f, 1.f}, {1.f, 1.f, 1.f, 1.f}}); }

AnimationCurve AnimationCurve::EaseOutCubic() {
    // The Hermite piece from (0, 0) leaving with slope 3 to (1, 1) arriving flat is exactly 1 − (1 − t)³.
    return AnimationCurve({{0.f, 0.f, 3.f, 3.f}, {1.f, 1.f, 0.f, 0.f}});
}

AnimationCurve AnimationCurve::EaseInOut() { return AnimationCurve({{0.f, 0.f, 0.f, 0.f}, {1.f, 1.f, 0.f, 0.f}}); }

void AnimationCurve::AddKey(Key key) {
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                               [](const Key& k, float t) { return k.time < t; });
    if (at != keys_.end() && at->time == key.time)
        *at = key;
    else
        keys_.insert(at, key);
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.f;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // The checks above leave a time strictly between the end keys, so next has a predecessor, and
    // unique times keep span above zero.
    auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                 [](float t, const Key& k) { return t < k.time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    const float span = b.time - a.time;
    const float t = (time - a.time) / span;
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float h00 = 2.f * t3 - 3.f * t2 + 1.f;
    const float h10 = t3 - 2.f * t2 + t;
    const float h01 = -2.f * t3 + 3.f * t2;
    const float h11 = t3 - t2;
    // Slopes are per unit of time, so span scales them to the piece. EaseOutCubic at 0.5 gives
    // 0.125 * 3 + 0.5 * 1 = 0.875.
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace engine
