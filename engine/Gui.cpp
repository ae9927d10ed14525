/*
 * Runs an immediate-mode GUI on a private ImGui context, with an SDL window, with a bare renderer
 * or with neither. A pass goes from BeginPass through the drawing calls to EndPass, after which
 * Draw renders the result and DrawSignature digests it. The ImGui frame starts lazily, at the
 * first drawing call of the pass. Alongside the drawing, the pass records its texts and button
 * labels, and it takes clicks queued by Click as if a pointer had made them. Methods that use
 * ImGui make this object's context current first, since ImGui keeps that context in a global.
 */
#include "engine/Gui.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <algorithm>

#include "engine/Check.h"
#include "engine/internal/GuiRasterizer.h"

namespace engine {

namespace {

ImU32 ToImColor(Color color) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(color.r, color.g, color.b, color.a));
}

// The part of a label that is shown: ImGui hides what follows "##".
std::string_view Visible(std::string_view label) {
    // "Buy##3" gives "Buy"; without a "##" find returns npos and substr keeps the whole label.
    return label.substr(0, label.find("##"));
}

}  // namespace

Gui::Gui(std::filesystem::path fontFile, float fontPixels)
    : fontFile_(std::move(fontFile)), fontPixels_(fontPixels) {
    // The earlier context is put back at the end, so constructing a Gui does not switch contexts
    // under another one that is in use.
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no imgui.ini in the working folder
    io.LogFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui::SetCurrentContext(previous);
}

Gui::~Gui() {
    // The backends keep their state in the context, so they must shut down before it is destroyed.
    Detach();
    ImGui::DestroyContext(context_);
}

void Gui::AttachWindow(SDL_Window* window, SDL_Renderer* renderer) {
    Detach();
    ImGui::SetCurrentContext(context_);
    window_ = window;
    renderer_ = renderer;
    platformBackend_ = ImGui_ImplSDL2_InitForSDLRenderer(window);
    rendererBackend_ = ImGui_ImplSDLRenderer_Init(renderer);
}

void Gui::AttachRenderer(SDL_Renderer* renderer) {
    Detach();
    ImGui::SetCurrentContext(context_);
    renderer_ = renderer;
    // The fonts must be in the atlas before the device objects are created below, because the font
    // texture is made from it.
    LoadFonts();
    rendererBackend_ = ImGui_ImplSDLRenderer_Init(renderer);
    if (rendererBackend_) {
        // Passes may already have run without a renderer: the font texture is made now, not at the next one.
        ImGui_ImplSDLRenderer_CreateDeviceObjects();
    }
}

// Works from any state, even with nothing attached: the two flags tell which backends were really
// started, and only those are shut down. Both Attach methods call it first, so attaching again
// replaces the earlier window or renderer.
void Gui::Detach() {
    ImGui::SetCurrentContext(context_);
    if (rendererBackend_) {
        ImGui_ImplSDLRenderer_Shutdown();
    }
    if (platformBackend_) {
        ImGui_ImplSDL2_Shutdown();
    }
    rendererBackend_ = platformBackend_ = false;
    window_ = nullptr;
    renderer_ = nullptr;
    pixels_ = nullptr;
}

bool Gui::ProcessEvent(const SDL_Event& event) {
    if (!platformBackend_) {
        return false;
    }
    ImGui::SetCurrentContext(context_);
    return ImGui_ImplSDL2_ProcessEvent(&event);
}

void Gui::LoadFonts() {
    // Fonts go in before the atlas is first built; the renderer's font texture is made from it.
    if (fontsLoaded_) {
        return;
    }
    // Set before the file is looked at, so a missing font is not searched for again in each pass;
    // ImGui then builds the atlas with its built-in font.
    fontsLoaded_ = true;
    std::error_code ec;
    if (!fontFile_.empty() && std::filesystem::is_regular_file(fontFile_, ec)) {
        ImGui::GetIO().Fonts->AddFontFromFileTTF(fontFile_.c_str(), fontPixels_);
    }
}

void Gui::BeginPass(Vec2 displaySize, float deltaTime) {
    TALLYRA_CHECK(!passOpen_, "a GUI pass is already open");
    passOpen_ = true;
    frameStarted_ = false;
    displaySize_ = displaySize;
    deltaTime_ = deltaTime;
    // Clicks queued since the last BeginPass become this pass's clicks. One queued while the pass
    // is open waits for the next, so a button handler can call Click without affecting the buttons
    // still to come.
    clicks_ = std::move(nextClicks_);
    nextClicks_.clear();
    drawn_.clear();
    buttons_.clear();
    areaCount_ = 0;
    scrollCount_ = 0;
}

// Every drawing call comes through here, directly or by way of BeforeItem. The first one in a pass
// opens the ImGui frame and the full-screen window; later ones only make the context current. A
// pass that draws nothing therefore never starts an ImGui frame.
void Gui::StartFrame() {
    TALLYRA_CHECK(passOpen_, "Gui calls belong in OnGUI");
    ImGui::SetCurrentContext(context_);
    if (frameStarted_) {
        return;
    }
    ImGuiIO& io = ImGui::GetIO();
    LoadFonts();
    if (platformBackend_) {
        ImGui_ImplSDL2_NewFrame();
    } else {
        // No platform backend fills these in, so they come from BeginPass. The lower bounds keep
        // both above zero, as ImGui asserts on a time step of zero after its first frame.
        io.DisplaySize = ImVec2(std::max(displaySize_.x, 1.0f), std::max(displaySize_.y, 1.0f));
        io.DeltaTime = std::max(deltaTime_, 1e-4f);
    }
    if (rendererBackend_) {
        ImGui_ImplSDLRenderer_NewFrame();
    } else if (!io.Fonts->IsBuilt()) {
        // No renderer to upload the font to: building the atlas is enough for layout.
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ImGui::NewFrame();
    frameStarted_ = true;

    // One transparent window over the whole screen holds everything the pass draws.
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("##screen", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav |
                     ImGuiWindowFlags_NoScrollWithMouse);
    // Begin has already taken both values for the screen window; popping them here keeps them from
    // child windows opened later.
    ImGui::PopStyleVar(2);
}

void Gui::EndPass() {
    TALLYRA_CHECK(passOpen_, "no GUI pass is open");
    TALLYRA_CHECK(layouts_.empty(), "every Begin of the GUI pass needs its End");
    if (frameStarted_) {
        ImGui::SetCurrentContext(context_);
        ImGui::End();
        ImGui::Render();
    }
    // Remembers whether this pass produced draw data. After an empty pass Draw renders nothing and
    // DrawSignature gives 0, rather than both using the data of an older pass.
    drawData_ = frameStarted_;
    passOpen_ = false;
    frameStarted_ = false;
    // A click that matched no button is dropped here and does not carry over to a later pass.
    clicks_.clear();
    // Drew and ButtonCount read these copies, so during an open pass they still answer for the one
    // before it.
    lastDrawn_ = std::move(drawn_);
    drawn_.clear();
    lastButtons_ = std::move(buttons_);
    buttons_.clear();
}

void Gui::Draw() {
    if (!drawData_ || !rendererBackend_) {
        return;
    }
    ImGui::SetCurrentContext(context_);
    ImDrawData* data = ImGui::GetDrawData();
    // A pass laid out before a renderer was attached refers to no font texture yet.
    const ImTextureID font = ImGui::GetIO().Fonts->TexID;
    for (int i = 0; i < data->CmdListsCount; ++i) {
        for (ImDrawCmd& command : data->CmdLists[i]->CmdBuffer) {
            if (command.TextureId == ImTextureID{}) {
                command.TextureId = font;
            }
        }
    }
    // With a pixel buffer set, the software rasterizer gets the first try; if it returns false,
    // the SDL renderer backend draws the pass instead.
    if (pixels_ != nullptr) {
        unsigned char* atlas = nullptr;
        int width = 0;
        int height = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&atlas, &width, &height);
        SDL_RenderFlush(renderer_);  // what the renderer still holds lies below the pass
        if (internal::GuiRasterizer::Draw(*data, pixels_, renderer_, {font, atlas, width, height})) {
            return;
        }
    }
    ImGui_ImplSDLRenderer_RenderDrawData(data);
}

// Equal draw data gives equal signatures, which lets a caller tell whether the picture changed. 0
// is kept for "nothing drawn", so a digest that happens to be 0 is returned as 1.
std::uint64_t Gui::DrawSignature() const {
    if (!drawData_) {
        return 0;
    }
    ImGui::SetCurrentContext(context_);
    const ImDrawData* data = ImGui::GetDrawData();
    if (data == nullptr) {
        return 0;
    }
    // FNV-1a over the bytes of every list's vertices, indices and commands.
    std::uint64_t digest = 0xCBF29CE484222325ull;
    auto bytes = [&digest](const void* from, std::size_t size) {
        const auto* at = static_cast<const unsigned char*>(from);
        for (std::size_t i = 0; i < size; ++i) {
            digest = (digest ^ at[i]) * 0x100000001B3ull;
        }
    };
    bytes(&data->DisplaySize, sizeof data->DisplaySize);
    for (int i = 0; i < data->CmdListsCount; ++i) {
        const ImDrawList& list = *data->CmdLists[i];
        bytes(list.VtxBuffer.Data, std::size_t(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        bytes(list.IdxBuffer.Data, std::size_t(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
        // Commands are hashed field by field, which leaves padding bytes and the callback members
        // out of the digest.
        for (const ImDrawCmd& command : list.CmdBuffer) {
            bytes(&command.ClipRect, sizeof command.ClipRect);
            bytes(&command.TextureId, sizeof command.TextureId);
            bytes(&command.ElemCount, sizeof command.ElemCount);
            bytes(&command.IdxOffset, sizeof command.IdxOffset);
            bytes(&command.VtxOffset, sizeof command.VtxOffset);
        }
    }
    return digest == 0 ? 1 : digest;
}

void Gui::BeginDirect() {
    StartFrame();
}

void Gui::Record(std::string_view text) {
    drawn_.emplace_back(text);
}

// Comes before each item that takes part in the layout. ImGui puts items below each other by
// default, so in a horizontal row every item but the first needs SameLine: for three buttons it is
// called before the second and the third. A nested row or scroll view counts as one item of the
// layout around it.
void Gui::BeforeItem() {
    StartFrame();
    if (!layouts_.empty()) {
        Layout& layout = layouts_.back();
        if (layout.horizontal && layout.hasItem) {
            ImGui::SameLine();
        }
        layout.hasItem = true;
    }
}

void Gui::Label(std::string_view text) {
    BeforeItem();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    Record(text);
}

void Gui::Label(Rect rect, std::string_view text, Color color) {
    StartFrame();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Passing true intersects the rectangle with the current clip, so text inside an area or
    // scroll view cannot spill out of it.
    draw->PushClipRect(ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.width, rect.y + rect.height), true);
    draw->AddText(ImVec2(rect.x, rect.y), ToImColor(color), text.data(), text.data() + text.size());
    draw->PopClipRect();
    Record(text);
}

bool Gui::Button(std::string_view label) {
    BeforeItem();
    const std::string_view visible = Visible(label);
    // Counts the buttons with the same visible label so far in this pass: of two "OK" buttons the
    // first gets 0 and the second 1. As an ImGui ID it keeps them apart, and Click uses the same
    // number to choose one.
    const int occurrence = int(std::count(buttons_.begin(), buttons_.end(), visible));
    buttons_.emplace_back(visible);
    Record(visible);

    const std::string full(label);
    ImGui::PushID(occurrence);
    bool clicked = ImGui::Button(full.c_str());
    ImGui::PopID();

    // A queued click matches by visible label and occurrence, or by the full label when that has a
    // "##" part, whatever the occurrence. With "Buy##a" and "Buy##b", both ("Buy", 1) and "Buy##b"
    // press the second button.
    const auto injected = std::find_if(clicks_.begin(), clicks_.end(), [&](const PendingClick& click) {
        return (click.label == visible && click.occurrence == occurrence) ||
               (click.label == full && full != visible);
    });
    if (injected != clicks_.end()) {
        // Removed once used, so one queued click presses one button.
        clicks_.erase(injected);
        clicked = true;
    }
    return clicked;
}

void Gui::Box(Rect rect, std::string_view title) {
    StartFrame();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 min(rect.x, rect.y);
    const ImVec2 max(rect.x + rect.width, rect.y + rect.height);
    draw->AddRectFilled(min, max, IM_COL32(20, 20, 24, 200), 4);
    draw->AddRect(min, max, IM_COL32(200, 200, 200, 160), 4);
    const ImVec2 size = ImGui::CalcTextSize(title.data(), title.data() + title.size());
    // Centres the title: in a box 200 wide, a title 80 wide starts (200 - 80) / 2 = 60 from the
    // left edge.
    draw->AddText(ImVec2(rect.x + (rect.width - size.x) / 2, rect.y + 4), IM_COL32_WHITE, title.data(),
                  title.data() + title.size());
    Record(title);
}

void Gui::BeginArea(Rect rect) {
    StartFrame();
    ImGui::SetCursorScreenPos(ImVec2(rect.x, rect.y));
    // Numbered by order within the pass, so an area keeps its ImGui window from frame to frame as
    // long as the areas come in the same order.
    const std::string id = "##area" + std::to_string(areaCount_++);
    ImGui::BeginChild(id.c_str(), ImVec2(rect.width, rect.height), false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar);
    layouts_.push_back({});
}

void Gui::EndArea() {
    TALLYRA_CHECK(!layouts_.empty() && !layouts_.back().horizontal && layouts_.back().scroll == nullptr,
                  "EndArea without BeginArea");
    layouts_.pop_back();
    ImGui::EndChild();
}

void Gui::Space(float pixels) {
    BeforeItem();
    // BeforeItem has already made the gap an item of the row, so only its direction is left to
    // choose.
    const bool across = !layouts_.empty() && layouts_.back().horizontal;
    ImGui::Dummy(across ? ImVec2(pixels, 0) : ImVec2(0, pixels));
}

void Gui::BeginHorizontal() {
    BeforeItem();
    ImGui::BeginGroup();
    layouts_.push_back({true, false, nullptr, -1});
}

void Gui::EndHorizontal() {
    TALLYRA_CHECK(!layouts_.empty() && layouts_.back().horizontal, "EndHorizontal without BeginHorizontal");
    layouts_.pop_back();
    ImGui::EndGroup();
}

// `position` is kept by address until EndScrollView writes the new scroll into it, so it must live
// that long.
void Gui::BeginScrollView(Vec2& position) {
    BeforeItem();
    const int index = scrollCount_++;
    const std::string id = "##scroll" + std::to_string(index);
    ImGui::BeginChild(id.c_str(), ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
    if (size_t(index) >= scrollWritten_.size()) {
        // Scroll positions are never negative, so {-1, -1} makes a new view differ from what the
        // caller passes and its starting position is applied.
        scrollWritten_.resize(size_t(index) + 1, Vec2{-1, -1});
    }
    // Only a position the caller changed is applied, so wheel and drag scrolling are not undone.
    if (!(position == scrollWritten_[size_t(index)])) {
        // ImGui moves the view when the child window next begins, so a position set here shows one
        // pass later.
        ImGui::SetScrollX(position.x);
        ImGui::SetScrollY(position.y);
    }
    layouts_.push_back({false, false, &position, index});
}

void Gui::EndScrollView() {
    TALLYRA_CHECK(!layouts_.empty() && layouts_.back().scroll != nullptr,
                  "EndScrollView without BeginScrollView");
    // Copied because pop_back destroys the element. The scroll must also be read before EndChild,
    // while the child is still the current window.
    const Layout layout = layouts_.back();
    layouts_.pop_back();
    *layout.scroll = {ImGui::GetScrollX(), ImGui::GetScrollY()};
    scrollWritten_[size_t(layout.scrollIndex)] = *layout.scroll;
    ImGui::EndChild();
}

// Records nothing, so Drew cannot find it.
void Gui::FillRect(Rect rect, Color color) {
    StartFrame();
    ImGui::GetWindowDrawList()->AddRectFilled(
        ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.width, rect.y + rect.height), ToImColor(color));
}

void Gui::Click(std::string label, int occurrence) {
    nextClicks_.push_back({std::move(label), occurrence});
}

// Compares whole strings: after Label("Score: 5"), Drew("Score") is false.
bool Gui::Drew(std::string_view text) const {
    return std::find(lastDrawn_.begin(), lastDrawn_.end(), text) != lastDrawn_.end();
}

// Labels are stored without their "##" part, so "Buy" counts "Buy##a" while "Buy##a" itself counts
// 0.
int Gui::ButtonCount(std::string_view label) const {
    return int(std::count(lastButtons_.begin(), lastButtons_.end(), label));
}

}  // namespace engine
