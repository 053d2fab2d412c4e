#pragma once

#include <vector>

namespace engine {

/// An easing curve: keys of (time, value, in and out slopes) joined by cubic Hermite pieces. Outside the
/// first and last key the curve holds the end values. A plain value: copy it freely.
class AnimationCurve {
public:
    struct Key {
        float time = 0.f;
        float value = 0.f;
        float inTangent = 0.f;   ///< slope arriving at the key (value per unit of time)
        float outTangent = 0.f;  ///< slope leaving the key
    };

    AnimationCurve() = default;
    explicit AnimationCurve(std::vector<Key> keys);

    /// 0 at 0 to 1 at 1 in a straight line.
    [[nodiscard]] static AnimationCurve Linear();
    /// 0 at 0 to 1 at 1, fast at first and settling: 1 − (1 − t)³.
    [[nodiscard]] static AnimationCurve EaseOutCubic();
    /// 0 at 0 to 1 at 1, flat at both ends: 3t² − 2t³.
    [[nodiscard]] static AnimationCurve EaseInOut();

    /// The curve's value at `time`; 0 for a curve without keys.
    [[nodiscard]] float Evaluate(float time) const;
    [[nodiscard]] const std::vector<Key>& keys() const { return keys_; }
    /// Adds a key, keeping the keys in time order (a key at an existing time replaces it).
    void AddKey(Key key);

private:
    std::vector<Key> keys_;
};

}  // namespace engine
