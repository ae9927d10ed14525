#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

struct ImGuiContext;
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
union SDL_Event;

namespace engine {

// The immediate-mode pass (OnGUI) through Dear ImGui. Each App has its own ImGui context; the calls below
// are valid inside OnGUI only and place things in screen pixels (origin top-left), like the rest of the
// pass. Headless, the context has no window: it lays out and counts clicks all the same, so OnGUI code
// runs in tests, and a test presses a button by its label with Click().
//
// ImGui work starts with the first call of a pass, so Apps whose components draw nothing pay nothing.
// Code that needs more than these calls may use ImGui directly after BeginDirect().
class Gui {
public:
    // Draws with the font file at `fontPixels` (ImGui's own font when the file is missing).
    explicit Gui(std::filesystem::path fontFile = {}, float fontPixels = 18);
    ~Gui();
    Gui(const Gui&) = delete;
    Gui& operator=(const Gui&) = delete;

    // --- In OnGUI ---
    // A line of text at the current layout position, or inside `rect` in `color`.
    void Label(std::string_view text);
    void Label(Rect rect, std::string_view text, Color color = Color::White());
    // True in the pass where it was clicked (or a click on its label was injected). Buttons with the same
    // label are told apart by their order in the pass; a label may carry a hidden id after "##".
    bool Button(std::string_view label);
    // A framed box with a title along its top.
    void Box(Rect rect, std::string_view title);
    // Lays out what follows from the top-left corner of `rect`, clipped to it, until EndArea.
    void BeginArea(Rect rect);
    void EndArea();
    void Space(float pixels);
    // Items between these go on one line.
    void BeginHorizontal();
    void EndHorizontal();
    // A scrolled region filling the rest of the current area; `position` (pixels scrolled) is applied
    // at Begin and updated at End, so the caller keeps it between passes.
    void BeginScrollView(Vec2& position);
    void EndScrollView();
    void FillRect(Rect rect, Color color);
    // Makes sure the ImGui frame of this pass has begun, for direct ImGui calls.
    void BeginDirect();

    // --- Tests and the script driver ---
    // Presses the `occurrence`-th button with this label (counted from 0) in the next pass.
    void Click(std::string label, int occurrence = 0);
    // The texts, titles and button labels of the last finished pass, in drawing order.
    const std::vector<std::string>& DrawnTexts() const { return lastDrawn_; }
    bool Drew(std::string_view text) const;
    // How many buttons with this label the last pass drew.
    int ButtonCount(std::string_view label) const;

    // --- Backends ---
    // Window: SDL platform input plus SDL renderer output. Headless: renderer output only, for captures.
    void AttachWindow(SDL_Window* window, SDL_Renderer* renderer);
    void AttachRenderer(SDL_Renderer* renderer);
    void Detach();
    // A window event; true when ImGui took it.
    bool ProcessEvent(const SDL_Event& event);
    // Opens a pass; `displaySize` in pixels is used headless (the window backend measures its window).
    void BeginPass(Vec2 displaySize, float deltaTime);
    void EndPass();
    // Draws the last pass on the attached renderer; nothing when the last pass drew nothing.
    void Draw();
    // A digest of what the last pass draws (its triangles, colours, clips and textures); 0 when it drew
    // nothing. Equal digests draw equal pictures. Read it before Draw.
    std::uint64_t DrawSignature() const;
    // The pixels a software renderer draws into, or null (a GPU renderer): with them, a pass that draws
    // with the font atlas only is drawn straight into them, at a fraction of what SDL's triangles cost.
    void SetPixelTarget(SDL_Surface* pixels) { pixels_ = pixels; }

private:
    void StartFrame();
    void LoadFonts();
    void Record(std::string_view text);
    void BeforeItem();
    std::string ButtonId(std::string_view label, std::string_view visible);

    ImGuiContext* context_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* pixels_ = nullptr;
    bool rendererBackend_ = false;
    bool platformBackend_ = false;
    std::filesystem::path fontFile_;
    float fontPixels_ = 18;
    bool fontsLoaded_ = false;

    bool passOpen_ = false;
    bool frameStarted_ = false;
    bool drawData_ = false;
    Vec2 displaySize_;
    float deltaTime_ = 1.0f / 60.0f;
    // Open areas, scroll views and horizontal groups, innermost last.
    struct Layout {
        bool horizontal = false;
        bool hasItem = false;
        Vec2* scroll = nullptr;  // for a scroll view: the caller's position
        int scrollIndex = -1;
    };
    std::vector<Layout> layouts_;
    int areaCount_ = 0;
    int scrollCount_ = 0;
    std::vector<Vec2> scrollWritten_;   // per scroll view of a pass: the position handed back last time
    std::vector<std::string> buttons_;  // visible labels of the open pass's buttons, in order
    std::vector<std::string> lastButtons_;

    struct PendingClick {
        std::string label;
        int occurrence = 0;
    };
    std::vector<PendingClick> nextClicks_;
    std::vector<PendingClick> clicks_;  // for the open pass
    std::vector<std::string> drawn_;
    std::vector<std::string> lastDrawn_;
};

}  // namespace engine
