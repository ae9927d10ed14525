/*
 * Checks the leaderboard's row component and the helper that cuts sprites from textures, without a
 * server or a loaded menu. Rows are built by hand in the test app's current scene, their setters
 * are called directly, and the result is read from the text and image components they are wired
 * to. The sprite checks need no app, only textures in memory.
 */
#include <gtest/gtest.h>

#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "services/ImageUtils.h"
#include "services/LeaderboardEntry.h"
#include "support/MathPrinters.h"
#include "support/TestApp.h"

namespace tallyra::test {
namespace {

// Differs from all three medal colours, so a box that was left alone can be told from one that was
// painted.
constexpr engine::Color kTemplateBox{0.25f, 0.22f, 0.5f, 1};
constexpr engine::Color kGolden{1, 0.84f, 0, 1};
constexpr engine::Color kSilver{0.75f, 0.75f, 0.78f, 1};
constexpr engine::Color kBronze{0.8f, 0.5f, 0.2f, 1};

// The scene owns the row and its parts; the returned reference is good only while the test's app
// lives.
LeaderboardEntry& MakeRow(engine::Scene& scene) {
    engine::Object& row = scene.CreateObject("Row");
    auto& entry = row.AddComponent<LeaderboardEntry>();
    entry.userPositionBox = &scene.CreateObject("Box", &row).AddComponent<engine::Image>();
    entry.userPositionBox->color = kTemplateBox;
    entry.userPositionText = &scene.CreateObject("Rank", &row).AddComponent<engine::Text>();
    entry.userPictureImage = &scene.CreateObject("Picture", &row).AddComponent<engine::Image>();
    entry.userNameText = &scene.CreateObject("Name", &row).AddComponent<engine::Text>();
    entry.userScoreText = &scene.CreateObject("Score", &row).AddComponent<engine::Text>();
    entry.golden = kGolden;
    entry.silver = kSilver;
    entry.bronze = kBronze;
    return entry;
}

TEST(LeaderboardEntryTest, RanksOneToThreeGetTheirColoursAndLaterRanksKeepTheTemplates) {
    TestApp test;
    struct Case {
        int rank;
        engine::Color box;
    };
    // Rank 11 begins with the digit 1 but must not be golden, and 1000 stands for ranks far down
    // the board.
    for (const Case& c : {Case{1, kGolden}, Case{2, kSilver}, Case{3, kBronze}, Case{4, kTemplateBox},
                          Case{11, kTemplateBox}, Case{1000, kTemplateBox}}) {
        // A new row for each rank, because a reused one would still be bronze from rank 3 when
        // rank 4 is checked.
        LeaderboardEntry& row = MakeRow(test.app.GetSceneManager().CurrentScene());
        row.SetUserPosition(c.rank);
        EXPECT_EQ(row.userPositionText->text, std::to_string(c.rank));
        EXPECT_EQ(row.userPositionBox->color, c.box) << "rank " << c.rank;
    }
}

TEST(LeaderboardEntryTest, NameScoreAndPictureGoWhereTheRowShowsThem) {
    TestApp test;
    LeaderboardEntry& row = MakeRow(test.app.GetSceneManager().CurrentScene());
    row.SetUserName("Ann Lee");
    row.SetUserScore("150");
    auto picture = std::make_shared<engine::Sprite>(std::make_shared<engine::Texture>(4, 4));
    row.SetUserPictureSprite(picture);
    EXPECT_EQ(row.userNameText->text, "Ann Lee");
    EXPECT_EQ(row.userScoreText->text, "150");
    // Compares the pointers: the row shows the very sprite it was given, not a copy.
    EXPECT_EQ(row.userPictureImage->sprite, picture);
}

TEST(ImageUtilsTest, ASpriteOutsideItsTextureOrWithoutOneIsTheEmptyPicture) {
    auto texture = std::make_shared<engine::Texture>(100, 100);
    // A rectangle that covers the texture exactly is still inside it.
    auto whole = ImageUtils::CreateSprite(texture, {0, 0, 100, 100}, {0, 0});
    EXPECT_EQ(whole->GetTexture(), texture);
    EXPECT_EQ(whole->Rect().width, 100);
    struct Case {
        std::shared_ptr<engine::Texture> texture;
        engine::SpriteRect rect;
    };
    // Refused are a missing texture, a size of 140 on a texture of 100, a start at -1, a corner at
    // 95 + 10 = 105, and a negative width.
    for (const Case& c :
         {Case{nullptr, {0, 0, 100, 100}}, Case{texture, {0, 0, 140, 140}}, Case{texture, {-1, 0, 10, 10}},
          Case{texture, {95, 95, 10, 10}}, Case{texture, {0, 0, -5, 10}}}) {
        auto empty = ImageUtils::CreateSprite(c.texture, c.rect, {0, 0});
        // A refusal still gives a sprite with a texture, so callers can read its size without a
        // null check.
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->Rect().width, 0);
        EXPECT_EQ(empty->Rect().height, 0);
        EXPECT_EQ(empty->GetTexture()->Width(), 0);
    }
}

}  // namespace
}  // namespace tallyra::test
