#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace game {

/// Encodes an 8-bit RGB picture as a PNG file image. `rgb` holds `height` rows of `width` pixels,
/// top row first, 3 bytes per pixel; it is only read during the call. The picture data is
/// deflate-compressed when the build has zlib and stored uncompressed otherwise; both are valid PNG.
/// An empty result means the size was not positive or the buffer too small.
[[nodiscard]] std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb);

/// Writes `EncodePng(...)` to `path`. Returns false, with a reason in `error` when given, if the
/// picture is invalid or the file cannot be written.
bool WritePng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgb,
              std::string* error = nullptr);

/// The CRC-32 of PNG chunks (and of zip and zlib's crc32), over `size` bytes starting from `crc`.
[[nodiscard]] std::uint32_t PngCrc32(const std::uint8_t* data, size_t size, std::uint32_t crc = 0);

}  // namespace game
