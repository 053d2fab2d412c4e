/*
 * Converts between PNG bytes and RGBA pixels with libpng's simplified API, and describes RawImage
 * for reflection. Decoding checks the signature, reads the header, limits the size and only then
 * allocates and reads pixels; encoding measures the output first and then writes it.
 */
#include "platform/raw_image.hpp"

#include <png.h>

#include <cstring>

namespace engine {

// The texture itself is not listed as a field: ToValue has no case for a shared_ptr and would not
// compile.
GANGCITY_DESCRIBE(RawImage, Behaviour) {
    t.Op("HasTexture", &RawImage::HasTexture);
}

std::optional<Texture> DecodePng(std::string_view bytes, std::string* why) {
    auto fail = [why](const std::string& reason) -> std::optional<Texture> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // The length test comes first because the signature check reads eight bytes.
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0)
        return fail("not a PNG file");
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return fail(std::string("unreadable PNG header: ") + image.message);
    // Tested before the pixel buffer is sized from the header. A side of 4096 passes and 4097
    // fails, so the buffer stays within 64 MiB.
    if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(kMaxTextureSide) ||
        image.height > static_cast<png_uint_32>(kMaxTextureSide)) {
        png_image_free(&image);
        return fail("a PNG of " + std::to_string(image.width) + "x" + std::to_string(image.height) + " pixels");
    }
    // Must be set before PNG_IMAGE_SIZE, which works out the byte count from the format.
    image.format = PNG_FORMAT_RGBA;
    Texture texture;
    texture.width = static_cast<int>(image.width);
    texture.height = static_cast<int>(image.height);
    texture.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, texture.rgba.data(), 0, nullptr)) {
        // Copied out before the image is released.
        const std::string message = image.message;
        png_image_free(&image);
        return fail("undecodable PNG data: " + message);
    }
    return texture;
}

std::string EncodePng(const Texture& texture) {
    // libpng is given no buffer length, so a buffer that does not match width × height × 4 is
    // refused here.
    if (texture.width <= 0 || texture.height <= 0 ||
        texture.rgba.size() != static_cast<std::size_t>(texture.width) * static_cast<std::size_t>(texture.height) * 4)
        return {};
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(texture.width);
    image.height = static_cast<png_uint_32>(texture.height);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_get_memory_size(image, size, 0, texture.rgba.data(), 0, nullptr))
        return {};
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, texture.rgba.data(), 0, nullptr))
        return {};
    // The write stores the number of bytes it really used in size.
    out.resize(size);
    return out;
}

}  // namespace engine
