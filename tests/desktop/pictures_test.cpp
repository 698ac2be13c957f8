// The pictures the game decodes while its window opens: the same pictures, decoded the same way,
// as the engine then asks for, on the synthetic disc's library.
#include "desktop/pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "desktop/files.h"
#include "engine/engine.h"
#include "game_disc.h"
#include "include/kav.h"

namespace {

namespace fs = std::filesystem;
using kav::desktop::Library;
using kav::desktop::PicturePrefetch;

// A document that can't be read becomes an empty text, which the asset loop below treats as a
// missing sprite.
std::string text_of(const Library& library, const std::string& key) { return library.read_text(key).value_or(""); }

// The engine's functions take a pointer and an int length, so sizes are narrowed here in one
// place.
int length(const std::string& text) { return static_cast<int>(text.size()); }

// Gives each test a library freshly extracted from the synthetic disc. A test's PicturePrefetch is
// a local variable, so it is gone before library_ is destroyed.
class Pictures : public testing::Test {
protected:
    void SetUp() override {
        kav::test::test_data_home();
        // Clears what an interrupted run may have left, so that no old file can stand in for one
        // that the extraction should write.
        fs::remove_all(kav::desktop::data_folder());
        ASSERT_EQ(kav::desktop::extract_game(kav::test::game_disc(), {}), "");
        ASSERT_TRUE(library_.open());
    }
    // GoogleTest runs this even after a fatal failure in SetUp, so a half-extracted library is
    // removed too.
    void TearDown() override { fs::remove_all(kav::desktop::data_folder()); }

    Library library_;
};

TEST_F(Pictures, TheAttractAndTheSelectionFindEveryPictureTheyAskForDecodedAhead) {
    PicturePrefetch prefetch;
    // Started before the engine has asked for anything: the prefetch has to work out the pictures
    // from the documents' keys alone, and the engine's requests below are the measure of whether
    // it found them all.
    prefetch.start(library_, {"bga:vertanix", "bga:start", {"bga:md_sel1", "bga:md_sel2e", "bga:cdsel", "bga:help"}});

    // The engine's own requests for the same documents; sprite files are answered as the game does.
    kav::create_engine();
    const std::string logo = text_of(library_, "bga:vertanix"), title = text_of(library_, "bga:start");
    const std::string cfg = text_of(library_, "cfg:stage"), mode = text_of(library_, "bga:md_sel1"),
                      variant = text_of(library_, "bga:md_sel2e"), songs = text_of(library_, "bga:cdsel"),
                      help = text_of(library_, "bga:help");
    ASSERT_EQ(kav_attract_prepare(logo.data(), length(logo), title.data(), length(title)), 1);
    ASSERT_EQ(kav_flow_prepare(cfg.data(), length(cfg), mode.data(), length(mode), variant.data(), length(variant),
                               songs.data(), length(songs), help.data(), length(help)),
              1);
    std::vector<std::string> textures;
    // The engine hands out one request at a time until it returns null, and each is answered
    // before the next is fetched. A request is a four-character kind followed by the key, so
    // "spr:name" gives the key "name".
    while (const char* request = kav_next_asset()) {
        const std::string text = request, key = text.substr(4);
        if (text.rfind("spr:", 0) == 0) {
            // The library is asked with the whole request, prefix included, while the engine is
            // answered with the bare key.
            const std::string sprite = text_of(library_, text);
            if (sprite.empty()) kav_missing_sprite(key.c_str());
            else kav_provide_sprite(key.c_str(), sprite.data(), length(sprite));
        } else {
            textures.push_back(key);
            // The engine is told that every texture is missing: the test needs only the list of
            // keys, and compares the pictures itself further down.
            kav_missing_texture(key.c_str());
        }
    }
    // Makes sure the list holds these known pictures, so that the comparison below can't pass on
    // an empty or badly cut list.
    for (const char* key : {"intro", "hfont1", "arrow01"}) {
        EXPECT_NE(std::find(textures.begin(), textures.end(), key), textures.end()) << key;
    }

    // Wait for the decoding to end before taking anything; a picture not decoded yet would look
    // like one that was never found.
    prefetch.finish();
    int decoded = 0;
    for (const std::string& key : textures) {
        SCOPED_TRACE(key);
        const fs::path* file = kav::desktop::picture_file(library_, key);
        const std::optional<kav::Image> expected = file ? kav::desktop::read_picture(*file) : std::nullopt;
        const std::optional<kav::Image> ahead = prefetch.take(key);
        // The two must agree on absence as well: a texture with no readable file must have nothing
        // decoded ahead.
        ASSERT_EQ(ahead.has_value(), expected.has_value());
        if (!expected) continue;
        ++decoded;
        EXPECT_EQ(ahead->width, expected->width);
        EXPECT_EQ(ahead->height, expected->height);
        EXPECT_EQ(ahead->channels, expected->channels);
        EXPECT_TRUE(ahead->pixels == expected->pixels);
        // Taking a picture hands it over for good. The loop therefore relies on the engine asking
        // for each decoded texture only once, as a repeated key would find nothing the second
        // time.
        EXPECT_FALSE(prefetch.take(key).has_value()) << "given twice";
    }
    // The sprite file's own pictures and the backgrounds' layers are among them.
    EXPECT_GT(decoded, 10);
}

TEST_F(Pictures, TheAttractsPicturesComeFirstAndTheIntroSheetWithTheSelectionsAfter) {
    PicturePrefetch prefetch;
    prefetch.start(library_, {"bga:vertanix", "bga:start", {"bga:md_sel1"}});
    // Waits for the first part only. The takes that come back empty below must not use the
    // pictures up, since the same keys are taken successfully after finish().
    prefetch.finish_attract();
    // The font and the logo's picture are there; the intro sheet and the selection's are not yet.
    EXPECT_TRUE(prefetch.take("hfont1").has_value());
    EXPECT_TRUE(prefetch.take("vertanix/back").has_value());
    EXPECT_FALSE(prefetch.take("intro").has_value());
    EXPECT_FALSE(prefetch.take("md_sel1/back").has_value());

    prefetch.finish();
    const std::optional<kav::Image> intro = prefetch.take("intro");
    const fs::path* intro_file = kav::desktop::picture_file(library_, "intro");
    ASSERT_NE(intro_file, nullptr);
    const std::optional<kav::Image> expected = kav::desktop::read_picture(*intro_file);
    ASSERT_TRUE(intro.has_value());
    ASSERT_TRUE(expected.has_value());
    EXPECT_TRUE(intro->pixels == expected->pixels);
    EXPECT_TRUE(prefetch.take("md_sel1/back").has_value());
    // Answered from the key alone, without a prefetch object, and it must agree with the order
    // seen above: the intro sheet late, the font early.
    EXPECT_TRUE(PicturePrefetch::decoded_later("intro"));
    EXPECT_FALSE(PicturePrefetch::decoded_later("hfont1"));
}

TEST_F(Pictures, ThePngHeadersSizeIsTheDecodedPicturesSize) {
    for (const char* key : {"intro", "hfont1", "vertanix/back", "arrow01"}) {
        SCOPED_TRACE(key);
        const fs::path* file = kav::desktop::picture_file(library_, key);
        ASSERT_NE(file, nullptr);
        // The size read from the header is checked against a full decode of the same file, so the
        // two readers can't drift apart.
        const std::optional<kav::desktop::PictureSize> size = kav::desktop::read_picture_size(*file);
        const std::optional<kav::Image> image = kav::desktop::read_picture(*file);
        ASSERT_TRUE(size.has_value());
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(size->width, image->width);
        EXPECT_EQ(size->height, image->height);
    }
    // A document, a PNG cut inside its header and no file at all have no picture size.
    const fs::path* document = library_.find("bga:start");
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(kav::desktop::read_picture_size(*document).has_value());
    // Written inside the data folder, so TearDown removes it with the rest.
    const fs::path cut = kav::desktop::data_folder() / "cut.png";
    const std::optional<std::vector<uint8_t>> intro = kav::desktop::read_file(*kav::desktop::picture_file(library_, "intro"));
    ASSERT_TRUE(intro.has_value());
    // A PNG starts with 8 bytes of signature, 4 of chunk length, 4 of chunk type and 4 of width,
    // which makes 20: the cut falls just before the height. The stream is a temporary, closed at
    // the end of this statement, so the bytes are on disk when the next line reads them.
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(intro->data()), 20);
    EXPECT_FALSE(kav::desktop::read_picture_size(cut).has_value());
    EXPECT_FALSE(kav::desktop::read_picture_size(kav::desktop::data_folder() / "none.png").has_value());
}

TEST_F(Pictures, DocumentsMissingFromTheLibraryGiveNoPictures) {
    PicturePrefetch prefetch;
    // Only the title's document exists here. Starting with the other keys must neither fail nor
    // keep finish() from returning, and not even the shared sheets are given.
    prefetch.start(library_, {"bga:nothing", "bga:start", {"bga:none"}});
    prefetch.finish();
    for (const char* key : {"intro", "hfont1", "arrow01"}) EXPECT_FALSE(prefetch.take(key).has_value()) << key;
}

}  // namespace
