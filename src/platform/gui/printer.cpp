/*
 * Opens an installed printer as a QPrinter, reports its name and state, and shows the dialog in
 * which the user picks one. create() and the dialog are two ways to fill the same printer_:
 * display() sets up its own QPrinter and passes ownership to a new XbpPrinter through adopt().
 * While printer_ is null, name and status are answered without entering onGui(), where the Qt
 * printer queries run.
 */
#include "platform/gui/printer.h"

#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include "platform/gui/app.h"
#include "platform/gui/window.h"
#include "platform/xbase/codepage.h"

namespace pyx::gui {

XbpPrinter::XbpPrinter() = default;
XbpPrinter::~XbpPrinter() { destroy(); }

bool XbpPrinter::create(const std::string& deviceName) {
    return onGui([&] {
        QPrinterInfo info = deviceName.empty() ? QPrinterInfo::defaultPrinter()
                                               : QPrinterInfo::printerInfo(QString::fromStdString(deviceName));
        // Returning before the assignment leaves a printer opened earlier in place when the new
        // name is not found.
        if (info.isNull()) return false;
        printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        return true;
    });
}

void XbpPrinter::destroy() {
    if (printer_) onGui([&] { printer_.reset(); });
}

void XbpPrinter::adopt(std::unique_ptr<QPrinter> p) { printer_ = std::move(p); }

std::string XbpPrinter::devName() const {
    return printer_ ? onGui([&] { return printer_->printerName().toStdString(); }) : std::string();
}

int XbpPrinter::status() const {
    if (!printer_) return XBPPRN_STATUS_NOTAVAILABLE;
    return onGui([&] {
        // Printing to a file needs no device.
        if (printer_->outputFormat() == QPrinter::PdfFormat) return XBPPRN_STATUS_READY;
        // Looked up by name on each call, so a printer removed after create() turns up null here
        // and counts as not available.
        QPrinterInfo info = QPrinterInfo::printerInfo(printer_->printerName());
        if (info.isNull()) return XBPPRN_STATUS_NOTAVAILABLE;
        switch (info.state()) {
        case QPrinter::Idle: return XBPPRN_STATUS_READY;
        case QPrinter::Active: return XBPPRN_STATUS_BUSY;
        case QPrinter::Aborted: return XBPPRN_STATUS_PAUSED;
        default: return XBPPRN_STATUS_ERROR;
        }
    });
}

std::vector<std::string> XbpPrinter::list() {
    return onGui([] {
        std::vector<std::string> out;
        for (const QString& n : QPrinterInfo::availablePrinterNames()) out.push_back(n.toStdString());
        return out;
    });
}

std::string XbpPrinter::defaultName() {
    return onGui([] { return QPrinterInfo::defaultPrinterName().toStdString(); });
}

XbpPrintDialog::XbpPrintDialog(XbpWindow* parent, XbpWindow* owner, std::optional<Point>)
    : parent_(parent), owner_(owner) {}

XbpPrintDialog& XbpPrintDialog::create(XbpWindow* parent, XbpWindow* owner, std::optional<Point>) {
    if (parent) parent_ = parent;
    if (owner) owner_ = owner;
    return *this;
}

std::unique_ptr<XbpPrinter> XbpPrintDialog::display(const XbpPrinter* printer) {
    return onGui([&]() -> std::unique_ptr<XbpPrinter> {
        QWidget* pw = nullptr;
        // The owner is tried before the parent, and the first with a usable widget wins; with
        // neither, the dialog has no parent window.
        for (XbpWindow* w : {owner_, parent_})
            if (!pw && w && isLive(w) && !w->isDesktop() && w->widget()) pw = w->widget()->window();
        auto qp = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (printer && printer->qprinter()) qp->setPrinterName(printer->qprinter()->printerName());
        // Counts below 1 are raised to 1, so 0 or -3 presets one copy.
        qp->setCopyCount(std::max(1, numCopies));
        // The dialog works on *qp itself, so the accepted settings travel with it into the result;
        // on cancel qp is destroyed on return.
        QPrintDialog dlg(qp.get(), pw);
        if (!title.empty()) dlg.setWindowTitle(QString::fromStdString(xb::cp850ToUtf8(title)));
        dlg.setOption(QAbstractPrintDialog::PrintToFile, enablePrintToFile);
        if (dlg.exec() != QDialog::Accepted) return nullptr;
        auto out = std::make_unique<XbpPrinter>();
        out->adopt(std::move(qp));
        return out;
    });
}

}  // namespace pyx::gui
