/*
 * Encodes RGB pixels into PNG bytes in memory and puts bytes on disk, reporting the system's
 * reason when that fails. WritePng joins the two steps: an empty result from EncodePng ends it
 * before the file is opened, so a picture that cannot be encoded leaves an existing file as it
 * was.
 */
#include "scenes/city/png_writer.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace game {

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint8_t>& rgb) {
    // The factors are widened before multiplying, because a large picture's byte count does not
    // fit an int.
    if (width <= 0 || height <= 0 ||
        rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        return {};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // This libpng macro takes `image` and `size` by name and only measures; the second pass below
    // writes into a buffer of that size. A row stride of 0 means tightly packed rows.
    if (!png_image_write_get_memory_size(image, size, 0, rgb.data(), 0, nullptr)) return {};
    std::vector<std::uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

bool WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes, std::string& error) {
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        error = "cannot write '" + path.string() + "': " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // Kept at once, since the close may change errno before the message is made.
    const int writeErrno = errno;
    // A full disk often shows only when the buffered bytes go out at the close.
    const bool closed = std::fclose(file.release()) == 0;
    if (!written || !closed) {
        error = "cannot write '" + path.string() + "': " + std::strerror(!written ? writeErrno : errno);
        return false;
    }
    return true;
}

bool WritePng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgb,
              std::string* error) {
    const std::vector<std::uint8_t> png = EncodePng(width, height, rgb);
    std::string why;
    if (png.empty()) {
        why = "cannot encode a " + std::to_string(width) + " x " + std::to_string(height) + " picture";
    } else if (WriteFileBytes(path, png, why)) {
        return true;
    }
    if (error) *error = why;
    return false;
}

}  // namespace game
