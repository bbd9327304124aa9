// The studio's colours (0xAABBGGRR, as Dear ImGui takes them).
#pragma once
#include <imgui.h>

// IM_COL32 takes red, green, blue and alpha, each from 0 to 255; an alpha of 255 covers what lies
// beneath.
inline constexpr ImU32 kRulerBack = IM_COL32(42, 42, 48, 255);
inline constexpr ImU32 kRulerMark = IM_COL32(150, 150, 160, 255);
inline constexpr ImU32 kRulerText = IM_COL32(200, 200, 210, 255);
// An alpha of 18 is about 7 percent, so the white only tints what it crosses.
inline constexpr ImU32 kGridLine = IM_COL32(255, 255, 255, 18);
// The loop's three colours are one yellow at different alphas: the ruler fills the strip with the
// first or second and draws the lines at both ends with the third.
inline constexpr ImU32 kLoopOn = IM_COL32(240, 208, 64, 200);
inline constexpr ImU32 kLoopOff = IM_COL32(240, 208, 64, 70);
inline constexpr ImU32 kLoopEdge = IM_COL32(240, 208, 64, 120);
inline constexpr ImU32 kPlayhead = IM_COL32(255, 64, 64, 255);
inline constexpr ImU32 kRowBack = IM_COL32(30, 30, 34, 255);
inline constexpr ImU32 kRowBackAlt = IM_COL32(36, 36, 41, 255);
inline constexpr ImU32 kTrackBack = IM_COL32(24, 24, 28, 255);
inline constexpr ImU32 kInterval = IM_COL32(48, 112, 224, 255);
inline constexpr ImU32 kIntervalMuted = IM_COL32(80, 80, 88, 255);
inline constexpr ImU32 kClearMark = IM_COL32(255, 255, 255, 230);
inline constexpr ImU32 kKey = IM_COL32(240, 208, 64, 255);
inline constexpr ImU32 kKeySelected = IM_COL32(255, 255, 255, 255);
inline constexpr ImU32 kKeyLocked = IM_COL32(140, 140, 150, 255);
inline constexpr ImU32 kLabel = IM_COL32(220, 220, 228, 255);
inline constexpr ImU32 kLabelDim = IM_COL32(130, 130, 140, 255);
// The box's fill is faint so that what it covers stays visible, with the same blue stronger at its
// edge.
inline constexpr ImU32 kBox = IM_COL32(120, 170, 255, 60);
inline constexpr ImU32 kBoxEdge = IM_COL32(120, 170, 255, 200);
// Four entries, so an index must stay within 0 to 3.
inline constexpr ImU32 kCurves[4] = {IM_COL32(255, 96, 96, 255), IM_COL32(96, 224, 96, 255),
                                     IM_COL32(96, 150, 255, 255), IM_COL32(200, 200, 200, 255)};
