#pragma once
// XbpPrinter, the toolkit's printer object on one installed printer, and
// XbpPrintDialog, which lets the user choose one. Names are the system's
// printer names as they stand.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/types.h"

class QPrinter;

namespace pyx::gui {

class XbpWindow;

// Printer status codes.
inline constexpr int XBPPRN_STATUS_READY = 1;
inline constexpr int XBPPRN_STATUS_PAUSED = 0;
inline constexpr int XBPPRN_STATUS_BUSY = -1;
inline constexpr int XBPPRN_STATUS_NOTAVAILABLE = -5;
inline constexpr int XBPPRN_STATUS_ERROR = -6;

class XbpPrinter {
public:
    XbpPrinter();
    ~XbpPrinter();
    XbpPrinter(const XbpPrinter&) = delete;
    XbpPrinter& operator=(const XbpPrinter&) = delete;

    // Opens the installed printer of that name (empty: the default printer);
    // false when there is no such printer.
    bool create(const std::string& deviceName = {});
    void destroy();
    bool isCreated() const { return printer_ != nullptr; }
    std::string devName() const;
    int status() const;
    // The names of the installed printers, in the system's order.
    static std::vector<std::string> list();
    // The default printer's name; empty when there is none.
    static std::string defaultName();

    // The Qt printer for drawing pages (nullptr before create).
    QPrinter* qprinter() const { return printer_.get(); }
    // Takes over a printer the print dialog set up.
    void adopt(std::unique_ptr<QPrinter> p);

private:
    std::unique_ptr<QPrinter> printer_;
};

class XbpPrintDialog {
public:
    XbpPrintDialog(XbpWindow* parent = nullptr, XbpWindow* owner = nullptr, std::optional<Point> pos = {});
    XbpPrintDialog& create(XbpWindow* parent = nullptr, XbpWindow* owner = nullptr, std::optional<Point> pos = {});
    void destroy() {}

    std::string title;            // code page 850; empty: the toolkit's
    bool enablePrintToFile = false;
    int numCopies = 1;

    // Shows the dialog (preselecting printer's device when given); the chosen
    // printer, or nullptr when the dialog was cancelled.
    std::unique_ptr<XbpPrinter> display(const XbpPrinter* printer = nullptr);

private:
    XbpWindow* parent_ = nullptr;
    XbpWindow* owner_ = nullptr;
};

}  // namespace pyx::gui
