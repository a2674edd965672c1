/*
 * Finds printers by exact name, opens them, and sends raw control sequences past the report
 * generator. DRULADEAUF shows the full path: DRUINIT opens the named printer or falls back to the
 * dialog, DRUESCSEQ turns the decimal codes into bytes with sequenceBytes, and the bytes go to the
 * replaced spooler if one is set, else to cupsRawJob. The two replaceable functions are shared
 * state under gMu; they are copied out under the lock and called after it is released.
 */
#include "print/directprint.h"

#include <dlfcn.h>

#include <mutex>

#include "common/texthelp.h"
#include "platform/gui/msgbox.h"
#include "platform/xbase/codepage.h"

namespace pyx {

namespace {

// Guards gSpooler and gList. It is not recursive, so no replaced function may run while it is
// held: one that sets a new list or spooler would deadlock.
std::mutex gMu;
print::RawSpooler gSpooler;
std::function<std::vector<std::string>()> gList;

std::vector<std::string> printerNames() {
    std::function<std::vector<std::string>()> fn;
    {
        std::lock_guard lock(gMu);
        fn = gList;
    }
    return fn ? fn() : gui::XbpPrinter::list();
}

// The few calls of libcups a raw job needs, loaded when first used: the
// library comes with the toolkit's print support, its headers need not.
struct Cups {
    using CreateJob = int (*)(void*, const char*, const char*, int, void*);
    using StartDocument = int (*)(void*, const char*, int, const char*, const char*, int);
    using WriteRequestData = int (*)(void*, const char*, size_t);
    using FinishDocument = int (*)(void*, const char*);
    CreateJob createJob = nullptr;
    StartDocument startDocument = nullptr;
    WriteRequestData writeRequestData = nullptr;
    FinishDocument finishDocument = nullptr;
    // True only when all four calls were found; the pointers are not to be used otherwise.
    bool ok = false;
};

const Cups& cups() {
    // Initialised once, on the first raw job, and thread-safe as a local static. A missing library
    // is remembered too: ok then stays false until the program ends. The handle is not closed,
    // because the pointers are valid only while the library stays loaded.
    static const Cups c = [] {
        Cups k;
        void* h = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!h) return k;
        k.createJob = reinterpret_cast<Cups::CreateJob>(dlsym(h, "cupsCreateJob"));
        k.startDocument = reinterpret_cast<Cups::StartDocument>(dlsym(h, "cupsStartDocument"));
        k.writeRequestData = reinterpret_cast<Cups::WriteRequestData>(dlsym(h, "cupsWriteRequestData"));
        k.finishDocument = reinterpret_cast<Cups::FinishDocument>(dlsym(h, "cupsFinishDocument"));
        k.ok = k.createJob && k.startDocument && k.writeRequestData && k.finishDocument;
        return k;
    }();
    return c;
}

}  // namespace

namespace print {

void setRawSpooler(RawSpooler fn) {
    std::lock_guard lock(gMu);
    gSpooler = std::move(fn);
}

void setPrinterList(std::function<std::vector<std::string>()> fn) {
    std::lock_guard lock(gMu);
    gList = std::move(fn);
}

bool cupsRawJob(const std::string& printer, const std::string& bytes) {
    const Cups& c = cups();
    if (!c.ok || printer.empty()) return false;
    constexpr int kHttpContinue = 100;
    // A null connection means the default CUPS server; job ids are positive, so 0 or less is a
    // failure.
    const int job = c.createJob(nullptr, printer.c_str(), "PYX32", 0, nullptr);
    if (job <= 0) return false;
    // The raw format keeps the filters away: the bytes reach the device as sent.
    if (c.startDocument(nullptr, printer.c_str(), job, "PYX32", "application/vnd.cups-raw", 1) != kHttpContinue)
        return false;
    if (c.writeRequestData(nullptr, bytes.data(), bytes.size()) != kHttpContinue) return false;
    return c.finishDocument(nullptr, printer.c_str()) < 0x0100;  // the IPP success codes
}

std::string sequenceBytes(const std::string& cSequence) {
    xb::Array codes;
    size_t from = 0;
    // Blank-only input must leave here: the loop below would make it a single code 0.
    if (cSequence.find_first_not_of(' ') == std::string::npos) return {};
    // The <= lets a trailing comma count as one more, empty part. "27, 64" gives 27 and 64,
    // "27,,64" gives 27, 0 and 64, and "27," gives 27 and 0.
    while (from <= cSequence.size()) {
        const size_t comma = cSequence.find(',', from);
        const std::string part = cSequence.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        size_t i = part.find_first_not_of(' ');
        double n = 0;
        // Reading stops at the first character that is not a digit, so "12x" counts as 12 and "x"
        // as 0.
        for (; i != std::string::npos && i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i)
            n = n * 10 + (part[i] - '0');
        codes.push_back(xb::Value(n));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return AN2STR(codes);
}

}  // namespace print

bool DRUEXIST(const std::string& cPrinter) {
    for (const std::string& n : printerNames())
        if (n == cPrinter) return true;
    return false;
}

std::string DRUSTATUS(int nStatus) {
    switch (nStatus) {
        case 1: return "Der Drucker ist Online und bereit zum Drucken";
        case 0: return "Der Drucker wurde angehalten";
        case -1: return xb::T("Der Drucker ist beschäftigt");
        case -2: return "Der Drucker braucht Wartung oder wird gerade gewartet";
        case -3: return "Es gibt kein Papier mehr";
        case -4: return "Der Drucker ist z.Z. nicht bereit!";
        case -5: return xb::T("Der Drucker ist nicht verfügbar");
        case -6: return "Der Drucker meldet einen Fehler";
        case -7: return "Der Drucker befindet sich im Offline Status";
        default: return "Unbekannter Druckerstatus";
    }
}

std::unique_ptr<gui::XbpPrinter> DRUWAHL() {
    gui::XbpPrintDialog dlg;
    dlg.create();
    auto chosen = dlg.display();
    dlg.destroy();
    return chosen;
}

std::unique_ptr<gui::XbpPrinter> DRUINIT(std::string cPrinter, bool lMessages, bool lChoose) {
    if (DRUEXIST(cPrinter)) {
        auto p = std::make_unique<gui::XbpPrinter>();
        // A printer that exists but cannot be opened ends here, without the dialog.
        if (!p->create(cPrinter)) return nullptr;
        // The status is looked at only with messages on; a silent caller gets the printer whatever
        // its state.
        if (lMessages && p->status() != gui::XBPPRN_STATUS_READY) {
            gui::MsgBox(DRUSTATUS(p->status()), "Status des " + cPrinter);
            return nullptr;
        }
        return p;
    }
    if (lMessages) gui::MsgBox("Der Drucker existiert nicht!: " + cPrinter, "Drucker");
    if (!lChoose) return nullptr;
    auto p = DRUWAHL();
    if (!p) return nullptr;
    cPrinter = p->devName();
    if (lMessages)
        gui::MsgBox(xb::T("Es wurde folgender Drucker ausgewählt: ") + cPrinter + "\n\r" + "Status: " +
                        DRUSTATUS(p->status()),
                    "Druckerauswahl");
    return p;
}

void DRUESCSEQ(gui::XbpPrinter& oPrinter, const std::string& cSequence) {
    const std::string bytes = print::sequenceBytes(cSequence);
    if (bytes.empty()) return;
    print::RawSpooler fn;
    {
        std::lock_guard lock(gMu);
        fn = gSpooler;
    }
    const std::string name = oPrinter.devName();
    if (fn)
        fn(name, bytes);
    else
        print::cupsRawJob(name, bytes);
}

void DRULADEAUF(const std::string& cPrinter, const std::string& cSequence) {
    if (auto p = DRUINIT(cPrinter, false, true)) {
        DRUESCSEQ(*p, cSequence);
        p->destroy();
    }
}

}  // namespace pyx
