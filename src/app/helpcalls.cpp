#include "app/helpcalls.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/gui/app.h"
#include "platform/gui/help.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/window.h"
#include "platform/xbase/memvar.h"

namespace pyx::app {

gui::XbpHelpLabel* oHlp = nullptr;

namespace {

std::mutex gMu;
// Both live until the process ends and are never destroyed at its exit: their
// windows would outlive the GUI.
gui::XbpHelp* gHelp = nullptr;
// The help objects of the menu and the login help: made for one call each;
// the last one is kept so its window stays open until the next call.
gui::XbpHelp* gOneShot = nullptr;
// The labels of the dialogs, dropped once their dialog is gone.
std::map<gui::XbpWindow*, std::unique_ptr<gui::XbpHelpLabel>> gLabels;

std::string textVar(std::string_view name, std::string dflt) {
    xb::Value v;
    return xb::getVariable(name, v) && v.isText() && !v.str().empty() ? v.str() : dflt;
}

bool showOnce(const std::string& topic, const std::string& file, const std::string& title) {
    auto* help = new gui::XbpHelp(file, title);
    help->create();
    const bool ok = help->showHelp(topic);
    gui::XbpHelp* previous = nullptr;
    {
        std::lock_guard lock(gMu);
        previous = gOneShot;
        gOneShot = help;
    }
    delete previous;
    if (!ok) HTMLERROR();
    return ok;
}

}  // namespace

gui::XbpHelp* AUFRUFHILFE(const std::string& helpFile, const std::string& title) {
    std::lock_guard lock(gMu);
    if (!gHelp) {
        // Without a book the object could show nothing: it is the program's.
        gHelp = new gui::XbpHelp(helpFile.empty() ? HELP_FILE : helpFile, title.empty() ? HELP_TITLE : title);
        gHelp->create();
    }
    return gHelp;
}

bool AUFRUFHILFE_MENU(const std::string& topic) {
    return showOnce(topic, textVar("c_hlpFile", HELP_FILE), textVar("c_hlpTitle", HELP_TITLE));
}

bool LOGINHILFE(const std::string& topic, const std::string& helpFile, const std::string& title) {
    return showOnce(topic, helpFile, title);
}

void HTMLERROR(const xb::Value& title, const xb::Value& text) {
    if (title.isText()) gui::MsgBox(text.isText() ? text.str() : std::string(), title.str());
    else gui::MsgBox("Hilfe ist nicht installiert", "Fehler");
}

gui::XbpHelpLabel* setHelpTopic(gui::XbpWindow* dialog, const std::string& topic) {
    if (!dialog) return nullptr;
    auto label = std::make_unique<gui::XbpHelpLabel>(topic);
    label->create();
    label->helpObject = AUFRUFHILFE();
    gui::XbpHelpLabel* raw = label.get();
    return gui::onGui([&] {
        for (auto it = gLabels.begin(); it != gLabels.end();)
            it = gui::isLive(it->first) ? std::next(it) : gLabels.erase(it);
        dialog->helpLink = raw;
        gLabels[dialog] = std::move(label);
        oHlp = raw;
        return raw;
    });
}

HelpTopicScope::HelpTopicScope(const std::string& topic) : label_(std::make_unique<gui::XbpHelpLabel>(topic)) {
    label_->create();
    label_->helpObject = AUFRUFHILFE();
    scope_ = std::make_unique<gui::HelpScope>(label_.get());
}

HelpTopicScope::~HelpTopicScope() = default;

std::string helpFileName(const std::string& exeDir, const std::string& name) {
    std::error_code ec;
    return std::filesystem::exists(exeDir + name, ec) ? exeDir + name : name;
}

}  // namespace pyx::app
