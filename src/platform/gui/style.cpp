/*
 * Translates the toolkit's colour codes and font names into QColor and QFont. One int carries
 * three kinds of colour code: RGB values marked by kRgbFlag, palette numbers 0 to 15, and system
 * codes found in a table; colorOf() tests them in that order. Font names are split at the first
 * dot into size and face, trailing attributes are stripped, and the face is mapped to a Liberation
 * family where its prefix is listed. Names without a usable size or face end at defaultFont().
 */
#include "platform/gui/style.h"

#include <cctype>
#include <cmath>
#include <map>
#include <vector>

#include "platform/gui/constants.h"

namespace pyx::gui {

namespace {
// Bit 24 sits just above the three colour bytes, so even black made as RGB differs from palette
// number 0.
constexpr int kRgbFlag = 0x1000000;

// Palette 0..15.
constexpr std::array<std::array<int, 3>, 16> kPalette{{
    {255, 255, 255},  // 0 default background
    {0, 0, 255},      // 1 blue
    {255, 0, 0},      // 2 red
    {255, 0, 255},    // 3 pink
    {255, 0, 255},    // 4 image key: the magenta of the image backgrounds
    {0, 255, 255},    // 5 cyan
    {255, 255, 0},    // 6 yellow
    {0, 0, 0},        // 7 neutral
    {128, 128, 128},  // 8 dark grey
    {0, 0, 128},      // 9 dark blue
    {128, 0, 0},      // 10 dark red
    {128, 0, 128},    // 11 dark pink
    {0, 128, 0},      // 12 dark green
    {0, 128, 128},    // 13 dark cyan
    {128, 128, 0},    // 14 brown
    {192, 192, 192},  // 15 pale grey
}};

// System colours: one fixed scheme, so every code looks the same everywhere.
const std::map<int, std::array<int, 3>>& systemColors() {
    static const std::map<int, std::array<int, 3>> m{
        {GRA_CLR_WHITE, {255, 255, 255}},
        {GRA_CLR_BLACK, {0, 0, 0}},
        {XBPSYSCLR_WINDOWSTATICTEXT, {0, 0, 0}},
        {XBPSYSCLR_DIALOGBACKGROUND, {240, 240, 240}},
        {XBPSYSCLR_WINDOW, {255, 255, 255}},
        {XBPSYSCLR_WINDOWTEXT, {0, 0, 0}},
        {XBPSYSCLR_HILITEBACKGROUND, {0, 120, 215}},
        {XBPSYSCLR_HILITEFOREGROUND, {255, 255, 255}},
        {XBPSYSCLR_INACTIVETITLE, {191, 205, 219}},
        {XBPSYSCLR_ACTIVETITLE, {0, 84, 153}},
        {XBPSYSCLR_ACTIVETITLETEXT, {255, 255, 255}},
        {XBPSYSCLR_3DLIGHT, {227, 227, 227}},
        {XBPSYSCLR_3DSHADOW, {160, 160, 160}},
        {XBPSYSCLR_3DDARKSHADOW, {105, 105, 105}},
        {XBPSYSCLR_3DHIGHLIGHT, {255, 255, 255}},
        {XBPSYSCLR_SEPARATOR, {160, 160, 160}},
        {XBPSYSCLR_BUTTONMIDDLE, {225, 225, 225}},
        {XBPSYSCLR_BUTTONLIGHT, {255, 255, 255}},
        {XBPSYSCLR_BUTTONDARK, {160, 160, 160}},
        {XBPSYSCLR_ENTRYFIELD, {255, 255, 255}},
        {XBPSYSCLR_DISABLEDTEXT, {109, 109, 109}},
        {XBPSYSCLR_INFOTEXT, {0, 0, 0}},
        {XBPSYSCLR_INFOBACKGROUND, {255, 255, 225}},
        {XBPSYSCLR_BUTTONTEXT, {0, 0, 0}},
    };
    return m;
}

std::string lowerAscii(std::string_view s) {
    std::string r(s);
    // The cast matters: std::tolower is undefined for a negative char, which a byte above 127 can
    // be.
    for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

std::string trim(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

// Matches by prefix and without regard to case, so "Arial Narrow" also becomes Liberation Sans. An
// unlisted face is passed to Qt as written.
QString familyFor(const std::string& face) {
    const std::string f = lowerAscii(face);
    auto starts = [&](const char* p) { return f.rfind(p, 0) == 0; };
    if (starts("arial") || starts("ms sans serif") || starts("helvetica") || starts("tahoma") ||
        starts("verdana") || starts("segoe ui") || starts("microsoft sans serif"))
        return QStringLiteral("Liberation Sans");
    if (starts("courier")) return QStringLiteral("Liberation Mono");
    if (starts("times")) return QStringLiteral("Liberation Serif");
    return QString::fromStdString(face);
}
}  // namespace

int GraMakeRGBColor(int r, int g, int b) {
    auto c = [](int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); };
    // Red is the lowest byte. (300, 0, 16) clamps to (255, 0, 16) and gives 0x11000FF.
    return kRgbFlag | c(r) | (c(g) << 8) | (c(b) << 16);
}

int GraMakeRGBColor(const std::array<int, 3>& rgb) { return GraMakeRGBColor(rgb[0], rgb[1], rgb[2]); }

// Accepts 0x1000000 to 0x1FFFFFF, the full span GraMakeRGBColor() can produce.
bool isRgbColor(int code) { return code >= kRgbFlag && code < 2 * kRgbFlag; }

std::array<int, 3> GraGetRGBIntensity(int code) {
    return {code & 0xFF, (code >> 8) & 0xFF, (code >> 16) & 0xFF};
}

bool isTransparent(int code) { return code == XBPSYSCLR_TRANSPARENT; }

std::optional<QColor> colorOf(int code) {
    if (isRgbColor(code)) {
        auto c = GraGetRGBIntensity(code);
        return QColor(c[0], c[1], c[2]);
    }
    if (code >= 0 && code < int(kPalette.size())) {
        const auto& c = kPalette[size_t(code)];
        return QColor(c[0], c[1], c[2]);
    }
    const auto& m = systemColors();
    auto it = m.find(code);
    if (it == m.end()) return std::nullopt;
    return QColor(it->second[0], it->second[1], it->second[2]);
}

QFont fontFromCompoundName(std::string_view name) {
    std::string n = trim(name);
    size_t dot = n.find('.');
    // A name needs a size before its first dot: "Arial" and ".Arial" both give the default font.
    if (n.empty() || dot == std::string::npos || dot == 0) return defaultFont();
    double points = 0;
    try {
        points = std::stod(n.substr(0, dot));
    } catch (...) {
        return defaultFont();
    }
    if (points <= 0) return defaultFont();
    std::string face = trim(n.substr(dot + 1));
    bool bold = false, italic = false, underline = false;
    // Attributes follow the face name: "10.Arial Bold Italic".
    for (bool again = true; again;) {
        again = false;
        // Rounds repeat until one strips nothing, so the attributes may come in any order. "Arial
        // Bold Italic" loses Italic in the first round and Bold in the second; the third finds
        // nothing and ends the loop.
        for (auto [word, flag] : {std::pair{" bold", &bold}, {" italic", &italic}, {" underline", &underline}}) {
            std::string lf = lowerAscii(face);
            size_t wl = std::string_view(word).size();
            // The word includes its leading blank, so a face that is just "Bold" stays a face
            // name.
            if (lf.size() > wl && lf.compare(lf.size() - wl, wl, word) == 0) {
                face = trim(face.substr(0, face.size() - wl));
                *flag = true;
                again = true;
            }
        }
    }
    if (face.empty()) return defaultFont();
    QFont f(familyFor(face));
    // Points become pixels at 96 dpi: 8 gives 10.67, rounded to 11, and 12 gives 16. A pixel size
    // keeps the result independent of the screen's own dpi.
    f.setPixelSize(int(std::lround(points * 96.0 / 72.0)));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStyleStrategy(QFont::PreferDefault);
    return f;
}

QFont defaultFont() {
    static const QFont f = [] {
        QFont x(QStringLiteral("Liberation Sans"));
        // 11 pixels is what fontFromCompoundName() computes for 8 points.
        x.setPixelSize(11);
        return x;
    }();
    return f;
}

}  // namespace pyx::gui
