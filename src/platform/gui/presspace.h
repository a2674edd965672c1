#pragma once
// The presentation space: a drawing surface in the toolkit's coordinates
// (pixels, origin at the bottom-left pixel, y upwards; box corners inclusive),
// with area, line and string attributes, and the Gra drawing functions.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <QFont>

#include "platform/gui/constants.h"
#include "platform/gui/types.h"

class QPainter;
class QImage;

namespace pyx::gui {

// Attribute lists; an empty entry takes the default.
struct AreaAttrs {
    std::optional<int> color;       // fill colour (default GRA_CLR_NEUTRAL)
    std::optional<int> backColor;
    std::optional<int> mixMode;
    std::optional<int> backMixMode;
    std::optional<int> pattern;     // solid only
};
struct LineAttrs {
    std::optional<int> color;       // default GRA_CLR_NEUTRAL
    std::optional<int> mixMode;
    std::optional<int> width;       // pixels, default 1
    std::optional<int> type;
    std::optional<int> join;
};
struct StringAttrs {
    std::optional<int> color;       // default GRA_CLR_NEUTRAL
    std::optional<int> backColor;
    std::optional<int> mixMode;
    std::optional<int> backMixMode;
    std::optional<int> align;
};

// The corners of a text's box relative to the start of its baseline.
struct TextBox {
    Point upperLeft, lowerLeft, upperRight, lowerRight, concat;
};

class PresSpace {
public:
    // A surface of the given height drawn through an active painter (a
    // window's paint) ...
    PresSpace(QPainter* painter, int width, int height);
    // ... or an image drawn into by code; changed() runs after each drawing.
    PresSpace(QImage* image, std::function<void()> changed);
    ~PresSpace();
    PresSpace(const PresSpace&) = delete;
    PresSpace& operator=(const PresSpace&) = delete;

    bool drawsIntoImage() const { return image_ != nullptr; }
    int width() const;
    int height() const;
    // Qt coordinates of a toolkit pixel.
    int qtX(int x) const { return x; }
    int qtY(int y) const { return height() - 1 - y; }

    QFont font() const { return font_; }
    void setFont(const QFont& f) { font_ = f; }

    const AreaAttrs& area() const { return area_; }
    const LineAttrs& line() const { return line_; }
    const StringAttrs& string() const { return string_; }
    void setArea(const AreaAttrs& a) { area_ = a; }
    void setLine(const LineAttrs& a) { line_ = a; }
    void setString(const StringAttrs& a) { string_ = a; }
    Point currentPos() const { return pos_; }
    void setCurrentPos(Point p) { pos_ = p; }

    // Runs fn with a painter on the surface (begun and ended around it when
    // the surface is an image).
    void paint(const std::function<void(QPainter&)>& fn);

private:
    QPainter* painter_ = nullptr;
    QImage* image_ = nullptr;
    std::function<void()> changed_;
    int width_ = 0, height_ = 0;
    QFont font_;
    AreaAttrs area_;
    LineAttrs line_;
    StringAttrs string_;
    Point pos_;
};

// Each setter returns the attributes that were in force.
AreaAttrs GraSetAttrArea(PresSpace* ps, const AreaAttrs& attrs);
LineAttrs GraSetAttrLine(PresSpace* ps, const LineAttrs& attrs);
StringAttrs GraSetAttrString(PresSpace* ps, const StringAttrs& attrs);
// Foreground colour of lines, areas and strings at once, and the background.
void GraSetColor(PresSpace* ps, int foreground, std::optional<int> background = {});
// Sets the font by its compound name ("8.Arial").
void GraSetFont(PresSpace* ps, std::string_view compoundName);

// A box from corner to corner (inclusive) with GRA_FILL, GRA_OUTLINE or
// GRA_OUTLINEFILL; the outline in the line colour, the fill in the area colour.
bool GraBox(PresSpace* ps, Point from, Point to, int fill = GRA_OUTLINE);
// A line to `to`, from `from` or else from the current position; the current
// position moves to `to`.
bool GraLine(PresSpace* ps, std::optional<Point> from, Point to);
// A text (code page 850) with the start of its baseline at pos, in the string
// colour.
bool GraStringAt(PresSpace* ps, std::optional<Point> pos, std::string_view text);
TextBox GraQueryTextBox(PresSpace* ps, std::string_view text);

}  // namespace pyx::gui
