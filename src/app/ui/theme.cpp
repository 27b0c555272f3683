/*
 * Writes the look of the interface into ImGui's global style: the default font, then shapes and
 * spacing, then colours converted from the packed values of the palette. The style and IO belong
 * to the current ImGui context, so one must exist before the theme is applied. The clear colour is
 * computed apart and touches no ImGui state.
 */
#include "app/ui/fonts.h"
#include "app/ui/palette.h"

namespace tessaron::ui {

namespace {

// Unpacks 8 bits a channel into floats by dividing by 255, so 255 becomes 1.0.
ImVec4 v(ImU32 c) { return ImGui::ColorConvertU32ToFloat4(c); }

}  // namespace

void apply_theme() {
    ImGuiStyle& s = ImGui::GetStyle();
    ImGuiIO& io = ImGui::GetIO();
    // ImGui takes up the default font when a frame begins, so a change made during a frame shows
    // from the next one.
    io.FontDefault = font(text_size::BODY);

    s.WindowRounding = 4.0f;
    s.ChildRounding = 4.0f;
    s.FrameRounding = 4.0f;
    s.PopupRounding = 4.0f;
    s.GrabRounding = 4.0f;
    s.TabRounding = 4.0f;
    s.ScrollbarRounding = 4.0f;
    s.WindowBorderSize = 1.0f;
    s.FrameBorderSize = 1.0f;
    s.PopupBorderSize = 1.0f;
    // Margins and paddings of 4, 6 and 8 points; a control size of 20 x 22.
    s.WindowPadding = ImVec2(8, 8);
    // A framed control is as tall as its font plus twice the vertical padding: a 14 point font
    // would give 14 + 2 x 4 = 22.
    s.FramePadding = ImVec2(6, 4);
    s.ItemSpacing = ImVec2(8, 6);
    s.ItemInnerSpacing = ImVec2(4, 4);
    s.CellPadding = ImVec2(4, 4);
    s.IndentSpacing = 20.0f;
    s.ScrollbarSize = 12.0f;
    s.GrabMinSize = 22.0f;
    s.TouchExtraPadding = ImVec2(0, 0);

    // Points into the style itself, so these writes take effect directly; roles not assigned below
    // keep the colour they had.
    ImVec4* c = s.Colors;
    c[ImGuiCol_Text] = v(color::PRIMARY);
    c[ImGuiCol_TextDisabled] = v(color::HINT);
    c[ImGuiCol_WindowBg] = v(color::PANEL);
    // Fully transparent, so a child region shows the background of the window it sits in.
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = v(color::PANEL);
    c[ImGuiCol_Border] = v(color::OUTLINE);
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_FrameBg] = v(color::WIDGET);
    c[ImGuiCol_FrameBgHovered] = v(color::WIDGET_HOVER);
    c[ImGuiCol_FrameBgActive] = v(color::SELECTION);
    c[ImGuiCol_TitleBg] = v(color::DARKEST);
    c[ImGuiCol_TitleBgActive] = v(color::PANEL);
    c[ImGuiCol_TitleBgCollapsed] = v(color::DARKEST);
    c[ImGuiCol_MenuBarBg] = v(color::PANEL);
    c[ImGuiCol_ScrollbarBg] = v(color::DARKEST);
    c[ImGuiCol_ScrollbarGrab] = v(color::OUTLINE);
    c[ImGuiCol_ScrollbarGrabHovered] = v(color::SECONDARY);
    c[ImGuiCol_ScrollbarGrabActive] = v(color::ACCENT);
    c[ImGuiCol_CheckMark] = v(color::ACCENT);
    c[ImGuiCol_SliderGrab] = v(color::ACCENT);
    // Same as the idle grab, so a slider's handle keeps its colour while dragged.
    c[ImGuiCol_SliderGrabActive] = v(color::ACCENT);
    c[ImGuiCol_Button] = v(color::WIDGET);
    c[ImGuiCol_ButtonHovered] = v(color::WIDGET_HOVER);
    c[ImGuiCol_ButtonActive] = v(color::SELECTION);
    c[ImGuiCol_Header] = v(color::SELECTION);
    c[ImGuiCol_HeaderHovered] = v(color::WIDGET_HOVER);
    c[ImGuiCol_HeaderActive] = v(color::SELECTION);
    c[ImGuiCol_Separator] = v(color::OUTLINE);
    c[ImGuiCol_SeparatorHovered] = v(color::SECONDARY);
    c[ImGuiCol_SeparatorActive] = v(color::ACCENT);
    c[ImGuiCol_ResizeGrip] = v(color::OUTLINE);
    c[ImGuiCol_ResizeGripHovered] = v(color::SECONDARY);
    c[ImGuiCol_ResizeGripActive] = v(color::ACCENT);
    c[ImGuiCol_Tab] = v(color::WIDGET);
    c[ImGuiCol_TabHovered] = v(color::WIDGET_HOVER);
    c[ImGuiCol_TabActive] = v(color::SELECTION);
    c[ImGuiCol_TextSelectedBg] = v(color::SELECTION);
    c[ImGuiCol_NavHighlight] = v(color::ACCENT);
    // Drawn over what lies behind a modal window, so the alpha of this colour sets how much still
    // shows through.
    c[ImGuiCol_ModalWindowDimBg] = v(color::SHADOW);
}

// Comes to about 0.047 for each colour channel and 0.706 for alpha; the channels are not scaled by
// the alpha.
ImVec4 clear_color() {
    // The colour type turns unmultiplied sRGB bytes into gamma-space floats 0..1.
    return ImVec4(12.0f / 255.0f, 12.0f / 255.0f, 12.0f / 255.0f, 180.0f / 255.0f);
}

}  // namespace tessaron::ui
