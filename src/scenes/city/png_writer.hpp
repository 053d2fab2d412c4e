#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace game {

/// Encodes an 8-bit RGB picture as a PNG file image (libpng). `rgb` holds `height` rows of `width`
/// pixels, top row first, 3 bytes per pixel; it is only read during the call. An empty result means the
/// size was not positive or the buffer too small.
[[nodiscard]] std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

/// Writes `EncodePng(...)` to `path`. Returns false, with a reason in `error` when given ("cannot write
/// 'PATH': <the system's reason>"), if the picture is invalid or the file cannot be written.
bool WritePng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgb,
              std::string* error = nullptr);

/// Writes `bytes` to `path` whole; false with `error` naming the file and the system's reason.
bool WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string& error);

}  // namespace game
