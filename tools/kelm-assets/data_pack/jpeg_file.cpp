/*
 * Compresses a canvas to a JPEG file with libjpeg. The library reports fatal errors through a
 * callback that must not return, so the callback saves the message and jumps back into writeJpeg,
 * which releases the compressor, closes the file and returns false with the text in error.
 */
#include "tools/kelm-assets/data_pack/jpeg_file.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <vector>

namespace kelm::assets {

namespace {

// base has to stay the first member: the library only knows a pointer to it, and onError casts
// that pointer back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces the library's default handler, which would end the process.
void onError(j_common_ptr info) {
    auto* e = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, e->message);
    std::longjmp(e->jump, 1);
}

}  // namespace

bool writeJpeg(const std::string& path, const Canvas& canvas, int quality, std::string& error) {
    const std::vector<std::uint8_t> rgb = canvas.bytes(3);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    jpeg_compress_struct info {};
    ErrorManager e {};
    info.err = jpeg_std_error(&e.base);
    e.base.error_exit = onError;
    // Set before the compressor is created, so a failure in creation also lands here. The zeroed
    // info makes destroying it valid even then.
    if (setjmp(e.jump)) {
        jpeg_destroy_compress(&info);
        std::fclose(out);
        error = path + ": " + e.message;
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(canvas.width());
    info.image_height = static_cast<JDIMENSION>(canvas.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = std::size_t(canvas.width()) * 3;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // Closing flushes buffered data, so a full disk may only show up here.
    if (std::fclose(out) != 0) {
        error = "cannot finish " + path;
        return false;
    }
    return true;
}

}  // namespace kelm::assets
