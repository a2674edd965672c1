// The one painter of the layer: pages drawn on PDF, printers and the preview.
#include <QDataStream>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRawFont>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <tuple>
#include <unordered_map>

#include "platform/report/internal.h"
#include "platform/xbase/atomicfile.h"

namespace fs = std::filesystem;

namespace pyx::ll::detail {

namespace {

// Draws finished pages on a painter and stores them for the preview. Page positions are
// millimetres; paintPage scales them to the device, and both PDF and printer output reach it
// through paintAll. Text goes first to a fast glyph run and falls back to Qt's layout when the run
// declines. Wrapping measures with the same cached advances as drawing, so the two agree on
// widths. The font and glyph caches are kept per thread and need no lock.
constexpr quint32 kMagic = 0x504c4c50;  // page file
// loadPages refuses other numbers, so a change to the order or type of the stored fields needs a
// new one here.
constexpr quint32 kVersion = 2;

// Coordinates are drawn in tenths of a millimetre.
constexpr double kUnit = 10.0;

// Points become pixels of a tenth of a millimetre: 10 points give 10 * 25.4 / 72 * 10 = 35.28,
// rounded to 35. The returned reference stays valid because a std::map does not move its entries
// when it grows.
const QFont& fontFor(const Font& f) {
    static thread_local std::map<std::tuple<std::string, int, bool>, QFont> cache;
    int px = std::max(1, int(std::lround(f.size * 25.4 / 72.0 * kUnit)));
    auto key = std::make_tuple(f.family, px, f.bold);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    QFont q(QString::fromStdString(f.family));
    q.setPixelSize(px);
    q.setBold(f.bold);
    return cache.emplace(key, q).first->second;
}

// Glyphs and advances of one font by character, so that a list's many short
// texts are drawn as glyph runs without laying each out anew.
struct GlyphCache {
    QRawFont raw;
    // Height is ascent plus descent, without extra line spacing; drawRun compares it with the
    // rectangle.
    double ascent = 0, height = 0;
    // Glyph index and advance, filled by drawRun and advanceOf as characters first turn up.
    std::unordered_map<char16_t, std::pair<quint32, double>> glyphs;
};

// Returns a reference that callers may change, since they add the glyphs they look up. Building
// the raw font happens once per family, pixel size and weight in a thread.
GlyphCache& glyphsFor(const QFont& f) {
    static thread_local std::map<std::tuple<QString, int, bool>, GlyphCache> cache;
    auto key = std::make_tuple(f.family(), f.pixelSize(), f.bold());
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    GlyphCache g;
    g.raw = QRawFont::fromFont(f);
    g.ascent = g.raw.ascent();
    g.height = g.raw.ascent() + g.raw.descent();
    return cache.emplace(key, std::move(g)).first->second;
}

// Draws a single line of plain text as one glyph run, aligned in rect as the
// text layout would; false where that layout is needed (a character the font
// lacks, a text wider or a font higher than its rectangle, which the layout
// clips), and nothing is drawn then.
bool drawRun(QPainter& p, const QFont& font, const QRectF& rect, Align align, const QString& text) {
    // Nothing to draw counts as done, so the caller does not start the slower layout for it.
    if (text.isEmpty()) return true;
    GlyphCache& g = glyphsFor(font);
    if (!g.raw.isValid() || g.height > rect.height()) return false;
    QList<quint32> idx;
    QList<QPointF> pos;
    idx.reserve(text.size());
    pos.reserve(text.size());
    double x = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Control characters have no plain glyph, and half of a surrogate pair cannot be looked up
        // alone in a map keyed by one UTF-16 unit.
        if (u < 0x20 || c.isSurrogate()) return false;
        auto it = g.glyphs.find(u);
        if (it == g.glyphs.end()) {
            QList<quint32> one = g.raw.glyphIndexesForString(QString(c));
            // Index 0 is the font's missing glyph. Declining here lets the layout find another
            // font for the character.
            if (one.size() != 1 || one[0] == 0) return false;
            QList<QPointF> adv = g.raw.advancesForGlyphIndexes(one);
            it = g.glyphs.emplace(u, std::make_pair(one[0], adv.isEmpty() ? 0.0 : adv[0].x())).first;
        }
        idx.push_back(it->second.first);
        pos.push_back(QPointF(x, 0));
        // Positions add up single advances, without kerning between neighbours.
        x += it->second.second;
    }
    // The width is known only after the loop, and nothing has been drawn yet, so declining is
    // still possible.
    if (x > rect.width()) return false;
    double left = rect.left();
    // With a rectangle from 100 to 300 and a run 50 wide, right alignment starts at 250 and
    // centring at 175.
    if (align == Align::Right)
        left = rect.right() - x;
    else if (align == Align::Center)
        left = rect.left() + (rect.width() - x) / 2;
    QGlyphRun run;
    run.setRawFont(g.raw);
    run.setGlyphIndexes(idx);
    run.setPositions(pos);
    // A glyph run is placed by its baseline, hence the ascent added to the top edge.
    p.drawGlyphRun(QPointF(left, rect.top() + g.ascent), run);
    return true;
}

QPageLayout layoutOf(const Page& p) {
    // The size is given with the short side first and the orientation turns it: a page of 297 by
    // 210 becomes 210 by 297 in landscape.
    QPageSize size(QSizeF(std::min(p.w, p.h), std::max(p.w, p.h)), QPageSize::Millimeter);
    return QPageLayout(size, p.w > p.h ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void paintAll(QPainter& painter, QPagedPaintDevice& dev, const std::vector<Page>& pages, double pxPerMm) {
    for (size_t i = 0; i < pages.size(); ++i) {
        // The layout has to be set before newPage, as it applies to the page being started. The
        // first page's layout is the caller's job, before the painter begins.
        if (i > 0) {
            dev.setPageLayout(layoutOf(pages[i]));
            dev.newPage();
        }
        paintPage(painter, pages[i], pxPerMm);
    }
}

// Width of a text in drawing units, with the advances the glyph runs use.
double advanceOf(const QFont& font, const QString& text) {
    GlyphCache& g = glyphsFor(font);
    // Without a usable raw font, or with a character it lacks, the whole text is measured by
    // QFontMetricsF rather than mixing two measures in one sum.
    if (!g.raw.isValid()) return QFontMetricsF(font).horizontalAdvance(text);
    double x = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        auto it = g.glyphs.find(u);
        if (it == g.glyphs.end()) {
            QList<quint32> one = g.raw.glyphIndexesForString(QString(c));
            if (one.size() != 1 || one[0] == 0) return QFontMetricsF(font).horizontalAdvance(text);
            QList<QPointF> adv = g.raw.advancesForGlyphIndexes(one);
            it = g.glyphs.emplace(u, std::make_pair(one[0], adv.isEmpty() ? 0.0 : adv[0].x())).first;
        }
        x += it->second.second;
    }
    return x;
}

}  // namespace

std::vector<std::string> wrapLines(const Font& f, double widthMm, const std::string& utf8) {
    const QFont& font = fontFor(f);
    const QString text = QString::fromStdString(utf8);
    const double width = widthMm * kUnit;
    // A text that fits is returned as it came, including any double spaces.
    if (text.isEmpty() || advanceOf(font, text) <= width) return {utf8};
    qsizetype lead = 0;
    while (lead < text.size() && text[lead] == ' ') ++lead;
    const QString indent = text.left(lead);
    // The indent is repeated on later lines only if it takes less than half the width. In a 40 mm
    // cell, 400 units, an indent of 150 is kept and one of 250 is dropped.
    const double indentW = advanceOf(font, indent);
    // An indent that leaves no room is dropped after the first line.
    const QString rest = indentW < width / 2 ? indent : QString();
    std::vector<std::string> out;
    QString line = indent;
    bool lineHasWord = false;
    // Closes the current line and starts the next with the repeated indent, which alone does not
    // count as a word.
    auto flush = [&] {
        out.push_back(line.toStdString());
        line = rest;
        lineHasWord = false;
    };
    // Empty parts are skipped, so runs of spaces between words shrink to one once a text is
    // wrapped.
    const QStringList words = text.mid(lead).split(' ', Qt::SkipEmptyParts);
    for (QString word : words) {
        QString candidate = line + (lineHasWord ? " " : "") + word;
        if (advanceOf(font, candidate) <= width) {
            line = candidate;
            lineHasWord = true;
            continue;
        }
        if (lineHasWord) flush();
        // The word alone on its line; one wider than the cell is cut into pieces.
        while (advanceOf(font, line + word) > width) {
            // Starting at one character guarantees progress even where a single character is too
            // wide. If 10 characters fit and there is no indent, a word of 25 becomes pieces of 10
            // and 10, and the last 5 stay on the open line for the next word.
            qsizetype n = 1;
            while (n < word.size() && advanceOf(font, line + word.left(n + 1)) <= width) ++n;
            line += word.left(n);
            word = word.mid(n);
            lineHasWord = true;
            flush();
        }
        if (!word.isEmpty()) {
            line += word;
            lineHasWord = true;
        }
    }
    // The second test covers a text of nothing but spaces: it has no words, yet the caller still
    // gets one line.
    if (lineHasWord || out.empty()) out.push_back(line.toStdString());
    return out;
}

void paintPage(QPainter& p, const Page& page, double pxPerMm) {
    p.save();
    // From here on one unit is a tenth of a millimetre. At 600 dpi that is 23.62 / 10 = 2.362
    // device pixels.
    p.scale(pxPerMm / kUnit, pxPerMm / kUnit);
    p.setPen(QPen(Qt::black, 0.3 * kUnit));
    for (const DrawRule& r : page.rules)
        p.drawLine(QLineF(r.x1 * kUnit, r.y1 * kUnit, r.x2 * kUnit, r.y2 * kUnit));
    p.setPen(Qt::black);
    for (const DrawText& t : page.texts)
        if (t.fill) p.fillRect(QRectF(t.x * kUnit, t.y * kUnit, t.w * kUnit, t.h * kUnit), QColor(225, 225, 225));
    // Texts get a pass of their own after the fills, so that the grey of one cell cannot cover the
    // text of another.
    for (const DrawText& t : page.texts) {
        if (t.utf8.empty()) continue;
        const QFont& font = fontFor(t.font);
        QRectF rect(t.x * kUnit, t.y * kUnit, t.w * kUnit, t.h * kUnit);
        const QString text = QString::fromStdString(t.utf8);
        // The layout below runs only if the glyph run declined, which it does before drawing
        // anything, so no text appears twice.
        if (drawRun(p, font, rect, t.align, text)) continue;
        p.setFont(font);
        int h = t.align == Align::Center ? Qt::AlignHCenter : t.align == Align::Right ? Qt::AlignRight : Qt::AlignLeft;
        p.drawText(rect, h | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    p.restore();
}

bool writePdf(const std::vector<Page>& pages, const std::string& path, const std::string& title) {
    // pages[0] is needed below for the first layout.
    if (pages.empty()) return false;
    // The writer fills the temporary by its name; an empty file is a failed one.
    return bool(xb::writeAtomically(path, [&](int fd, const std::string& tmp) {
        {
            // Painter and writer live in an inner block so that both are finished before the size
            // of the file is checked.
            QPdfWriter w(QString::fromStdString(tmp));
            w.setResolution(600);
            w.setTitle(QString::fromStdString(title));
            w.setCreator("PYX32");
            w.setPageLayout(layoutOf(pages[0]));
            QPainter painter;
            if (!painter.begin(&w)) return false;
            // Must match the resolution set above: 600 dots per inch over 25.4 mm.
            paintAll(painter, w, pages, 600 / 25.4);
            if (!painter.end()) return false;
        }
        struct stat st {};
        return ::fstat(fd, &st) == 0 && st.st_size > 0;
    }));
}

int printPages(QWidget* owner, const std::vector<Page>& pages, const std::string& printer, int copies,
               const std::string& title, const std::string& pdfProposal) {
    if (pages.empty()) return LL_ERR_OUTPUT;
    // The PDF entry is handled before the lookup because it is not a printer the system knows. It
    // writes one file whatever the number of copies, and a cancelled file dialog gets its own
    // code, apart from a failed output.
    if (printer == LL_PDF_PRINTER) {
        auto file = askPdfFile(owner, pdfProposal);
        if (!file) return LL_ERR_USER_ABORTED;
        return writePdf(pages, *file, title) ? LL_OK : LL_ERR_OUTPUT;
    }
    QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printer));
    if (info.isNull()) return LL_ERR_OUTPUT;
    QPrinter qp(info, QPrinter::HighResolution);
    qp.setDocName(QString::fromStdString(title));
    qp.setCopyCount(std::max(1, copies));
    qp.setFullPage(true);
    qp.setPageLayout(layoutOf(pages[0]));
    QPainter painter;
    if (!painter.begin(&qp)) return LL_ERR_OUTPUT;
    // The scale comes from the printer's own resolution; 1200 dpi would give 47.24 pixels per
    // millimetre.
    paintAll(painter, qp, pages, qp.resolution() / 25.4);
    return painter.end() ? LL_OK : LL_ERR_OUTPUT;
}

std::string previewFile(const std::string& projectFile, const std::string& tempDir) {
    std::string dir = tempDir.empty() ? fs::temp_directory_path().string() : tempDir;
    // Only the file name of the project is kept: "/data/list.prj" with the directory "/tmp" gives
    // "/tmp/list.prj.pages".
    return (fs::path(dir) / (fs::path(projectFile).filename().string() + ".pages")).string();
}

bool savePages(const std::vector<Page>& pages, const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QDataStream s(&f);
    // Header first, then each page with its counts before its items. loadPages reads the same
    // fields in the same order and types, so both must change together.
    s << kMagic << kVersion << quint32(pages.size());
    for (const Page& p : pages) {
        s << p.w << p.h << quint32(p.texts.size());
        for (const DrawText& t : p.texts)
            s << t.x << t.y << t.w << t.h << QString::fromStdString(t.utf8) << QString::fromStdString(t.font.family)
              << t.font.size << t.font.bold << qint32(t.align) << t.fill;
        s << quint32(p.rules.size());
        for (const DrawRule& r : p.rules) s << r.x1 << r.y1 << r.x2 << r.y2;
    }
    // Closing flushes the buffer, so a full disk may show up in error() only after this call.
    f.close();
    return s.status() == QDataStream::Ok && f.error() == QFileDevice::NoError;
}

bool loadPages(const std::string& path, std::vector<Page>& pages) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return false;
    QDataStream s(&f);
    quint32 magic = 0, version = 0, n = 0;
    s >> magic >> version >> n;
    // A file too short for the header leaves zeros here and fails on the first test. The limit on
    // n turns away absurd page counts.
    if (magic != kMagic || version != kVersion || n > 1000000) return false;
    std::vector<Page> out;
    // Reading past the end changes the stream status, and the three loops test it, so a count
    // larger than the data does not keep them running.
    for (quint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        Page p;
        quint32 nt = 0;
        s >> p.w >> p.h >> nt;
        for (quint32 k = 0; k < nt && s.status() == QDataStream::Ok; ++k) {
            DrawText t;
            QString text, family;
            qint32 align = 0;
            s >> t.x >> t.y >> t.w >> t.h >> text >> family >> t.font.size >> t.font.bold >> align >> t.fill;
            t.utf8 = text.toStdString();
            t.font.family = family.toStdString();
            // The stored number is held within 0 to 2 before it becomes an Align.
            t.align = Align(std::clamp(align, 0, 2));
            p.texts.push_back(std::move(t));
        }
        quint32 nr = 0;
        s >> nr;
        for (quint32 k = 0; k < nr && s.status() == QDataStream::Ok; ++k) {
            DrawRule r;
            s >> r.x1 >> r.y1 >> r.x2 >> r.y2;
            p.rules.push_back(r);
        }
        out.push_back(std::move(p));
    }
    if (s.status() != QDataStream::Ok) return false;
    // The caller's pages are replaced only after the whole file was read without error.
    pages = std::move(out);
    return true;
}

}  // namespace pyx::ll::detail
