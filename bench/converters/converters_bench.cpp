// PTX decoding against libjpeg-turbo decoding the same picture as an ordinary baseline JPEG
// (same size, 4:4:4, the same quantizer tables), the intro sheet, and PNG writing.
//
// libjpeg-turbo reads JSIMD_FORCENONE once per process: run this twice, with and without
// JSIMD_FORCENONE=1, to compare with its SIMD code on and off.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "extract/intro_sheet.h"
#include "extract/png.h"
#include "extract/ptx.h"
#include "tools/test_content/intro_writer.h"
#include "tools/test_content/jpeg_standard_tables.h"
#include "tools/test_content/pictures.h"
#include "tools/test_content/ptx_encoder.h"

namespace {

using kav::Image;

// Each benchmark prepares its input before the timed loop, so encoding and test content stay out
// of the figures. One generated picture goes through both the PTX encoder and libjpeg_compress, at
// the same quality arguments, and the two decoders are then timed on the results. The intro
// benchmarks share one generated file: it is turned into a sheet, the sheet into a PNG, and the
// PNG back into a picture.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

const Image& picture() {
    static const Image image = kav::test_content::test_picture(kWidth, kHeight, 3, 11);
    return image;
}

// Expects 3 bytes per pixel in tightly packed rows. No call is checked, because the standard error
// handler prints a message and exits the process on a fatal error.
std::vector<uint8_t> libjpeg_compress(const Image& image, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The library allocates the buffer and may replace it as it grows; buffer and size are final
    // after jpeg_finish_compress. Destroying the compressor does not free it, so it is copied and
    // freed below.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(image.width);
    cinfo.image_height = JDIMENSION(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first. They also install quantizer
    // tables and halved chroma sampling, so both are replaced after this call.
    jpeg_set_defaults(&cinfo);
    for (int set = 0; set < 2; ++set) {
        unsigned int basic[64];
        for (int i = 0; i < 64; ++i) basic[i] = unsigned(kav::test_content::standard_quant_tables()[set][i]);
        // The fourth argument is a percentage: quality 100 gives 100 and leaves the table as it
        // is, quality 200 gives 50, which turns an entry of 16 into 8.
        jpeg_add_quant_table(&cinfo, set, basic, 100 * 100 / quality, FALSE);
    }
    // Equal sampling factors keep chroma at full resolution, so both decoders handle the same
    // number of blocks.
    for (int c = 0; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(image.pixels.data()) + size_t(cinfo.next_scanline) * image.width * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    std::free(buffer);
    return jpeg;
}

void libjpeg_decode(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& out) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    // jpeg_read_header fills in default decoding settings, so these choices come after it, and
    // before jpeg_start_decompress, which acts on them. JDCT_IFAST trades some accuracy for speed.
    cinfo.dct_method = JDCT_IFAST;
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The caller passes the same vector each time, so after the first picture this needs no new
    // memory.
    out.resize(size_t(cinfo.output_width) * cinfo.output_height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.data() + size_t(cinfo.output_scanline) * cinfo.output_width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
}

const char* simd_label() { return std::getenv("JSIMD_FORCENONE") ? "libjpeg SIMD off" : "libjpeg SIMD on"; }

void BM_DecodePtx(benchmark::State& state) {
    const int quality = int(state.range(0));
    const std::vector<uint8_t> ptx = kav::test_content::encode_ptx(picture(), quality);
    for (auto _ : state) {
        std::optional<Image> image = kav::extract::decode_ptx(ptx.data(), ptx.size());
        benchmark::DoNotOptimize(image);
    }
    // Items are pixels, 307200 per iteration, so the rates of the two decoders compare directly.
    // coded_bytes shows how much input each had to read for them.
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    state.counters["coded_bytes"] = double(ptx.size());
}
BENCHMARK(BM_DecodePtx)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_LibjpegDecode(benchmark::State& state) {
    const int quality = int(state.range(0));
    const std::vector<uint8_t> jpeg = libjpeg_compress(picture(), quality);
    std::vector<uint8_t> out;
    for (auto _ : state) {
        libjpeg_decode(jpeg, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    state.counters["coded_bytes"] = double(jpeg.size());
    state.SetLabel(simd_label());
}
BENCHMARK(BM_LibjpegDecode)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// Built on the first call and shared. Callers fetch it before their timed loop, so building it is
// not measured.
const std::vector<uint8_t>& intro_file() {
    static const std::vector<uint8_t> file =
        kav::test_content::make_intro_ani(kav::test_content::numbered_intro_frames());
    return file;
}

void BM_IntroSheet(benchmark::State& state) {
    const std::vector<uint8_t>& file = intro_file();
    for (auto _ : state) {
        std::optional<Image> sheet = kav::extract::intro_sheet(file);
        // A failed conversion is reported as an error instead of passing as a very fast run.
        if (!sheet) state.SkipWithError("intro sheet failed");
        benchmark::DoNotOptimize(sheet);
    }
    // Counts the finished sheet, 2560 × 2280 pixels of 3 bytes, or 17510400 bytes per iteration,
    // and not the file read.
    state.SetBytesProcessed(int64_t(state.iterations()) * 2560 * 2280 * 3);
}
BENCHMARK(BM_IntroSheet)->Unit(benchmark::kMillisecond);

void BM_EncodePngOfIntroSheet(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count;
    // static makes the sheet once.
    static const std::optional<Image> sheet = kav::extract::intro_sheet(intro_file());
    for (auto _ : state) {
        std::vector<uint8_t> png = kav::extract::encode_png(sheet->width, sheet->height, sheet->channels, sheet->pixels);
        benchmark::DoNotOptimize(png.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sheet->pixels.size()));
}
BENCHMARK(BM_EncodePngOfIntroSheet)->Unit(benchmark::kMillisecond);

void BM_DecodeStoredPngOfIntroSheet(benchmark::State& state) {
    static const std::optional<Image> sheet = kav::extract::intro_sheet(intro_file());
    static const std::vector<uint8_t> png =
        kav::extract::encode_png(sheet->width, sheet->height, sheet->channels, sheet->pixels);
    for (auto _ : state) {
        std::optional<Image> image = kav::extract::decode_stored_png(png.data(), png.size());
        benchmark::DoNotOptimize(image);
    }
    // Counts decoded samples, not PNG bytes, so the rate is on the same scale as that of the
    // encoder.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sheet->pixels.size()));
}
BENCHMARK(BM_DecodeStoredPngOfIntroSheet)->Unit(benchmark::kMillisecond);

}  // namespace
