// The layer's small windows: project chooser, print options, first label
// place, PDF file name and the preview.
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <filesystem>

#include "platform/report/internal.h"

namespace fs = std::filesystem;

namespace pyx::ll::detail {

namespace {

// Builds its windows as local QDialog or QFileDialog objects and runs each through runModal; the
// choosers report a cancelled box as an empty optional or false. showPreview ties them together:
// its buttons call askPdfFile and printOptionsDialog with the preview as owner, then hand the same
// page vector to writePdf or printPages. Wording comes from llText by key, with a German text
// beside each key, and reaches Qt as UTF-8. Child widgets belong to their dialog and go with it
// when the function returns.
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Blocks in the dialog's own event loop until it is closed, so callers read the widgets right
// after this call.
int runModal(QDialog& dlg) {
    dlg.setWindowModality(Qt::ApplicationModal);
    return dlg.exec();
}

namespace {

// The buttons carry their own texts, so the role alone decides which signal a click raises. The
// box is a child of dlg, but the caller still has to put it into a layout.
QDialogButtonBox* okCancel(QDialog* dlg) {
    auto* b = new QDialogButtonBox(dlg);
    b->addButton(q(llText("LL_OK", "OK")), QDialogButtonBox::AcceptRole);
    b->addButton(q(llText("LL_CANCEL", "Abbrechen")), QDialogButtonBox::RejectRole);
    QObject::connect(b, &QDialogButtonBox::accepted, dlg, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, dlg, &QDialog::reject);
    return b;
}

void fileTexts(QFileDialog& dlg, bool save) {
    dlg.setLabelText(QFileDialog::LookIn, q(llText("LL_FD_LOOKIN", "Suchen in:")));
    dlg.setLabelText(QFileDialog::FileName, q(llText("LL_FD_NAME", "Dateiname:")));
    dlg.setLabelText(QFileDialog::FileType, q(llText("LL_FD_TYPE", "Dateityp:")));
    dlg.setLabelText(QFileDialog::Accept, q(save ? llText("LL_SAVE", "Speichern") : llText("LL_FD_OPEN", "Öffnen")));
    dlg.setLabelText(QFileDialog::Reject, q(llText("LL_CANCEL", "Abbrechen")));
}

// Gives the mask as written, then its lower and upper forms where they differ: "*.LBL" yields
// "*.LBL" and "*.lbl", "Jan*.lst" yields three. A mask without letters stays single, so the list
// holds no duplicates.
QStringList masksFor(const std::string& mask) {
    QString m = q(mask);
    QStringList out{m};
    if (m.toLower() != m) out << m.toLower();
    if (m.toUpper() != m) out << m.toUpper();
    return out;
}

// Enter on a place button takes that place and confirms the box; a push
// button of a dialog would only press itself.
class EnterTakesPlace : public QObject {
public:
    // The dialog is parent as well as target, so it deletes the filter along with its other
    // children.
    explicit EnterTakesPlace(QDialog* dlg) : QObject(dlg), dlg_(dlg) {}
    // Returning true consumes Return and keypad Enter before the button sees them; other events
    // pass on unchanged.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        // Must come before accept(): chooseFirstPlace reads the checked button as soon as the
        // dialog ends.
        if (auto* b = qobject_cast<QAbstractButton*>(o)) b->setChecked(true);
        dlg_->accept();
        return true;
    }

private:
    QDialog* dlg_;
};

}  // namespace

// The folder in proposal opens the box and a plain file name is preselected. A name with * or ?
// becomes the filter instead: "forms/A*.LST" opens forms, shows A*.LST and selects nothing.
std::optional<std::string> chooseProject(QWidget* owner, const std::string& title, int kind,
                                         const std::string& proposal) {
    // LL_PROJECT_DESIGN is a flag on top of the project type, so it is masked off before the
    // comparison. The flag by itself decides whether the name of a file that does not exist yet
    // may be entered.
    bool label = (kind & ~LL_PROJECT_DESIGN) == LL_PROJECT_LABEL;
    bool allowNew = (kind & LL_PROJECT_DESIGN) != 0;
    fs::path prop(proposal);
    std::string name = prop.filename().string();
    std::string mask = label ? "*.LBL" : "*.LST";
    if (name.find('*') != std::string::npos || name.find('?') != std::string::npos) {
        mask = name;
        name.clear();
    }
    QFileDialog dlg(owner, q(title.empty() ? llText("LL_CHOOSE", "Druckprojekt wählen") : title));
    dlg.setObjectName("llFileDialog");
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(allowNew ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    fileTexts(dlg, false);
    dlg.setNameFilter(q(llText(label ? "LL_LABELS" : "LL_LISTS", label ? "Etiketten" : "Listen")) + " (" +
                      masksFor(mask).join(' ') + ")");
    std::string dir = prop.parent_path().string();
    if (!dir.empty()) dlg.setDirectory(q(dir));
    if (!name.empty()) dlg.selectFile(q(name));
    if (runModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    std::string chosen = dlg.selectedFiles().front().toStdString();
    // Only a name without any extension is completed: "Adr" becomes "Adr.LBL" for labels,
    // "Adr.old" stays.
    if (fs::path(chosen).extension().empty()) chosen += label ? ".LBL" : ".LST";
    return chosen;
}

// choice is input and output: its values preset the widgets, and it is written only after OK, so a
// cancelled box leaves it as it was.
bool printOptionsDialog(QWidget* owner, const std::string& title, PrintChoice& choice, bool) {
    QDialog dlg(owner);
    dlg.setObjectName("llPrintOptions");
    dlg.setWindowTitle(q(title.empty() ? llText("LL_OPTIONS", "Druckoptionen") : title));
    auto* form = new QFormLayout;
    auto* dest = new QComboBox(&dlg);
    dest->setObjectName("llDest");
    dest->addItem(q(llText("LL_DEST_PRN", "Drucker")), LL_DESTINATION_PRN);
    dest->addItem(q(llText("LL_DEST_PRV", "Vorschau")), LL_DESTINATION_PRV);
    dest->addItem(q(llText("LL_DEST_PDF", "PDF-Datei")), LL_DESTINATION_PDF);
    // findData gives -1 for a destination that is not in the list; max turns that into index 0,
    // the printer.
    dest->setCurrentIndex(std::max(0, dest->findData(choice.destination)));
    auto* printer = new QComboBox(&dlg);
    printer->setObjectName("llPrinter");
    for (const std::string& n : llPrinterNames()) printer->addItem(q(n));
    // An unknown printer name leaves the combo box on its first entry, or on none when the list is
    // empty.
    if (int i = printer->findText(q(choice.printer)); i >= 0) printer->setCurrentIndex(i);
    auto* copies = new QSpinBox(&dlg);
    copies->setObjectName("llCopies");
    // The spin box clamps what it is given, so a choice.copies of 0 comes back as 1 after OK.
    copies->setRange(1, 999);
    copies->setValue(choice.copies);
    form->addRow(q(llText("LL_DEST", "Ausgabe")), dest);
    form->addRow(q(llText("LL_PRINTER", "Drucker")), printer);
    form->addRow(q(llText("LL_COPIES", "Exemplare")), copies);
    auto enable = [=] {
        bool prn = dest->currentData().toInt() == LL_DESTINATION_PRN;
        printer->setEnabled(prn);
        copies->setEnabled(prn);
    };
    QObject::connect(dest, &QComboBox::currentIndexChanged, &dlg, enable);
    // The index was set before the signal was connected, so the first state has to be set by hand.
    enable();
    auto* buttons = okCancel(&dlg);
    auto* lay = new QVBoxLayout(&dlg);
    dlg.setMinimumWidth(340);
    lay->addLayout(form);
    lay->addWidget(buttons);
    if (runModal(dlg) != QDialog::Accepted) return false;
    // Disabled widgets keep their values, so printer and copies are stored for the other
    // destinations too.
    choice.destination = dest->currentData().toInt();
    choice.printer = printer->currentText().toStdString();
    choice.copies = copies->value();
    return true;
}

// Places count from 0 in current and in the result, but from 1 on the buttons and in their object
// names. An empty result means cancelled and differs from place 0. p.cols must not be 0 when there
// are places, since it divides below.
std::optional<int> chooseFirstPlace(QWidget* owner, const Project& p, int current) {
    QDialog dlg(owner);
    dlg.setObjectName("llFirstPlace");
    dlg.setWindowTitle(q(llText("LL_FIRSTPLACE", "Erstes Etikett")));
    auto* lay = new QVBoxLayout(&dlg);
    lay->addWidget(new QLabel(q(llText("LL_FIRSTPLACE_TEXT", "Auf welchem Platz des ersten Bogens beginnen?")), &dlg));
    auto* grid = new QGridLayout;
    auto* group = new QButtonGroup(&dlg);
    group->setExclusive(true);
    auto* enter = new EnterTakesPlace(&dlg);
    for (int i = 0; i < p.places(); ++i) {
        auto* b = new QPushButton(QString::number(i + 1), &dlg);
        b->setObjectName(QString("llPlace%1").arg(i + 1));
        b->setCheckable(true);
        b->installEventFilter(enter);
        b->setMinimumSize(48, 32);
        b->setChecked(i == current);
        group->addButton(b, i);
        // Fills row by row: with 3 columns, i = 4 lands in row 1, column 1 and shows "5".
        grid->addWidget(b, i / p.cols, i % p.cols);
    }
    lay->addLayout(grid);
    auto* buttons = okCancel(&dlg);
    lay->addWidget(buttons);
    if (runModal(dlg) != QDialog::Accepted) return std::nullopt;
    int id = group->checkedId();
    // checkedId is -1 when no button is checked, as when current lies outside the places and OK is
    // pressed at once; the first place is taken then.
    return id < 0 ? 0 : id;
}

// Either part of proposal, folder or file name, may be missing. The box adds the suffix to a name
// typed without one. Nothing is written here; the caller gets just the path.
std::optional<std::string> askPdfFile(QWidget* owner, const std::string& proposal) {
    QFileDialog dlg(owner, q(llText("LL_SAVEPDF", "Als PDF speichern")));
    dlg.setObjectName("llPdfDialog");
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilter("PDF (*.pdf *.PDF)");
    dlg.setDefaultSuffix("pdf");
    fileTexts(dlg, true);
    fs::path prop(proposal);
    if (!prop.parent_path().empty()) dlg.setDirectory(q(prop.parent_path().string()));
    if (!prop.filename().empty()) dlg.selectFile(q(prop.filename().string()));
    if (runModal(dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return std::nullopt;
    return dlg.selectedFiles().front().toStdString();
}

// ---- preview ------------------------------------------------------------------------

namespace {

// Draws one page as a sheet with a shadow on grey. Page and zoom changes both go through relayout,
// because the scroll area takes its range from the widget's fixed size. pages_ is a reference: the
// vector must outlive the view and keep its size while shown, which showPreview ensures by
// blocking until its dialog ends.
class PageView : public QWidget {
public:
    PageView(const std::vector<Page>& pages, QWidget* parent) : QWidget(parent), pages_(pages) { relayout(); }
    // Numbers past either end go to the nearest page: with three pages, -1 gives 0 and 7 gives 2.
    void setPage(int i) {
        page_ = std::clamp(i, 0, int(pages_.size()) - 1);
        relayout();
        update();
    }
    void setZoom(double z) {
        zoom_ = z;
        relayout();
        update();
    }
    int page() const { return page_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        if (pages_.empty()) return;
        const Page& pg = pages_[size_t(page_)];
        QRectF paper(kPad, kPad, pg.w * ppm(), pg.h * ppm());
        p.fillRect(paper.translated(3, 3), QColor(0x40, 0x40, 0x40));
        p.fillRect(paper, Qt::white);
        // From here the origin is the paper's top left corner, so paintPage need not know of kPad;
        // the rectangles above include it themselves.
        p.translate(kPad, kPad);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        paintPage(p, pg, ppm());
    }

private:
    static constexpr int kPad = 12;
    // Pixels per millimetre: at 96 dpi and zoom 0.75 this is 0.75 * 96 / 25.4, about 2.83.
    double ppm() const { return zoom_ * logicalDpiX() / 25.4; }
    void relayout() {
        if (pages_.empty()) return;
        const Page& pg = pages_[size_t(page_)];
        // Padding on both sides plus the 3 pixels by which paintEvent shifts the shadow. A page
        // 210 wide at 2.83 takes 595 + 24 + 3 = 622 pixels.
        setFixedSize(int(pg.w * ppm()) + 2 * kPad + 3, int(pg.h * ppm()) + 2 * kPad + 3);
    }
    const std::vector<Page>& pages_;
    int page_ = 0;
    // Has to agree with the zoom entry showPreview preselects, since that index is set before its
    // signal is connected.
    double zoom_ = 0.75;
};

}  // namespace

// Printing and saving leave the preview open. The button handlers use the arguments by reference,
// which holds because the call returns only after the dialog has ended.
void showPreview(QWidget* owner, const std::string& title, const std::vector<Page>& pages,
                 const std::string& pdfProposal) {
    QDialog dlg(owner);
    dlg.setObjectName("llPreview");
    dlg.setWindowTitle(q(llText("LL_PREVIEW", "Vorschau") + " - " + title));
    auto* lay = new QVBoxLayout(&dlg);
    auto* bar = new QHBoxLayout;
    auto mk = [&](const char* name, const std::string& text) {
        auto* b = new QPushButton(q(text), &dlg);
        b->setObjectName(name);
        // Push buttons in a dialog are auto-default otherwise, and Enter pressed elsewhere in it
        // could trigger one.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    QPushButton* first = mk("llFirst", "|<");
    QPushButton* prev = mk("llPrev", "<");
    auto* label = new QLabel(&dlg);
    label->setObjectName("llPageLabel");
    label->setMinimumWidth(70);
    label->setAlignment(Qt::AlignCenter);
    bar->addWidget(label);
    QPushButton* next = mk("llNext", ">");
    QPushButton* last = mk("llLast", ">|");
    auto* zoom = new QComboBox(&dlg);
    zoom->setObjectName("llZoom");
    for (int z : {50, 75, 100, 150, 200}) zoom->addItem(QString("%1 %").arg(z), z);
    zoom->setCurrentIndex(1);
    bar->addSpacing(12);
    bar->addWidget(zoom);
    bar->addStretch(1);
    QPushButton* print = mk("llPrint", llText("LL_PRINT", "Drucken"));
    QPushButton* pdf = mk("llSavePdf", llText("LL_SAVEPDF", "Als PDF speichern"));
    QPushButton* close = mk("llClose", llText("LL_CLOSE", "Schließen"));
    lay->addLayout(bar);
    auto* scroll = new QScrollArea(&dlg);
    auto* view = new PageView(pages, scroll);
    scroll->setWidget(view);
    scroll->setAlignment(Qt::AlignHCenter);
    lay->addWidget(scroll, 1);
    int n = int(pages.size());
    // Reads the page back from the view instead of trusting i, since setPage clamps it. On the
    // first of three pages the label says "1 / 3", first and prev are off, next and last are on.
    auto show = [=](int i) {
        view->setPage(i);
        label->setText(QString("%1 / %2").arg(view->page() + 1).arg(n));
        first->setEnabled(view->page() > 0);
        prev->setEnabled(view->page() > 0);
        next->setEnabled(view->page() + 1 < n);
        last->setEnabled(view->page() + 1 < n);
    };
    QObject::connect(first, &QPushButton::clicked, &dlg, [=] { show(0); });
    QObject::connect(prev, &QPushButton::clicked, &dlg, [=] { show(view->page() - 1); });
    QObject::connect(next, &QPushButton::clicked, &dlg, [=] { show(view->page() + 1); });
    QObject::connect(last, &QPushButton::clicked, &dlg, [=] { show(n - 1); });
    // The entries carry percent as their data: 150 becomes a factor of 1.5.
    QObject::connect(zoom, &QComboBox::currentIndexChanged, &dlg,
                     [=] { view->setZoom(zoom->currentData().toInt() / 100.0); });
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(pdf, &QPushButton::clicked, &dlg, [&] {
        if (auto file = askPdfFile(&dlg, pdfProposal))
            if (!writePdf(pages, *file, title))
                message(&dlg, llText("LL_E_OUTPUT", "Ausgabe nicht möglich") + ": " + *file, title);
    });
    // Each click starts from a fresh PrintChoice with the default printer filled in; the last
    // choice is not remembered.
    QObject::connect(print, &QPushButton::clicked, &dlg, [&] {
        PrintChoice c;
        c.printer = llDefaultPrinterName();
        if (!printOptionsDialog(&dlg, llText("LL_PRINT", "Drucken"), c, false)) return;
        // Stays LL_OK when the file box is cancelled or the preview is chosen as destination, so
        // both end without a message.
        int rc = LL_OK;
        if (c.destination == LL_DESTINATION_PDF) {
            if (auto file = askPdfFile(&dlg, pdfProposal)) rc = writePdf(pages, *file, title) ? LL_OK : LL_ERR_OUTPUT;
        } else if (c.destination == LL_DESTINATION_PRN) {
            rc = printPages(&dlg, pages, c.printer, c.copies, title, pdfProposal);
        }
        // An abort by the user is a wanted outcome and raises no message.
        if (rc != LL_OK && rc != LL_ERR_USER_ABORTED) message(&dlg, llErrorText(rc), title);
    });
    // Fills the label and sets the button states before the window first appears.
    show(0);
    dlg.resize(820, 900);
    runModal(dlg);
}

}  // namespace pyx::ll::detail
