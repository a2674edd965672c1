#pragma once
// Printers addressed directly, without the report generator: is a printer
// installed, open it (the print dialog as fall-back), its status as a German
// sentence, and raw control sequences sent to it unchanged.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/printer.h"

namespace pyx {

// True when an installed printer has exactly that name (case and blanks count).
bool DRUEXIST(const std::string& cPrinter);
// The printer of that name; see the messages and the choice below. nullptr when
// none could be opened. The caller owns what it gets.
std::unique_ptr<gui::XbpPrinter> DRUINIT(std::string cPrinter, bool lMessages, bool lChoose);
// The printer chosen in the print dialog; nullptr when it was cancelled.
std::unique_ptr<gui::XbpPrinter> DRUWAHL();
// The sentence for a printer status code.
std::string DRUSTATUS(int nStatus);
// Sends the characters of a sequence of decimal codes ("27,64") to the printer
// as one raw job, with nothing added. An empty sequence sends nothing.
void DRUESCSEQ(gui::XbpPrinter& oPrinter, const std::string& cSequence);
// DRUINIT without messages (the print dialog when the printer is missing),
// then DRUESCSEQ.
void DRULADEAUF(const std::string& cPrinter, const std::string& cSequence);

namespace print {

// Hands bytes to the spooler as a raw job on the printer; true when queued.
using RawSpooler = std::function<bool(const std::string& printer, const std::string& bytes)>;
// Replaces the spooler (tests); an empty function restores the real one,
// which talks to CUPS through the system's libcups.
void setRawSpooler(RawSpooler fn);
bool cupsRawJob(const std::string& printer, const std::string& bytes);

// Replaces the list of installed printer names (tests); empty: the toolkit's.
void setPrinterList(std::function<std::vector<std::string>()> fn);

// The characters a sequence of decimal codes stands for.
std::string sequenceBytes(const std::string& cSequence);

}  // namespace print

}  // namespace pyx
