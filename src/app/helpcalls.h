#pragma once
// The program's help: the single help object bound to the program help book,
// the calls that open a page from the menu and from the login, the box shown
// when the help cannot be opened, and the rule by which a dialog names its
// help page.
#include <memory>
#include <string>

#include "platform/xbase/value.h"

namespace pyx::gui {
class XbpHelp;
class XbpHelpLabel;
class XbpWindow;
class HelpScope;
}  // namespace pyx::gui

namespace pyx::app {

// Help book names and titles (the start-up sets c_hlpFile and c_hlpTitle).
inline constexpr const char* HELP_FILE = "pyxhilfe.chm";
inline constexpr const char* HELP_TITLE = "PYX-Hilfe";
inline constexpr const char* LOGIN_HELP_FILE = "pyxlogin.chm";
inline constexpr const char* LOGIN_HELP_TITLE = "P:Y:X Login";
inline constexpr const char* LOGIN_HELP_TOPIC = "pyxstart.htm";
inline constexpr const char* START_TOPIC = "einstieg.htm";
inline constexpr const char* PERIOD_TOPIC = "periodenwechsel.htm";
inline constexpr const char* EXCHANGE_TOPIC = "datenaustausch.htm";

// The help label a dialog made most recently (each dialog keeps its own).
extern gui::XbpHelpLabel* oHlp;

// The single help object; the first call makes it with the given book and
// title, every later call returns it and ignores its arguments.
gui::XbpHelp* AUFRUFHILFE(const std::string& helpFile = {}, const std::string& title = {});
// Shows the topic of the program help (c_hlpFile, c_hlpTitle) in a help
// object made for this call; HTMLERROR when it cannot. True when shown.
bool AUFRUFHILFE_MENU(const std::string& topic);
// The same with the given book and title (the login help).
bool LOGINHILFE(const std::string& topic, const std::string& helpFile, const std::string& title);
// Simple OK box; without a text title: "Fehler", "Hilfe ist nicht installiert".
void HTMLERROR(const xb::Value& title = {}, const xb::Value& text = {});

// Gives a dialog its help page: a help label with the topic (kept in oHlp
// and owned by the window), its help object the single one, the window's
// helpLink the label. Returns the label.
gui::XbpHelpLabel* setHelpTopic(gui::XbpWindow* dialog, const std::string& topic);

// The help page of a task whose dialogs have none of their own (the period
// change and the data exchange run through the shared parameter dialog and
// file choices): F1 in them shows the topic while the scope lives.
class HelpTopicScope {
public:
    explicit HelpTopicScope(const std::string& topic);
    ~HelpTopicScope();
    HelpTopicScope(const HelpTopicScope&) = delete;
    HelpTopicScope& operator=(const HelpTopicScope&) = delete;

private:
    std::unique_ptr<gui::XbpHelpLabel> label_;
    std::unique_ptr<gui::HelpScope> scope_;
};

// The program help file's name: c_ExeP + name when the book is installed, else
// the bare name (the start-up keeps it in c_hlpFile).
std::string helpFileName(const std::string& exeDir, const std::string& name);

}  // namespace pyx::app
