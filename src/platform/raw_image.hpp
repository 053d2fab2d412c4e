#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/reflect.hpp"

namespace engine {

/// A decoded picture: `width` × `height` pixels of 8-bit RGBA, row by row from the top.
struct Texture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

/// The largest picture DecodePng accepts, in pixels per side.
inline constexpr int kMaxTextureSide = 4096;

/// Decodes a PNG file held in `bytes` (libpng). Nullopt for anything that is not a whole, valid PNG or
/// is larger than kMaxTextureSide on a side; `why` (when given) says what was wrong.
[[nodiscard]] std::optional<Texture> DecodePng(std::string_view bytes, std::string* why = nullptr);
/// Encodes `texture` as a PNG file; empty on failure.
[[nodiscard]] std::string EncodePng(const Texture& texture);

/// A UI element that shows a picture as it is (the promotion tiles use it).
class RawImage : public Behaviour {
    GANGCITY_TYPE(RawImage)
    /// The picture shown; empty shows nothing.
    std::shared_ptr<const Texture> texture;

    [[nodiscard]] bool HasTexture() const { return texture != nullptr; }
};

}  // namespace engine
