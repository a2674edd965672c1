#pragma once
// Colour codes and font compound names of the toolkit, mapped to Qt.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <QColor>
#include <QFont>

namespace pyx::gui {

// An RGB colour value as the toolkit makes it: distinct from palette and
// system colour codes.
int GraMakeRGBColor(int r, int g, int b);
int GraMakeRGBColor(const std::array<int, 3>& rgb);
bool isRgbColor(int code);
// {r, g, b} of an RGB colour value (the value must be one).
std::array<int, 3> GraGetRGBIntensity(int code);

// The colour a code stands for; nothing for transparent (-255) and for codes
// the toolkit does not know.
std::optional<QColor> colorOf(int code);
bool isTransparent(int code);

// "8.Arial", "12.Courier New", "10.Arial Bold"; sizes are points at 96 dpi,
// so the fonts keep the pixel metrics the layouts were designed with. Arial
// and its variants map to Liberation Sans, Courier New to Liberation Mono.
// An empty or unreadable name gives the default font.
QFont fontFromCompoundName(std::string_view name);
// The toolkit's default font ("8.Arial").
QFont defaultFont();
inline constexpr const char* kDefaultFontName = "8.Arial";

}  // namespace pyx::gui
