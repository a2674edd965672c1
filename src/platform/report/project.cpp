// Project files: UTF-8 text, CR LF line ends, "[Section]" headers and
// "Key=value" lines in a fixed order, so files diff and round-trip.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/report/internal.h"
#include "platform/xbase/atomicfile.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/runtime.h"

namespace fs = std::filesystem;

namespace pyx::ll::detail {

namespace {

// Turns a report project into text and back, and supplies page sizes and line heights to go with
// it. The writer and the parser share small helpers for numbers, fonts, alignments and bands, so a
// key or spelling added on one side must be added on the other. Reading goes from file to text to
// a local project, which reaches the caller only once the whole text has passed. Saving stamps the
// project, renders the text in memory and then replaces the file in one step.
struct Format {
    const char* name;
    double w, h;
};
// Sizes are in millimetres, portrait, width first; landscape is made by swapping them later. Names
// are compared exactly, so "a4" is not found.
constexpr Format kFormats[] = {{"A4", 210, 297}, {"A5", 148, 210}, {"A3", 297, 420}, {"Letter", 215.9, 279.4}};

// Rounds to two decimals and drops needless zeros, so the same value gives the same text: 210
// becomes "210", 12.5 goes through "12.50" to "12.5", and 3.14159 becomes "3.14".
std::string num(double v) {
    char buf[32];
    double r = std::round(v * 100) / 100;
    if (r == std::floor(r)) std::snprintf(buf, sizeof buf, "%.0f", r);
    else std::snprintf(buf, sizeof buf, "%.2f", r);
    std::string s = buf;
    // Zeros are cut only where there is a decimal point, otherwise "210" would shrink to "21". The
    // loop cannot reach the point, because whole values took the other format above.
    if (s.find('.') != std::string::npos)
        while (s.back() == '0') s.pop_back();
    return s;
}

// Empty parts are kept, so n separators give n + 1 parts and an empty text gives one empty part.
// The callers count the parts and rely on this to notice a missing value.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// Accepts a number only if it fills the whole trimmed text, so "12mm" fails. The isfinite test
// matters because from_chars also reads "inf" and "nan", and a NaN would slip through range checks
// such as v < 0. On failure out may already have been changed.
bool toNum(const std::string& s, double& out) {
    std::string t = trim(s);
    if (t.empty()) return false;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    return ec == std::errc() && p == t.data() + t.size() && std::isfinite(out);
}

// Needs exactly n numbers: "1,,2" has three parts but fails on the empty one. Callers may index
// out[0] to out[n - 1] only after a true result.
bool nums(const std::string& s, size_t n, std::vector<double>& out) {
    auto parts = split(s, ',');
    if (parts.size() != n) return false;
    out.resize(n);
    for (size_t i = 0; i < n; ++i)
        if (!toNum(parts[i], out[i])) return false;
    return true;
}

std::string fontText(const Font& f) { return f.family + "," + num(f.size) + "," + (f.bold ? "1" : "0"); }

// Reads what fontText writes, for example "Arial,10,1" for bold at 10 points. The size must lie
// above 0 and not above 999. f may be half filled on failure, so callers parse into a local font
// and copy it on success.
bool parseFont(const std::string& s, Font& f) {
    auto parts = split(s, ',');
    if (parts.size() != 3) return false;
    f.family = trim(parts[0]);
    if (f.family.empty() || !toNum(parts[1], f.size) || f.size <= 0 || f.size > 999) return false;
    std::string b = trim(parts[2]);
    if (b != "0" && b != "1") return false;
    f.bold = b == "1";
    return true;
}

const char* alignText(Align a) { return a == Align::Center ? "Center" : a == Align::Right ? "Right" : "Left"; }
bool parseAlign(const std::string& s, Align& a) {
    if (s == "Left") a = Align::Left;
    else if (s == "Center") a = Align::Center;
    else if (s == "Right") a = Align::Right;
    else return false;
    return true;
}
// The one place where band names are spelled; parseBand compares against these results. The return
// after the switch covers a value outside the four cases.
const char* bandText(Band b) {
    switch (b) {
    case Band::Header: return "Header";
    case Band::Footer: return "Footer";
    case Band::TableEnd: return "TableEnd";
    case Band::Label: return "Label";
    }
    return "Header";
}
bool parseBand(const std::string& s, Band& b) {
    // A new band has to be added to this list as well as to the switch in bandText, or it could be
    // written but not read back.
    for (Band c : {Band::Header, Band::Footer, Band::TableEnd, Band::Label})
        if (s == bandText(c)) {
            b = c;
            return true;
        }
    return false;
}

}  // namespace

std::optional<std::pair<double, double>> pageFormatSize(const std::string& name) {
    for (const Format& f : kFormats)
        if (name == f.name) return std::make_pair(f.w, f.h);
    return std::nullopt;
}

std::vector<std::string> pageFormats() {
    std::vector<std::string> out;
    for (const Format& f : kFormats) out.push_back(f.name);
    return out;
}

double Project::pageWidth() const {
    // An unknown format name counts as A4. Landscape swaps the sides, so A4 gives a width of 297
    // and a height of 210; pageHeight must use the same fallback to stay in step.
    auto s = pageFormatSize(pageFormat).value_or(std::make_pair(210.0, 297.0));
    return landscape ? s.second : s.first;
}
double Project::pageHeight() const {
    auto s = pageFormatSize(pageFormat).value_or(std::make_pair(210.0, 297.0));
    return landscape ? s.first : s.second;
}

// Proportional to the font size alone, without asking the font: 12 points give 6.
double lineHeight(const Font& f) { return f.size * 0.5; }

std::string stampNow() {
    xb::Date d = xb::today();
    double secs = xb::clock().secondsSinceMidnight();
    // Fractions of a second are cut, then the parts are split off by division: 3725 gives 3725 /
    // 3600 = 1, 62 % 60 = 2 and 3725 % 60 = 5, printed as 01:02:05.
    int s = int(secs);
    xb::Civil c = xb::civil(d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d, %02d:%02d:%02d", c.day, c.month, c.year, s / 3600, s / 60 % 60,
                  s % 60);
    return buf;
}

// Optional keys are written only when they are set, and the parser leaves the defaults in place
// for those that are absent. Numbers pass through num, so a reread project holds them rounded to
// two decimals.
std::string writeProjectText(const Project& p) {
    std::string o;
    auto line = [&](const std::string& s) { o += s + "\r\n"; };
    line("[Project]");
    // Kind has to come before any [Text], because the parser picks the starting band of a text
    // from the kind known at that point.
    line(std::string("Kind=") + (p.label ? "Label" : "List"));
    line("LastModified=" + p.lastModified);
    // Six parts in the order the parser indexes them: format, orientation, then the four margins.
    line("Page=" + p.pageFormat + "," + (p.landscape ? "Landscape" : "Portrait") + "," + num(p.ml) + "," +
         num(p.mt) + "," + num(p.mr) + "," + num(p.mb));
    if (p.label) {
        line("[Grid]");
        line("Cells=" + std::to_string(p.cols) + "," + std::to_string(p.rows) + "," + num(p.cellW) + "," +
             num(p.cellH) + "," + num(p.gap));
    }
    for (const TextItem& t : p.texts) {
        line("[Text]");
        line(std::string("Band=") + bandText(t.band));
        line("Rect=" + num(t.x) + "," + num(t.y) + "," + num(t.w) + "," + num(t.h));
        line("Value=" + t.value);
        if (t.font) line("Font=" + fontText(*t.font));
        if (t.align) line(std::string("Align=") + alignText(*t.align));
    }
    for (size_t i = 0; i < p.lines.size(); ++i) {
        const LineDef& l = p.lines[i];
        // The first line gets a header only if it has something to say or had one when read;
        // without it the parser creates the line at the first [Column]. Later lines need the
        // header even when bare, or their columns would join the line before.
        if (i > 0 || l.explicitSection || !l.when.empty() || l.font) {
            line("[Line]");
            if (!l.when.empty()) line("When=" + l.when);
            if (l.font) line("Font=" + fontText(*l.font));
        }
        for (const Column& c : l.columns) {
            line("[Column]");
            line("Heading=" + c.heading);
            line("Width=" + num(c.width));
            line("Value=" + c.value);
            if (!c.fill.empty()) line("Fill=" + c.fill);
            if (c.font) line("Font=" + fontText(*c.font));
            if (c.align) line(std::string("Align=") + alignText(*c.align));
            if (c.wrap) line("Wrap=1");
        }
    }
    return o;
}

bool parseProject(const std::string& text, Project& out, std::string* why) {
    // Returns false so that a caller can report and leave in one statement. why may be null, and
    // then the reason is dropped.
    auto fail = [&](int lineNo, const std::string& what) {
        if (why) *why = "line " + std::to_string(lineNo) + ": " + what;
        return false;
    };
    // Everything is collected in a local project, so a failure halfway leaves out untouched. The
    // list of lines is emptied because the headers read below create the entries.
    Project p;
    p.lines.clear();
    std::string section;
    bool haveProject = false, haveKind = false;
    int lineNo = 0;
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        // Blank lines are counted too, so the number in an error message matches what an editor
        // shows.
        ++lineNo;
        // getline stops at LF and leaves the CR behind. Files with bare LF are read as well.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // A UTF-8 byte order mark is dropped from the first line only; left there, it would hide
        // the opening bracket of [Project].
        if (lineNo == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
        if (trim(raw).empty()) continue;
        if (raw.front() == '[') {
            if (raw.back() != ']') return fail(lineNo, "bad section header");
            section = raw.substr(1, raw.size() - 2);
            // The first header decides whether the text is a project at all. Other sections are
            // looked at only after [Project] has been seen.
            if (!haveProject) {
                if (section != "Project") return fail(lineNo, "not a report project");
                haveProject = true;
                continue;
            }
            // A header for a text, column or line appends its entry at once, so that the keys
            // below it can write to back() without testing for an empty list.
            if (section == "Text") {
                p.texts.push_back({});
                // The starting band depends on the kind: Label for labels, Header for lists. A
                // Band key may replace it.
                p.texts.back().band = p.label ? Band::Label : Band::Header;
            } else if (section == "Column") {
                // Columns may come without a [Line] before them; they then belong to a first line
                // made here, which is not marked explicit and so is written back without a header.
                if (p.lines.empty()) p.lines.push_back({});
                p.lines.back().columns.push_back({});
            } else if (section == "Line") {
                if (p.lines.size() == 1 && p.lines[0].columns.empty() && !p.lines[0].explicitSection)
                    p.lines[0].explicitSection = true;
                else
                    p.lines.push_back({true, {}, {}, {}});
            } else if (section != "Grid" && section != "Project") {
                return fail(lineNo, "unknown section [" + section + "]");
            }
            continue;
        }
        if (!haveProject) return fail(lineNo, "not a report project");
        // Only the first '=' separates, so "Value=a=b" gives the value "a=b". Key and value are
        // not trimmed: blanks in a value are kept, while "Band =" is an unknown key.
        size_t eq = raw.find('=');
        if (eq == std::string::npos) return fail(lineNo, "a line without '='");
        std::string key = raw.substr(0, eq), val = raw.substr(eq + 1);
        std::vector<double> n;
        if (section == "Project") {
            if (key == "Kind") {
                if (val == "List") p.label = false;
                else if (val == "Label") p.label = true;
                else return fail(lineNo, "unknown kind " + val);
                haveKind = true;
            } else if (key == "LastModified") {
                p.lastModified = val;
            } else if (key == "Page") {
                // The part count is tested first, since the tests after it index into parts.
                auto parts = split(val, ',');
                if (parts.size() != 6 || !pageFormatSize(trim(parts[0])) ||
                    (trim(parts[1]) != "Portrait" && trim(parts[1]) != "Landscape"))
                    return fail(lineNo, "bad page " + val);
                p.pageFormat = trim(parts[0]);
                p.landscape = trim(parts[1]) == "Landscape";
                // The table has the order of the written margins, so part 2 + i belongs to m[i].
                // Each margin must lie from 0 to 100.
                double* m[] = {&p.ml, &p.mt, &p.mr, &p.mb};
                for (int i = 0; i < 4; ++i)
                    if (!toNum(parts[2 + i], *m[i]) || *m[i] < 0 || *m[i] > 100)
                        return fail(lineNo, "bad margin " + parts[2 + i]);
            } else {
                return fail(lineNo, "unknown key " + key);
            }
        } else if (section == "Grid") {
            // nums must succeed before n is indexed, which the order of the || tests ensures.
            // Columns go from 1 to 50 and rows from 1 to 100; cell sizes must be above 0, while
            // the gap may be 0.
            if (key != "Cells" || !nums(val, 5, n) || n[0] < 1 || n[1] < 1 || n[0] > 50 || n[1] > 100 ||
                n[2] <= 0 || n[3] <= 0 || n[4] < 0)
                return fail(lineNo, "bad grid " + val);
            p.cols = int(n[0]);
            p.rows = int(n[1]);
            p.cellW = n[2];
            p.cellH = n[3];
            p.gap = n[4];
        } else if (section == "Text") {
            TextItem& t = p.texts.back();
            if (key == "Band") {
                if (!parseBand(val, t.band)) return fail(lineNo, "unknown band " + val);
            } else if (key == "Rect") {
                // Position may be negative, size may not.
                if (!nums(val, 4, n) || n[2] < 0 || n[3] < 0) return fail(lineNo, "bad rectangle " + val);
                t.x = n[0];
                t.y = n[1];
                t.w = n[2];
                t.h = n[3];
            } else if (key == "Value") {
                t.value = val;
            } else if (key == "Font") {
                Font f;
                if (!parseFont(val, f)) return fail(lineNo, "bad font " + val);
                t.font = f;
            } else if (key == "Align") {
                Align a;
                if (!parseAlign(val, a)) return fail(lineNo, "bad alignment " + val);
                t.align = a;
            } else {
                return fail(lineNo, "unknown key " + key);
            }
        } else if (section == "Line") {
            LineDef& l = p.lines.back();
            if (key == "When") {
                l.when = val;
            } else if (key == "Font") {
                Font f;
                if (!parseFont(val, f)) return fail(lineNo, "bad font " + val);
                l.font = f;
            } else {
                return fail(lineNo, "unknown key " + key);
            }
        } else if (section == "Column") {
            // Both back() calls have an entry, because the [Column] header above made the column
            // and, where needed, its line.
            Column& c = p.lines.back().columns.back();
            if (key == "Heading") {
                c.heading = val;
            } else if (key == "Width") {
                // Zero is a valid width; only negative or unreadable ones are refused.
                if (!toNum(val, c.width) || c.width < 0) return fail(lineNo, "bad width " + val);
            } else if (key == "Value") {
                c.value = val;
            } else if (key == "Fill") {
                c.fill = val;
            } else if (key == "Font") {
                Font f;
                if (!parseFont(val, f)) return fail(lineNo, "bad font " + val);
                c.font = f;
            } else if (key == "Align") {
                Align a;
                if (!parseAlign(val, a)) return fail(lineNo, "bad alignment " + val);
                c.align = a;
            } else if (key == "Wrap") {
                if (val != "0" && val != "1") return fail(lineNo, "bad wrap " + val);
                c.wrap = val == "1";
            } else {
                return fail(lineNo, "unknown key " + key);
            }
        }
    }
    // Kind is required and never assumed. These two tests wait for the end of the text, as they
    // depend on all of it, and so report the last line number.
    if (!haveProject || !haveKind) return fail(lineNo, "not a report project");
    if (p.label && p.places() == 0) return fail(lineNo, "a label project without [Grid]");
    out = std::move(p);
    return true;
}

// Tells four cases apart: no file, a blank file, a project, and anything else. why is filled only
// for Foreign.
ReadResult readProject(const std::string& path, Project& out, std::string* why) {
    std::error_code ec;
    // With an error code, exists returns false instead of throwing, so a path that cannot be
    // examined counts as Missing too.
    if (!fs::exists(path, ec)) return ReadResult::Missing;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (why) *why = "cannot be opened";
        return ReadResult::Foreign;
    }
    std::stringstream ss;
    // For an empty file this sets the fail bit of ss, but str() still returns an empty text, which
    // then counts as blank.
    ss << in.rdbuf();
    std::string text = ss.str();
    bool blank = true;
    for (char c : text)
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t') blank = false;
    if (blank) return ReadResult::Empty;
    return parseProject(text, out, why) ? ReadResult::Ok : ReadResult::Foreign;
}

bool saveProject(const std::string& path, Project& p) {
    // The stamp goes into the caller's project, not just the file, and must be set before the text
    // is built.
    p.lastModified = stampNow();
    std::string text = writeProjectText(p);
    // A failed write leaves the old file.
    return bool(xb::writeAtomically(path, text));
}

}  // namespace pyx::ll::detail
