/*
 * Lays out an archive as a 16-byte header, a 24-byte directory entry for each file and then the
 * files' contents.
 */
#include "tools/test_content/res_writer.h"

#include "tools/test_content/le_writer.h"

namespace kav::test_content {

std::vector<uint8_t> make_res(const std::vector<ResFile>& files) {
    uint32_t data_size = 0;
    for (const ResFile& file : files) data_size += uint32_t(file.data.size());
    std::vector<uint8_t> out = {'R', 'E', 'S', 0};
    put_le32(out, 0);
    put_le32(out, uint32_t(files.size()));
    put_le32(out, data_size);
    uint32_t offset = 0;
    for (const ResFile& file : files) {
        put_padded(out, file.name, 16);
        put_le32(out, uint32_t(file.data.size()));
        // Counted from the end of the directory: files of 5 and 7 bytes get 0 and 5. The data loop
        // below must keep the same order.
        put_le32(out, offset);
        offset += uint32_t(file.data.size());
    }
    for (const ResFile& file : files) out.insert(out.end(), file.data.begin(), file.data.end());
    return out;
}

}  // namespace kav::test_content
