#pragma once

/** The screen's mouse pointer. */
namespace modGeneral {

inline constexpr int vbDefault = 0;
inline constexpr int vbHourglass = 11;

/** Sets the pointer of the whole program: 11 the hourglass, 0 the default; other values are ignored. */
void SetMousePointer(int Pointer);

} // namespace modGeneral
