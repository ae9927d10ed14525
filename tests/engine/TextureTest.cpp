#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Sprite.h"
#include "engine/Texture.h"

namespace {

std::filesystem::path ScratchDir() {
    auto dir =
        std::filesystem::temp_directory_path() /
        ("tallyra-texture-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::unique_ptr<engine::Texture> Checker() {
    auto texture = std::make_unique<engine::Texture>(3, 2);
    const std::uint32_t colours[6] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFF80, 0x12345600, 0x80808040};
    for (int i = 0; i < 6; ++i) {
        texture->SetPixelRgba(i % 3, i / 3, colours[i]);
    }
    return texture;
}

TEST(Texture, PngRoundTripKeepsEveryPixelAndAlpha) {
    const auto original = Checker();
    const auto path = ScratchDir() / "checker.png";
    std::string error;
    ASSERT_TRUE(original->SavePng(path, &error)) << error;

    const auto loaded = engine::Texture::LoadFromFile(path, &error);
    ASSERT_NE(loaded, nullptr) << error;
    EXPECT_EQ(loaded->Width(), 3);
    EXPECT_EQ(loaded->Height(), 2);
    EXPECT_EQ(loaded->Pixels(), original->Pixels());
    EXPECT_EQ(loaded->PixelRgba(2, 1), 0x80808040u);
    EXPECT_EQ(loaded->name, path.string());
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
}

TEST(Texture, DecodesJpeg) {
    std::string error;
    const auto texture =
        engine::Texture::LoadFromFile(TALLYRA_SOURCE_DIR "/tests/engine/fixtures/red-8x4.jpg", &error);
    ASSERT_NE(texture, nullptr) << error;
    EXPECT_EQ(texture->Width(), 8);
    EXPECT_EQ(texture->Height(), 4);
    const std::uint32_t pixel = texture->PixelRgba(4, 2);
    EXPECT_NEAR(int(pixel >> 24), 200, 6);
    EXPECT_NEAR(int((pixel >> 16) & 0xFF), 30, 6);
    EXPECT_EQ(pixel & 0xFF, 0xFFu);
}

TEST(Texture, UndecodableBytesGiveAnError) {
    const std::vector<std::uint8_t> png = Checker()->EncodePng();
    ASSERT_FALSE(png.empty());
    std::vector<std::uint8_t> hugePng = png;  // header claims 100000 x 2
    hugePng[16] = 0x00, hugePng[17] = 0x01, hugePng[18] = 0x86, hugePng[19] = 0xA0;
    std::vector<std::uint8_t> damagedPng = png;
    for (size_t i = 33; i < damagedPng.size(); ++i) {
        damagedPng[i] ^= 0x5A;
    }
    const std::string gif = "GIF89a\x01\x00\x01\x00\x00\x00\x00;";
    const std::vector<std::uint8_t> jpegGarbage = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10,
                                                   'J',  'F',  'I',  'F',  0x00};

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"gif", std::vector<std::uint8_t>(gif.begin(), gif.end())},
        {"png cut after its header", std::vector<std::uint8_t>(png.begin(), png.begin() + 40)},
        {"png with damaged data", damagedPng},
        {"png too large", hugePng},
        {"jpeg without a frame", jpegGarbage},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(engine::Texture::LoadFromMemory(c.bytes, &error), nullptr) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(Texture, MissingFileGivesAnError) {
    std::string error;
    EXPECT_EQ(engine::Texture::LoadFromFile(ScratchDir() / "absent.png", &error), nullptr);
    EXPECT_NE(error.find("absent.png"), std::string::npos) << error;
}

TEST(Texture, PixelChangesMoveTheVersion) {
    engine::Texture texture(2, 2);
    const auto before = texture.Version();
    texture.SetPixelRgba(1, 1, 0xFFFFFFFF);
    EXPECT_NE(texture.Version(), before);
    EXPECT_NE(engine::Texture(1, 1).Id(), texture.Id());
}

TEST(Sprite, CoversTheWholeTextureByDefault) {
    auto texture = std::make_shared<engine::Texture>(40, 20);
    const engine::Sprite whole(texture);
    EXPECT_EQ(whole.Rect().width, 40);
    EXPECT_EQ(whole.Rect().height, 20);
    EXPECT_FLOAT_EQ(whole.Aspect(), 2.0f);
    EXPECT_FLOAT_EQ(engine::Sprite(texture, {10, 0, 10, 20}).Aspect(), 0.5f);
}

}  // namespace
