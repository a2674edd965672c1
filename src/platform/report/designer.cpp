// The designer: edits one project file against the job's declarations, with
// a sample page drawn from the declared sample values.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/report/internal.h"
#include "platform/xbase/codepage.h"

namespace fs = std::filesystem;

namespace pyx::ll::detail {

namespace {

// Lets a user edit a print project in a modal dialog and see a sample page beside it. The dialog
// works on one in-memory project: it is read from the file, taken from a default project or
// proposed from the declarations, and the widgets are built from it. Each edit is written back
// into that project, the formulas are checked again, and a sample is printed through a separate
// job into a temporary directory and painted. The list of items and its table of references are
// rebuilt together, so a row number finds its text or column. The project file itself is written
// only on saving.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string u8(const std::string& cp1252) { return xb::cp850ToUtf8(xb::cp1252ToCp850(cp1252)); }

// Tests the type bits in a fixed order and the first match wins, so a type with both the numeric
// and the date bit gives "N". A type with none of the three bits counts as character.
const char* typeName(int t) {
    if (t & LL_NUMERIC) return "N";
    if (t & LL_DATE) return "D";
    if (t & LL_BOOLEAN) return "L";
    return "C";
}

std::string sampleOf(const Declaration& d) { return u8(xb::cp850ToCp1252(readerText(declValue(d)))); }

// An empty result leaves the alignment unset in the project instead of storing a left alignment.
std::optional<Align> alignFor(const Declaration& d) {
    return (d.type & LL_NUMERIC) ? std::optional<Align>(Align::Right) : std::nullopt;
}

// The project proposed when there is none: the variables in the header, the
// fields as columns (lists), or as lines of a label.
Project proposal(const Decls& d, bool label) {
    Project p;
    p.label = label;
    if (label) {
        // Three cells of 60 after a left margin of 15 end at 195; eight rows of 33 after a top
        // margin of 15 end at 279.
        p.cols = 3;
        p.rows = 8;
        p.cellW = 60;
        p.cellH = 33;
        p.gap = 0;
        p.mt = 15;
        p.ml = 15;
        double y = 3;
        // Fields come before variables, so variables only get the lines the fields leave free.
        for (const auto* list : {&d.fields, &d.vars})
            for (const Declaration& x : *list) {
                // Lines start at 3, 9, 15, 21 and 27; the next would start at 33, and 33 + 5
                // exceeds the cell height of 33, so a label gets at most five. The break leaves
                // only the inner loop, but y stays as it is, so the second list stops at its first
                // entry too.
                if (y + 5 > p.cellH) break;
                p.texts.push_back({Band::Label, 3, y, 54, 5, u8(x.name), std::nullopt, std::nullopt});
                y += 6;
            }
        return p;
    }
    double y = 0;
    for (const Declaration& x : d.vars) {
        // Steps of 6 up to 30 give room for five variables; further ones are left out of the
        // proposal.
        if (y >= 30) break;
        p.texts.push_back({Band::Header, 0, y, 180, 6, u8(x.name), std::nullopt, std::nullopt});
        y += 6;
    }
    // The value is a formula, so the fixed words are quoted inside it and the numbers are turned
    // into text before joining. With "Seite" as the word, page 2 of 5 prints as "Seite 2 / 5".
    p.texts.push_back({Band::Footer, 0, 0, 180, 6, "\"" + llText("LL_PAGE", "Seite") + " \" + LTrim(Str(Page())) + \" / \" + LTrim(Str(TotalPages()))",
                       std::nullopt, Align::Right});
    LineDef line;
    // Kept between 1 and 8: five fields get 36 each, eight or more get 22.5 each for the first
    // eight. The lower bound keeps the divisor above zero; without fields the line is still added,
    // with no columns.
    size_t n = std::max<size_t>(1, std::min<size_t>(d.fields.size(), 8));
    for (size_t i = 0; i < d.fields.size() && i < 8; ++i)
        line.columns.push_back({"\"" + u8(d.fields[i].name) + "\"", 180.0 / double(n), u8(d.fields[i].name),
                                std::nullopt, alignFor(d.fields[i])});
    p.lines.push_back(line);
    return p;
}

// Lays a sample page out through a job of its own.
std::vector<Page> samplePages(const Project& p, const Decls& d) {
    // Stays empty when the print cannot be started or ended; callers take an empty result as
    // "nothing to show".
    std::vector<Page> pages;
    std::error_code ec;
    // A random number and the process id make the name, so designers open at the same time do not
    // share a directory.
    fs::path dir = fs::temp_directory_path(ec) /
                   ("pyxll-" + std::to_string(std::random_device{}()) + "-" + std::to_string(::getpid()));
    fs::create_directories(dir, ec);
    std::string file = (dir / (p.label ? "SAMPLE.LBL" : "SAMPLE.LST")).string();
    {
        // The inner block closes the stream, so the whole project text is on disk before the job
        // opens the file.
        std::ofstream out(file, std::ios::binary);
        out << writeProjectText(p);
    }
    int h = LLJOBOPEN(0);
    LLSETOPTION(h, -1, 1);  // the designer shows formula errors itself
    // The job gets names and contents as they were declared, without the UTF-8 conversion used for
    // display.
    for (const Declaration& x : d.vars) LLDEFINEVARIABLEEXT(h, x.name, x.contents, x.type, 0);
    for (const Declaration& x : d.fields) LLDEFINEFIELDEXT(h, x.name, x.contents, x.type, 0);
    LLPREVIEWSETTEMPPATH(h, dir.string());
    if (LlPrintStart(h, p.label ? LL_PROJECT_LABEL : LL_PROJECT_LIST, file, LL_PRINT_PREVIEW) == LL_OK) {
        if (p.label) {
            // One print call for each place fills exactly one sheet, for instance 24 calls for 3
            // columns and 8 rows.
            for (int i = 0; i < p.places(); ++i) LLPRINT(h);
        } else {
            LLPRINT(h);
            // The sample record is printed up to 12 times to give the table some body; the loop
            // ends at the first result other than LL_OK, such as a full page.
            for (int i = 0; i < 12; ++i)
                if (LLPRINTFIELDS(h) != LL_OK) break;
            // The end of the table may ask to be repeated, for instance when its closing part did
            // not fit; it is then called once more.
            if (LLPRINTFIELDSEND(h) == LL_WRN_REPEAT_DATA) LLPRINTFIELDSEND(h);
        }
        // The preview lies in the temporary directory, so its pages have to be loaded before that
        // directory is removed below.
        if (LLPRINTEND(h, 0) == LL_OK) loadPages(previewFile(file, dir.string()), pages);
    }
    LLJOBCLOSE(h);
    fs::remove_all(dir, ec);
    // Only the first page is shown, even if the table ran over to a second one.
    if (pages.size() > 1) pages.resize(1);
    return pages;
}

// Paints the first page scaled to the widget. It holds its own copy of the pages and the project,
// so later edits show only after the next setPages().
class SampleView : public QWidget {
public:
    explicit SampleView(QWidget* parent) : QWidget(parent) { setMinimumSize(300, 420); }
    void setPages(std::vector<Page> p, const Project& proj) {
        pages_ = std::move(p);
        proj_ = proj;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x90, 0x90, 0x90));
        // Without a page only the grey background remains, which is how a failed sample print
        // looks.
        if (pages_.empty()) return;
        const Page& pg = pages_[0];
        // The smaller of the two ratios lets the whole page fit inside a border of 8 pixels. At
        // 300 x 420 pixels a page of 210 x 297 gives 284 / 210 = 1.352 and 404 / 297 = 1.360, so
        // 1.352 is used.
        double ppm = std::min((width() - 16) / pg.w, (height() - 16) / pg.h);
        QRectF paper(8, 8, pg.w * ppm, pg.h * ppm);
        p.fillRect(paper, Qt::white);
        p.translate(8, 8);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (proj_.label) {
            // The label places, so the grid can be seen while it is set up.
            p.setPen(QColor(0xb0, 0xb0, 0xb0));
            for (int i = 0; i < proj_.places(); ++i) {
                // Places run row by row: the remainder gives the column, the quotient the row.
                // With 3 columns, cells of 60 x 33, no gap and margins of 15, place 4 is column 1
                // of row 1, at x = 75 and y = 48.
                double x = proj_.ml + (i % proj_.cols) * (proj_.cellW + proj_.gap);
                double y = proj_.mt + (i / proj_.cols) * (proj_.cellH + proj_.gap);
                p.drawRect(QRectF(x * ppm, y * ppm, proj_.cellW * ppm, proj_.cellH * ppm));
            }
        }
        paintPage(p, pg, ppm);
    }

private:
    std::vector<Page> pages_;
    Project proj_;
};

// One entry of the item list: a text item or a column of a line.
struct ItemRef {
    // Either text is an index into the project's texts and the other two are -1, or text is -1 and
    // line and column locate a column. Code tells the two apart by text >= 0. The indexes go stale
    // as soon as an item is added or removed.
    int text = -1;
    int line = -1, column = -1;
};

// Dialog around one Project. User edits run through store() into proj_, then check() and redraw();
// changes to the set of items run through refreshAll(), which rebuilds the list and selects again.
class Designer : public QDialog {
public:
    Designer(QWidget* owner, const std::string& title, const std::string& file, bool label, const Decls& decls)
        : QDialog(owner), file_(file), decls_(decls) {
        setObjectName("llDesigner");
        setWindowTitle(q((title.empty() ? llText("LL_DESIGNER", "Designer") : title) + " - " +
                         fs::path(file).filename().string()));
        // The order matters: build() reads the loaded project to choose its widgets and ranges,
        // and refresh() fills widgets that build() creates.
        load(label);
        build();
        refresh();
    }
    // Set only after a successful save; runDesigner() returns it to its caller.
    bool saved = false;

private:
    void load(bool label) {
        std::string why;
        ReadResult rr = readProject(file_, proj_, &why);
        // A readable project of the other kind, such as a list where a label is wanted, is not
        // accepted and is handled like a foreign file.
        if (rr == ReadResult::Ok && proj_.label == label) return;
        if (rr == ReadResult::Foreign || rr == ReadResult::Ok) {
            notice_ = llText("LL_FOREIGN", "Die Datei ist kein lesbares Druckprojekt; sie wird erst beim Speichern ersetzt.");
        }
        std::string def = llDefaultProject(file_);
        Project d;
        // The default project must also be of the wanted kind. It is read into a separate object,
        // so an unsuitable one does not reach proj_.
        if (!def.empty() && readProject(def, d) == ReadResult::Ok && d.label == label) {
            proj_ = d;
            // A notice about an unreadable file is kept, since it warns that saving will replace
            // that file.
            if (notice_.empty()) notice_ = llText("LL_FROMDEFAULT", "Neues Projekt aus der Vorlage.");
            return;
        }
        proj_ = proposal(decls_, label);
        if (notice_.empty()) notice_ = llText("LL_NEW", "Neues Projekt aus den Daten vorgeschlagen.");
    }

    void build() {
        auto* root = new QVBoxLayout(this);
        if (!notice_.empty()) {
            auto* n = new QLabel(q(notice_), this);
            n->setObjectName("llNotice");
            n->setStyleSheet("color: #804000");
            root->addWidget(n);
        }
        auto* split = new QSplitter(this);
        root->addWidget(split, 1);

        // Declarations.
        decl_ = new QTreeWidget(split);
        decl_->setObjectName("llDeclList");
        decl_->setHeaderLabels({q(llText("LL_NAME", "Name")), q(llText("LL_TYPE", "Typ")), q(llText("LL_SAMPLE", "Beispiel"))});
        auto addGroup = [&](const std::string& caption, const std::vector<Declaration>& list, bool field) {
            auto* g = new QTreeWidgetItem(decl_, {q(caption)});
            for (const Declaration& x : list) {
                auto* it = new QTreeWidgetItem(g, {q(u8(x.name)), typeName(x.type), q(sampleOf(x))});
                // Remembers whether the entry is a field, which decides on a double click between
                // a new column and a new text.
                it->setData(0, Qt::UserRole, field);
            }
            g->setExpanded(true);
        };
        addGroup(llText("LL_VARIABLES", "Variablen"), decls_.vars, false);
        addGroup(llText("LL_FIELDS", "Felder"), decls_.fields, true);
        decl_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
        connect(decl_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it, int) {
            // The two group headings have no parent, so a double click on them adds nothing.
            if (it->parent()) addFor(it->text(0).toStdString(), it->data(0, Qt::UserRole).toBool());
        });

        // Items and their editor.
        auto* mid = new QWidget(split);
        auto* ml = new QVBoxLayout(mid);
        ml->setContentsMargins(0, 0, 0, 0);
        ml->addWidget(pageBox(mid));
        items_ = new QListWidget(mid);
        items_->setObjectName("llItems");
        ml->addWidget(items_, 1);
        auto* btns = new QHBoxLayout;
        auto* addText = new QPushButton(q(llText("LL_ADDTEXT", "Text")), mid);
        addText->setObjectName("llAddText");
        auto* addCol = new QPushButton(q(llText("LL_ADDCOLUMN", "Spalte")), mid);
        addCol->setObjectName("llAddColumn");
        // Labels have no lines, so columns can be added to lists only.
        addCol->setEnabled(!proj_.label);
        auto* del = new QPushButton(q(llText("LL_REMOVE", "Entfernen")), mid);
        del->setObjectName("llRemove");
        btns->addWidget(addText);
        btns->addWidget(addCol);
        btns->addWidget(del);
        ml->addLayout(btns);
        ml->addWidget(editorBox(mid));
        connect(items_, &QListWidget::currentRowChanged, this, [this](int r) { select(r); });
        connect(addText, &QPushButton::clicked, this, [this] {
            // The inner quotes make the value a text constant, as it is evaluated as a formula.
            proj_.texts.push_back({proj_.label ? Band::Label : Band::Header, 0, 0, 60, 6, "\"Text\"", {}, {}});
            refresh(int(proj_.texts.size()) - 1);
        });
        connect(addCol, &QPushButton::clicked, this, [this] { addFor("\"\"", true, true); });
        connect(del, &QPushButton::clicked, this, [this] { removeCurrent(); });

        sample_ = new SampleView(split);
        sample_->setObjectName("llSample");
        split->setStretchFactor(0, 2);
        split->setStretchFactor(1, 3);
        split->setStretchFactor(2, 3);

        auto* bb = new QDialogButtonBox(this);
        auto* save = bb->addButton(q(llText("LL_SAVE", "Speichern")), QDialogButtonBox::AcceptRole);
        save->setObjectName("llSave");
        auto* close = bb->addButton(q(llText("LL_CLOSE", "Schließen")), QDialogButtonBox::RejectRole);
        close->setObjectName("llCloseDesigner");
        // Saving is tied to the button itself and not to the box's accepted signal, so a failed
        // save leaves the dialog open; doSave() closes it.
        connect(save, &QPushButton::clicked, this, [this] { doSave(); });
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        root->addWidget(bb);
        resize(1180, 720);
    }

    QGroupBox* pageBox(QWidget* parent) {
        auto* box = new QGroupBox(q(llText("LL_PAGE", "Seite")), parent);
        auto* f = new QFormLayout(box);
        format_ = new QComboBox(box);
        format_->setObjectName("llFormat");
        for (const std::string& s : pageFormats()) format_->addItem(q(s));
        format_->setCurrentText(q(proj_.pageFormat));
        orient_ = new QComboBox(box);
        orient_->addItems({q(llText("LL_PORTRAIT", "Hochformat")), q(llText("LL_LANDSCAPE", "Querformat"))});
        orient_->setCurrentIndex(proj_.landscape ? 1 : 0);
        auto* row = new QHBoxLayout;
        row->addWidget(format_);
        row->addWidget(orient_);
        f->addRow(q(llText("LL_FORMAT", "Format")), row);
        auto* mrow = new QHBoxLayout;
        // The handlers below keep pointers to these members. They stay valid because proj_ lives
        // as long as the dialog and is changed in place.
        double* m[] = {&proj_.ml, &proj_.mt, &proj_.mr, &proj_.mb};
        for (double* v : m) {
            // The value is set before the signal is connected. Otherwise building the box would
            // call redraw() while sample_ is still null.
            auto* s = spin(box, *v, 0, 100);
            connect(s, &QDoubleSpinBox::valueChanged, this, [this, v](double x) {
                *v = x;
                redraw();
            });
            mrow->addWidget(s);
        }
        f->addRow(q(llText("LL_MARGINS", "Ränder l/o/r/u")), mrow);
        if (proj_.label) {
            auto* g = new QHBoxLayout;
            auto* c = new QSpinBox(box);
            // The lower bound of 1 matters: the place number is divided by the column count when
            // the grid is drawn.
            c->setRange(1, 50);
            c->setValue(proj_.cols);
            auto* r = new QSpinBox(box);
            r->setRange(1, 100);
            r->setValue(proj_.rows);
            connect(c, &QSpinBox::valueChanged, this, [this](int v) { proj_.cols = v; redraw(); });
            connect(r, &QSpinBox::valueChanged, this, [this](int v) { proj_.rows = v; redraw(); });
            g->addWidget(c);
            g->addWidget(r);
            for (double* v : {&proj_.cellW, &proj_.cellH, &proj_.gap}) {
                auto* s = spin(box, *v, 0, 400);
                connect(s, &QDoubleSpinBox::valueChanged, this, [this, v](double x) {
                    *v = x;
                    redraw();
                });
                g->addWidget(s);
            }
            f->addRow(q(llText("LL_GRID", "Spalten/Zeilen/B/H/Abstand")), g);
        }
        // Connected only after the current format was set above, for the same reason as the
        // margins.
        connect(format_, &QComboBox::currentTextChanged, this, [this](const QString& s) {
            proj_.pageFormat = s.toStdString();
            redraw();
        });
        connect(orient_, &QComboBox::currentIndexChanged, this, [this](int i) {
            proj_.landscape = i == 1;
            redraw();
        });
        return box;
    }

    static QDoubleSpinBox* spin(QWidget* parent, double v, double lo, double hi) {
        auto* s = new QDoubleSpinBox(parent);
        // Range and decimals come before the value, because a spin box limits and rounds a value
        // as it is set: with Qt's default upper limit of 99.99, a width of 180 would be cut. A
        // width of 25.714 shows as 25.7.
        s->setRange(lo, hi);
        s->setDecimals(1);
        s->setValue(v);
        return s;
    }

    QGroupBox* editorBox(QWidget* parent) {
        auto* box = new QGroupBox(q(llText("LL_ITEM", "Element")), parent);
        auto* f = new QFormLayout(box);
        band_ = new QComboBox(box);
        band_->setObjectName("llBand");
        // Each entry carries its band as data, so select() and store() do not depend on the order
        // of the entries.
        if (proj_.label) band_->addItem(q(llText("LL_BAND_LABEL", "Etikett")), int(Band::Label));
        else {
            band_->addItem(q(llText("LL_BAND_HEADER", "Kopf")), int(Band::Header));
            band_->addItem(q(llText("LL_BAND_FOOTER", "Fuß")), int(Band::Footer));
            band_->addItem(q(llText("LL_BAND_END", "Tabellenende")), int(Band::TableEnd));
        }
        f->addRow(q(llText("LL_BAND", "Bereich")), band_);
        auto* r = new QHBoxLayout;
        for (int i = 0; i < 4; ++i) {
            // The first two boxes are x and y and may go down to -50; width and height start at 0.
            rect_[i] = spin(box, 0, i < 2 ? -50 : 0, 500);
            r->addWidget(rect_[i]);
        }
        f->addRow(q(llText("LL_RECT", "x/y/Breite/Höhe")), r);
        heading_ = new QLineEdit(box);
        heading_->setObjectName("llHeading");
        f->addRow(q(llText("LL_HEADING", "Überschrift")), heading_);
        formula_ = new QLineEdit(box);
        formula_->setObjectName("llFormula");
        f->addRow(q(llText("LL_FORMULA", "Formel")), formula_);
        state_ = new QLabel(box);
        state_->setObjectName("llFormulaState");
        state_->setWordWrap(true);
        f->addRow(QString(), state_);
        auto* fr = new QHBoxLayout;
        family_ = new QFontComboBox(box);
        size_ = spin(box, 10, 4, 72);
        bold_ = new QCheckBox(q(llText("LL_BOLD", "fett")), box);
        align_ = new QComboBox(box);
        // The position in this list is converted directly to and from Align, so the order must
        // match that type.
        align_->addItems({q(llText("LL_LEFT", "links")), q(llText("LL_CENTER", "Mitte")), q(llText("LL_RIGHT", "rechts"))});
        fr->addWidget(family_, 1);
        fr->addWidget(size_);
        fr->addWidget(bold_);
        fr->addWidget(align_);
        f->addRow(q(llText("LL_FONT", "Schrift")), fr);
        // One handler serves the whole editor. The spin boxes, combo boxes and check box also
        // signal when code sets them, which is why select() raises loading_; textEdited comes only
        // from typing.
        auto changed = [this] { store(); };
        connect(band_, &QComboBox::currentIndexChanged, this, changed);
        for (auto* s : rect_) connect(s, &QDoubleSpinBox::valueChanged, this, changed);
        connect(heading_, &QLineEdit::textEdited, this, changed);
        connect(formula_, &QLineEdit::textEdited, this, changed);
        connect(family_, &QFontComboBox::currentFontChanged, this, changed);
        connect(size_, &QDoubleSpinBox::valueChanged, this, changed);
        connect(bold_, &QCheckBox::toggled, this, changed);
        connect(align_, &QComboBox::currentIndexChanged, this, changed);
        return box;
    }

    // Adds a column in a list project for a field or when forced, otherwise a text item, and
    // selects the new entry. The name serves directly as the formula.
    void addFor(const std::string& name, bool field, bool forceColumn = false) {
        if (!proj_.label && (field || forceColumn)) {
            // New columns go into the first line, which is created here if the project has none.
            if (proj_.lines.empty()) proj_.lines.push_back({});
            std::string heading = forceColumn ? "\"\"" : "\"" + name + "\"";
            std::optional<Align> al;
            // Declared names are converted first, because the name passed in comes from the tree
            // and is UTF-8. A name without a matching field leaves the alignment unset.
            for (const Declaration& x : decls_.fields)
                if (u8(x.name) == name) al = alignFor(x);
            auto& cols = proj_.lines[0].columns;
            cols.push_back({heading, 30, name, std::nullopt, al});
            // Columns share the printable width: a new one makes room for itself.
            double avail = proj_.pageWidth() - proj_.ml - proj_.mr, total = 0;
            for (const Column& c : cols) total += c.width;
            // Shrinks all columns in proportion and rounds down to one decimal, so that rounding
            // cannot push the sum above the available width. With 180 available and five columns
            // of 36 plus the new 30, the total is 210: 36 becomes 30.8 and 30 becomes 25.7.
            if (total > avail && total > 0)
                for (Column& c : cols) c.width = std::floor(c.width * avail / total * 10) / 10;
            refreshTo(0, int(proj_.lines[0].columns.size()) - 1);
            return;
        }
        double y = 0;
        Band b = proj_.label ? Band::Label : Band::Header;
        // Places the item below the lowest one in the same band: items at y 0 and 6, each 6 high,
        // put it at 12.
        for (const TextItem& t : proj_.texts)
            if (t.band == b) y = std::max(y, t.y + t.h);
        proj_.texts.push_back({b, proj_.label ? 3.0 : 0.0, y, proj_.label ? 50.0 : 80.0, 6, name, {}, {}});
        refresh(int(proj_.texts.size()) - 1);
    }

    void removeCurrent() {
        int r = items_->currentRow();
        if (r < 0 || r >= int(refs_.size())) return;
        // Taken as a copy, since refresh() rebuilds refs_. After a removal nothing is selected,
        // and a line that lost its last column stays in the project.
        ItemRef ref = refs_[size_t(r)];
        if (ref.text >= 0) proj_.texts.erase(proj_.texts.begin() + ref.text);
        else proj_.lines[size_t(ref.line)].columns.erase(proj_.lines[size_t(ref.line)].columns.begin() + ref.column);
        refresh();
    }

    std::string describe(const ItemRef& r) const {
        if (r.text >= 0) {
            const TextItem& t = proj_.texts[size_t(r.text)];
            std::string b = t.band == Band::Header     ? llText("LL_BAND_HEADER", "Kopf")
                            : t.band == Band::Footer   ? llText("LL_BAND_FOOTER", "Fuß")
                            : t.band == Band::TableEnd ? llText("LL_BAND_END", "Tabellenende")
                                                       : llText("LL_BAND_LABEL", "Etikett");
            return "[" + b + "] " + t.value;
        }
        const Column& c = proj_.lines[size_t(r.line)].columns[size_t(r.column)];
        // The number is that of the line, not of the column, and appears from the second line on:
        // "[Spalte]" for the first line, "[Spalte 2]" for the second.
        return "[" + llText("LL_ADDCOLUMN", "Spalte") + (r.line > 0 ? " " + std::to_string(r.line + 1) : "") + "] " + c.value;
    }

    void refresh(int selectText = -1) { refreshAll(selectText, -1, -1); }
    void refreshTo(int line, int column) { refreshAll(-1, line, column); }
    void refreshAll(int selText, int selLine, int selCol) {
        // Rows of the list and entries of refs_ must keep the same order and count, as every
        // lookup uses the row as index. Texts come first, then the columns line by line.
        refs_.clear();
        for (size_t i = 0; i < proj_.texts.size(); ++i) refs_.push_back({int(i), -1, -1});
        for (size_t l = 0; l < proj_.lines.size(); ++l)
            for (size_t c = 0; c < proj_.lines[l].columns.size(); ++c) refs_.push_back({-1, int(l), int(c)});
        // Clearing and filling the list would otherwise call select() through currentRowChanged in
        // the middle of the rebuild. As the signal is held back, select() is called directly
        // below.
        QSignalBlocker block(items_);
        items_->clear();
        int sel = -1;
        for (size_t i = 0; i < refs_.size(); ++i) {
            items_->addItem(q(describe(refs_[i])));
            // The tests for >= 0 are needed because unused indexes are -1: without them a call
            // with no text selection would match each column entry.
            if ((selText >= 0 && refs_[i].text == selText) ||
                (selLine >= 0 && refs_[i].line == selLine && refs_[i].column == selCol))
                sel = int(i);
        }
        items_->setCurrentRow(sel);
        select(sel);
        redraw();
    }

    void select(int r) {
        // Set even for an invalid row, so that store() then ignores the editor.
        current_ = r;
        bool ok = r >= 0 && r < int(refs_.size());
        for (QWidget* w : std::initializer_list<QWidget*>{band_, heading_, formula_, family_, size_, bold_, align_})
            w->setEnabled(ok);
        for (auto* s : rect_) s->setEnabled(ok);
        if (!ok) return;
        // Each setter below may signal a change and so call store(), which would write half-loaded
        // editor values into the item.
        loading_ = true;
        const ItemRef& ref = refs_[size_t(r)];
        Font font;
        std::optional<Align> al;
        if (ref.text >= 0) {
            const TextItem& t = proj_.texts[size_t(ref.text)];
            band_->setCurrentIndex(std::max(0, band_->findData(int(t.band))));
            double v[] = {t.x, t.y, t.w, t.h};
            for (int i = 0; i < 4; ++i) rect_[i]->setValue(v[i]);
            heading_->setText({});
            // A text item has no heading. check() also reads this enabled state to decide whether
            // a heading is to be checked.
            heading_->setEnabled(false);
            formula_->setText(q(t.value));
            // An item without a font of its own shows the default one; store() turns that default
            // back into "unset".
            font = t.font.value_or(Font{});
            al = t.align;
        } else {
            const Column& c = proj_.lines[size_t(ref.line)].columns[size_t(ref.column)];
            band_->setEnabled(false);
            // Of the four numbers only the third, the width, applies to a column.
            for (int i = 0; i < 4; ++i) rect_[i]->setEnabled(i == 2);
            rect_[2]->setValue(c.width);
            heading_->setText(q(c.heading));
            formula_->setText(q(c.value));
            font = c.font.value_or(Font{});
            al = c.align;
        }
        family_->setCurrentFont(QFont(q(font.family)));
        size_->setValue(font.size);
        bold_->setChecked(font.bold);
        align_->setCurrentIndex(int(al.value_or(Align::Left)));
        loading_ = false;
        check();
    }

    void store() {
        if (loading_ || current_ < 0 || current_ >= int(refs_.size())) return;
        const ItemRef& ref = refs_[size_t(current_)];
        Font f{family_->currentFont().family().toStdString(), size_->value(), bold_->isChecked()};
        // A font equal to the default is stored as unset. Left, index 0, is treated the same way
        // for the alignment below.
        std::optional<Font> font = f == Font{} ? std::nullopt : std::optional<Font>(f);
        std::optional<Align> al = align_->currentIndex() == 0 ? std::nullopt : std::optional<Align>(Align(align_->currentIndex()));
        if (ref.text >= 0) {
            TextItem& t = proj_.texts[size_t(ref.text)];
            t.band = Band(band_->currentData().toInt());
            t.x = rect_[0]->value();
            t.y = rect_[1]->value();
            t.w = rect_[2]->value();
            t.h = rect_[3]->value();
            t.value = formula_->text().toStdString();
            t.font = font;
            t.align = al;
        } else {
            Column& c = proj_.lines[size_t(ref.line)].columns[size_t(ref.column)];
            c.width = rect_[2]->value();
            c.heading = heading_->text().toStdString();
            c.value = formula_->text().toStdString();
            c.font = font;
            c.align = al;
        }
        // Only the text of this row changes. A full refresh would load the editor again and
        // disturb the user's typing.
        if (QListWidgetItem* it = items_->item(current_)) it->setText(q(describe(ref)));
        check();
        redraw();
    }

    void check() {
        // An empty message means the formula is in order. The heading is checked only if the
        // formula passed, so the label shows one message at a time.
        std::string msg = checkFormula(formula_->text().toStdString(), decls_);
        if (msg.empty() && heading_->isEnabled()) msg = checkFormula(heading_->text().toStdString(), decls_);
        state_->setText(msg.empty() ? q(llText("LL_FORMULA_OK", "Formel in Ordnung")) : q(msg));
        state_->setStyleSheet(msg.empty() ? "color: #006000" : "color: #b00000");
    }

    // Prints a complete sample each time, in the calling thread, so a change in the editor returns
    // only after that print is done.
    void redraw() { sample_->setPages(samplePages(proj_, decls_), proj_); }

    void doSave() {
        // Saving works on a copy; if it fails, proj_ is unchanged and the dialog stays open with
        // the edits.
        Project p = proj_;
        if (!saveProject(file_, p)) {
            message(this, llText("LL_SAVEFAILED", "Das Druckprojekt kann nicht gespeichert werden:") + "\n" + file_,
                    windowTitle().toStdString());
            return;
        }
        // Takes over the time stamp that saving left in the copy.
        proj_.lastModified = p.lastModified;
        if (proj_.label) writeSketch();
        saved = true;
        accept();
    }

    // A picture of the label sheet beside the project (".LBV").
    void writeSketch() {
        std::vector<Page> pages = samplePages(proj_, decls_);
        // Without a sample page no picture is written; the project itself is already saved by
        // then.
        if (pages.empty()) return;
        const Page& pg = pages[0];
        // Two pixels for each page unit: a page of 210 x 297 gives a picture of 420 x 594.
        double ppm = 2.0;
        QImage img(int(pg.w * ppm), int(pg.h * ppm), QImage::Format_RGB32);
        // A new QImage has undefined content, so the background must be filled before painting.
        img.fill(Qt::white);
        QPainter p(&img);
        p.setPen(QColor(0xc0, 0xc0, 0xc0));
        for (int i = 0; i < proj_.places(); ++i) {
            double x = proj_.ml + (i % proj_.cols) * (proj_.cellW + proj_.gap);
            double y = proj_.mt + (i / proj_.cols) * (proj_.cellH + proj_.gap);
            p.drawRect(QRectF(x * ppm, y * ppm, proj_.cellW * ppm, proj_.cellH * ppm));
        }
        paintPage(p, pg, ppm);
        // Painting has to be finished before the image is saved.
        p.end();
        fs::path sketch = fs::path(file_).replace_extension(".LBV");
        // The format is named because Qt would otherwise guess it from the extension, and ".LBV"
        // is not one it knows.
        img.save(QString::fromStdString(sketch.string()), "PNG");
    }

    std::string file_;
    Decls decls_;
    // The single working state behind all widgets. It must not be moved or replaced by another
    // object, as handlers hold addresses of its members.
    Project proj_;
    std::string notice_;
    std::vector<ItemRef> refs_;
    // Row being edited, an index into refs_; -1 when nothing is selected.
    int current_ = -1;
    bool loading_ = false;
    QTreeWidget* decl_ = nullptr;
    QListWidget* items_ = nullptr;
    QComboBox* format_ = nullptr;
    QComboBox* orient_ = nullptr;
    QComboBox* band_ = nullptr;
    QDoubleSpinBox* rect_[4] = {};
    QLineEdit* heading_ = nullptr;
    QLineEdit* formula_ = nullptr;
    QLabel* state_ = nullptr;
    QFontComboBox* family_ = nullptr;
    QDoubleSpinBox* size_ = nullptr;
    QCheckBox* bold_ = nullptr;
    QComboBox* align_ = nullptr;
    SampleView* sample_ = nullptr;
};

}  // namespace

bool runDesigner(QWidget* owner, const std::string& title, const std::string& file, bool label, const Decls& decls) {
    Designer d(owner, title, file, label, decls);
    // Returns after the dialog has closed. The result comes from the saved flag, so closing
    // without saving gives false.
    runModal(d);
    return d.saved;
}

}  // namespace pyx::ll::detail
