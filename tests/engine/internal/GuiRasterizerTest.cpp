/*
 * Draws one ImGui draw list twice, over equal patterned surfaces, and compares the pixels: first
 * through ImGui's SDL renderer backend, then through GuiRasterizer::Draw. Each parameter supplies
 * a function that adds shapes to the foreground list, and the single test body runs it once, so
 * both passes read the same ImDrawData. The two passes share one ImGui context and its font atlas
 * but need separate renderers, so the backend is shut down and started again between them. A third
 * surface stays undrawn, as the reference for what a pass changed.
 */
#include <SDL.h>
#include <backends/imgui_impl_sdlrenderer.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <string>

#include "engine/internal/GuiRasterizer.h"
#include "tests/engine/internal/Targets.h"

namespace {

// The surfaces and ImGui's display share this size, so a coordinate in a draw function is a pixel
// of the target.
constexpr int kWidth = 240;
constexpr int kHeight = 200;

// Each call is used as a surface of its own, which the test frees after the renderer drawing into
// it is gone.
SDL_Surface* Backdrop() {
    return tallyra::test::PatternedTarget(kWidth, kHeight, 3, 2, 0x60);
}

struct PassCase {
    const char* name;
    std::function<void(ImDrawList&)> draw;
};

class GuiPass : public ::testing::TestWithParam<PassCase> {};

// The pass drawn straight into the pixels looks as SDL's renderer draws it, edges and corners included.
TEST_P(GuiPass, DrawsWhatSdlsRendererDraws) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::SetCurrentContext(context);
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from reading or writing its settings file, so a run neither depends on the disk
    // nor leaves anything there.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(kWidth, kHeight);
    io.DeltaTime = 1.0f / 60;

    SDL_Surface* expected = Backdrop();
    SDL_Surface* actual = Backdrop();
    SDL_Surface* backdrop = Backdrop();
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(expected);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    ASSERT_TRUE(ImGui_ImplSDLRenderer_Init(renderer));
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui::NewFrame();
    GetParam().draw(*ImGui::GetForegroundDrawList());
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    ImGui_ImplSDLRenderer_RenderDrawData(data);
    // SDL queues draw commands, so the pixels of the expected surface are complete only after the
    // flush.
    SDL_RenderFlush(renderer);

    unsigned char* atlas = nullptr;
    int atlasWidth = 0;
    int atlasHeight = 0;
    // The pixels belong to the font atlas, so they are not freed here and last until the context
    // is destroyed.
    io.Fonts->GetTexDataAsRGBA32(&atlas, &atlasWidth, &atlasHeight);
    // A renderer of its own over the second target, with its own font texture, for what goes through SDL.
    ImGui_ImplSDLRenderer_Shutdown();
    SDL_Renderer* direct = SDL_CreateSoftwareRenderer(actual);
    ASSERT_TRUE(ImGui_ImplSDLRenderer_Init(direct));
    ASSERT_TRUE(ImGui_ImplSDLRenderer_CreateDeviceObjects());
    // The recorded commands still name the first renderer's font texture, which the shutdown
    // destroyed. They get the new texture's id, the same one handed to Draw with the atlas pixels.
    for (int n = 0; n < data->CmdListsCount; ++n) {
        for (ImDrawCmd& command : data->CmdLists[n]->CmdBuffer) {
            command.TextureId = io.Fonts->TexID;
        }
    }
    ASSERT_TRUE(engine::internal::GuiRasterizer::Draw(*data, actual, direct,
                                                      {io.Fonts->TexID, atlas, atlasWidth, atlasHeight}));
    SDL_RenderFlush(direct);

    const auto difference = tallyra::test::Compare(expected, actual, backdrop);
    // Two blank passes would agree perfectly, so the comparison counts only if something was
    // drawn.
    EXPECT_GT(difference.changed, 300) << "the pass must show";
    // Colours interpolated across a triangle may round a step apart.
    EXPECT_LE(difference.worst, 1) << "largest difference of a channel";

    // The backend goes first, while its context is current and its renderer alive; then the
    // renderers, then the surfaces they draw into.
    ImGui_ImplSDLRenderer_Shutdown();
    SDL_DestroyRenderer(direct);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(expected);
    SDL_FreeSurface(actual);
    SDL_FreeSurface(backdrop);
    ImGui::DestroyContext(context);
    ImGui::SetCurrentContext(previous);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, GuiPass,
    ::testing::Values(
        PassCase{"PlainRectangles",
                 [](ImDrawList& draw) {
                     draw.AddRectFilled({10, 10}, {120, 90}, IM_COL32(250, 40, 40, 255));
                     // Half coordinates put the edges in the middle of pixels, and half alpha
                     // blends over both the first rectangle and the backdrop.
                     draw.AddRectFilled({60.5f, 40.5f}, {200.5f, 150.5f}, IM_COL32(40, 250, 90, 128));
                 }},
        PassCase{"RoundedPanelWithOutline",
                 [](ImDrawList& draw) {
                     draw.AddRectFilled({20, 20}, {220, 180}, IM_COL32(20, 20, 24, 200), 4);
                     draw.AddRect({20, 20}, {220, 180}, IM_COL32(200, 200, 200, 160), 4);
                 }},
        PassCase{"Text",
                 [](ImDrawList& draw) {
                     draw.AddText({12, 30}, IM_COL32_WHITE, "ROOM LIST  Create Room");
                     draw.AddText({12, 80}, IM_COL32(255, 200, 0, 180), "LOADING SCENE 1/4");
                 }},
        PassCase{"LineOverAFill",
                 [](ImDrawList& draw) {
                     draw.AddRectFilled({30, 10}, {200, 60}, IM_COL32(200, 60, 60, 160));
                     draw.AddLine({20.5f, 20.5f}, {220.5f, 35.5f}, IM_COL32(200, 200, 200, 255), 2);
                 }},
        PassCase{"ClippedCircle",
                 [](ImDrawList& draw) {
                     draw.PushClipRect({40, 40}, {160, 120});
                     // The circle spans 30 to 170 on both axes, so the clip of 40 to 160 by 40 to
                     // 120 cuts it on all four sides.
                     draw.AddCircleFilled({100, 100}, 70, IM_COL32(80, 120, 255, 230));
                     draw.PopClipRect();
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
