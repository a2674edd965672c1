#pragma once
// XbpFileDialog: the toolkit's dialog to choose a file to open or to save as.
// Settings are members, taken when open() or saveAs() shows the dialog; texts
// (title, filter descriptions) are code page 850. Paths are the file system's
// own bytes, so a chosen path opens the file it names.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/types.h"

namespace pyx::gui {

class XbpWindow;

class XbpFileDialog {
public:
    XbpFileDialog(XbpWindow* parent = nullptr, XbpWindow* owner = nullptr, std::optional<Point> pos = {});
    XbpFileDialog& create(XbpWindow* parent = nullptr, XbpWindow* owner = nullptr, std::optional<Point> pos = {});
    void destroy() {}

    std::string title;
    // {description, mask} pairs, "Texte (*.txt)", "*.TXT"; several masks in
    // one entry are separated by ";". Masks match without regard to case.
    std::vector<std::pair<std::string, std::string>> fileFilters;
    std::string defExtension;   // added to a typed name without extension ("txt")
    bool restoreDir = true;     // the current directory as before the dialog
    bool validatePath = true;   // a typed path must exist (open: the file, save: its directory)
    bool center = true;

    // The chosen file's path, or nothing when the dialog was cancelled.
    // defaultFile may name a directory (ending in "/") and/or a file name or mask.
    std::optional<std::string> open(const std::string& defaultFile = {});
    // Several files (allowMultiple) as a list; empty when cancelled.
    std::vector<std::string> openMany(const std::string& defaultFile = {});
    std::optional<std::string> saveAs(const std::string& defaultFile = {});

private:
    XbpWindow* parent_ = nullptr;
    XbpWindow* owner_ = nullptr;
    std::vector<std::string> run(bool save, bool many, const std::string& defaultFile);
};

}  // namespace pyx::gui
