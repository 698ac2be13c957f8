/*
 * Writes pictures as PNG files without compressing them and reads the same simple form back. The
 * encoder works out the exact stream size first, then copies each row once into stored deflate
 * blocks while it keeps a running Adler-32, and closes the chunk with its CRC-32. The decoder
 * walks the chunks, collects the IDAT data and copies the pixels out of the stored blocks, giving
 * nothing when a size, a block type or a filter byte does not fit.
 */
#include "extract/png.h"

#include <algorithm>
#include <cstring>

#include "documents/byte_order.h"

namespace kav::extract {

namespace {

constexpr size_t kMaxStoredBlock = 65535;

// The byte-wise table of the reflected polynomial 0xEDB88320, and seven more tables derived
// from it that let the CRC advance eight bytes per step.
struct CrcTables {
    uint32_t table[8][256];
};

constexpr CrcTables make_crc_tables() {
    CrcTables t{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t.table[0][n] = c;
    }
    // table[k][n] is the CRC step for byte n followed by k zero bytes, so each table needs the one
    // before it finished.
    for (int k = 1; k < 8; ++k)
        for (int n = 0; n < 256; ++n)
            t.table[k][n] = t.table[0][t.table[k - 1][n] & 0xff] ^ (t.table[k - 1][n] >> 8);
    return t;
}

constexpr CrcTables kCrc = make_crc_tables();

// Continues an Adler-32 whose low half is a and high half is b. Start with 1: the single byte 0x61
// then gives a = 98 and b = 98, so 0x00620062.
uint32_t adler32_update(uint32_t adler, const uint8_t* data, size_t length) {
    constexpr uint32_t kModulus = 65521;
    // The largest run whose sums cannot overflow 32 bits before the modulus is taken.
    constexpr size_t kRun = 5552;
    uint32_t a = adler & 0xffff;
    uint32_t b = adler >> 16;
    while (length > 0) {
        size_t run = std::min(length, kRun);
        length -= run;
        for (size_t i = 0; i < run; ++i) {
            a += data[i];
            b += a;
        }
        data += run;
        a %= kModulus;
        b %= kModulus;
    }
    return b << 16 | a;
}

}  // namespace

// The register is inverted on entry and again on return, so a result can be passed back in as crc
// to go on with the next bytes.
uint32_t crc_update(uint32_t crc, const uint8_t* data, size_t length) {
    uint32_t c = ~crc;
    while (length >= 8) {
        uint32_t low, high;
        std::memcpy(&low, data, 4);
        std::memcpy(&high, data + 4, 4);
        // Only the first four bytes meet the old register. The table number is how many bytes of
        // the step follow: the first byte has seven after it and uses table 7. This counts on
        // little-endian loads, where the first byte is the low one.
        low ^= c;
        c = kCrc.table[7][low & 0xff] ^ kCrc.table[6][(low >> 8) & 0xff] ^
            kCrc.table[5][(low >> 16) & 0xff] ^ kCrc.table[4][low >> 24] ^
            kCrc.table[3][high & 0xff] ^ kCrc.table[2][(high >> 8) & 0xff] ^
            kCrc.table[1][(high >> 16) & 0xff] ^ kCrc.table[0][high >> 24];
        data += 8;
        length -= 8;
    }
    for (size_t i = 0; i < length; ++i) c = kCrc.table[0][(c ^ data[i]) & 0xff] ^ (c >> 8);
    return ~c;
}

void put_be32(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void put_chunk(std::vector<uint8_t>& out, std::string_view type, const std::vector<uint8_t>& data) {
    put_be32(out, uint32_t(data.size()));
    // Kept as an index, since the inserts may move the buffer. The CRC covers type and data but
    // not the length.
    size_t type_start = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, crc_update(0, out.data() + type_start, out.size() - type_start));
}

std::vector<uint8_t> encode_png(int width, int height, int channels,
                                const std::vector<uint8_t>& pixels) {
    const size_t row_bytes = size_t(width) * size_t(channels);
    const size_t raw_size = size_t(height) * (1 + row_bytes);
    // Rounded up, and at least one because a deflate stream needs a final block. A 200 x 200 RGB
    // picture has 200 * 601 = 120200 raw bytes, so 2 blocks and 2 + 10 + 120200 + 4 = 120216 bytes
    // of zlib stream.
    const size_t blocks = std::max<size_t>(1, (raw_size + kMaxStoredBlock - 1) / kMaxStoredBlock);
    const size_t zlib_size = 2 + blocks * 5 + raw_size + 4;

    std::vector<uint8_t> out(kSignature.begin(), kSignature.end());
    // Signature, IHDR chunk, IDAT chunk, IEND chunk: one allocation for the whole file.
    out.reserve(kSignature.size() + (12 + 13) + (12 + zlib_size) + 12);
    std::vector<uint8_t> header;
    put_be32(header, uint32_t(width));
    put_be32(header, uint32_t(height));
    header.insert(header.end(), {8, uint8_t(channels == 4 ? 6 : 2), 0, 0, 0});
    put_chunk(out, "IHDR", header);

    // The IDAT chunk is written in place, not through put_chunk, so that the picture is
    // copied once: each row with its filter byte 0 goes straight into the stored blocks.
    put_be32(out, uint32_t(zlib_size));
    const size_t type_start = out.size();
    // p points into out from here on, so out must not grow again until the Adler-32 is written;
    // the writes below fill exactly this space.
    out.resize(type_start + 4 + zlib_size);
    uint8_t* p = out.data() + type_start;
    std::memcpy(p, "IDAT", 4);
    p += 4;
    *p++ = 0x78;
    *p++ = 0x01;
    uint32_t adler = 1;
    size_t block_left = 0;
    size_t raw_left = raw_size;
    auto append_raw = [&](const uint8_t* data, size_t length) {
        adler = adler32_update(adler, data, length);
        while (length > 0) {
            // A header is written only when a byte is waiting for it, so a row may be split over
            // two blocks. The block that takes the last of raw_left is marked final.
            if (block_left == 0) {
                block_left = std::min(kMaxStoredBlock, raw_left);
                raw_left -= block_left;
                const uint16_t len = uint16_t(block_left);
                const uint16_t nlen = uint16_t(~len);
                *p++ = raw_left == 0 ? 1 : 0;
                *p++ = uint8_t(len);
                *p++ = uint8_t(len >> 8);
                *p++ = uint8_t(nlen);
                *p++ = uint8_t(nlen >> 8);
            }
            const size_t piece = std::min(length, block_left);
            std::memcpy(p, data, piece);
            p += piece;
            data += piece;
            length -= piece;
            block_left -= piece;
        }
    };
    // Without rows append_raw never runs, so the one block counted in zlib_size is written here:
    // final, length 0 and its complement.
    if (raw_size == 0) {
        const uint8_t empty_final_block[5] = {1, 0, 0, 0xFF, 0xFF};
        std::memcpy(p, empty_final_block, 5);
        p += 5;
    }
    const uint8_t filter_none = 0;
    for (size_t y = 0; y < size_t(height); ++y) {
        append_raw(&filter_none, 1);
        append_raw(pixels.data() + y * row_bytes, row_bytes);
    }
    for (int shift = 24; shift >= 0; shift -= 8) *p++ = uint8_t(adler >> shift);
    put_be32(out, crc_update(0, out.data() + type_start, out.size() - type_start));
    put_chunk(out, "IEND", {});
    return out;
}

std::optional<Image> decode_stored_png(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length < 8 || std::memcmp(bytes, kSignature.data(), 8) != 0)
        return std::nullopt;
    int32_t width = 0, height = 0;
    int channels = 3;
    std::vector<std::pair<const uint8_t*, size_t>> idat_chunks;
    size_t zlib_size = 0;
    size_t pos = 8;
    while (true) {
        // pos never passes length, so the subtraction cannot wrap. 12 is the length field, the
        // type and the CRC around the data.
        if (length - pos < 12) return std::nullopt;
        uint64_t chunk_length = read_be32(bytes + pos);
        if (length - pos < chunk_length + 12) return std::nullopt;
        const uint8_t* type = bytes + pos + 4;
        const uint8_t* data = bytes + pos + 8;
        if (std::memcmp(type, "IHDR", 4) == 0 && chunk_length == 13) {
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6)) return std::nullopt;
            // A value of 2^31 or more turns negative here and is refused after the loop.
            width = int32_t(read_be32(data));
            height = int32_t(read_be32(data + 4));
            channels = data[9] == 6 ? 4 : 3;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            idat_chunks.emplace_back(data, size_t(chunk_length));
            zlib_size += chunk_length;
        }
        pos += chunk_length + 12;
        if (length - pos < 12) break;
    }
    // At least 2 bytes of stream also means that idat_chunks has an element for the code below.
    if (width <= 0 || height <= 0 || zlib_size < 2) return std::nullopt;

    const size_t row_bytes = size_t(width) * size_t(channels);
    // Every filtered byte comes out of the stream, so a picture larger than the stream is damaged.
    if (uint64_t(height) > zlib_size / (1 + row_bytes)) return std::nullopt;
    const size_t needed = size_t(height) * (1 + row_bytes);

    // The zlib stream is read in place when it sits in one chunk, else joined first.
    std::vector<uint8_t> joined;
    const uint8_t* zlib = idat_chunks[0].first;
    if (idat_chunks.size() > 1) {
        joined.reserve(zlib_size);
        for (const auto& [data, size] : idat_chunks) joined.insert(joined.end(), data, data + size);
        zlib = joined.data();
    }

    Image image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.pixels.resize(size_t(height) * row_bytes);
    uint8_t* out = image.pixels.data();
    size_t gathered = 0;
    size_t z = 2;
    while (gathered < needed) {
        if (zlib_size - z < 5) return std::nullopt;
        // Bits 1 and 2 are the block type, 0 for stored. A stored block ends on a byte boundary,
        // so the next header can be read as whole bytes.
        if ((zlib[z] & 0x06) != 0) return std::nullopt;
        size_t block_left = size_t(zlib[z + 1]) | size_t(zlib[z + 2]) << 8;
        z += 5;
        if (zlib_size - z < block_left) return std::nullopt;
        const uint8_t* data = zlib + z;
        z += block_left;
        // Rows run across block boundaries: a row's first byte is its filter type, which
        // must be 0; the rest are its pixels.
        while (block_left > 0 && gathered < needed) {
            const size_t column = gathered % (1 + row_bytes);
            if (column == 0) {
                if (*data != 0) return std::nullopt;
                ++data;
                --block_left;
                ++gathered;
                continue;
            }
            // Copies to the end of the row or of the block, whichever is nearer. With 6 pixel
            // bytes a row is 7 long: at gathered = 9 the column is 2 and at most 5 bytes are
            // taken.
            const size_t piece = std::min(block_left, 1 + row_bytes - column);
            std::memcpy(out, data, piece);
            out += piece;
            data += piece;
            block_left -= piece;
            gathered += piece;
        }
        gathered += block_left;
    }
    return image;
}

}  // namespace kav::extract
