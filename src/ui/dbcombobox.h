#pragma once
// A combo box whose list offers the values its field already has in a
// table. create starts a worker thread that opens the same table a second
// time in a set-up of its own, reads the data link's value of every record,
// and hands the sorted list (case ignored) over to the GUI thread in one
// piece; values the list already holds are not added twice. A value typed
// that the list lacks is inserted at its sorted place when getData reads it.
//
// inCBsuchen completes the typed text of any combo box to the first list item
// that begins with it when the focus leaves the box, and tells whether the
// value changed.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/lists.h"
#include "platform/gui/thread.h"
#include "system/vykthread.h"

namespace pyx {

class DbComboBox : public gui::XbpCombobox {
public:
    DbComboBox(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr, std::optional<gui::Point> pos = {},
               std::optional<gui::Size> size = {}, gui::PresParams pp = {}, std::optional<bool> visible = {});
    // Waits (bounded) for the fill thread.
    ~DbComboBox() override;

    std::string alias;              // default: the alias current at construction
    bool autoFill = true;           // create starts the fill
    std::optional<std::string> filter;  // expression text; only with GleicheVorhanden false
    bool GleicheVorhanden = true;   // drop repeated values (exact), ignore filter
    std::shared_ptr<ServerSession> oSession;  // the worker's own server session
    bool neueMerken = true;         // getData inserts a value the list lacks
    bool lShared = true;            // the worker opens its copy shared
    // dataLink (inherited): reads the field of the current record of `alias`
    // in the calling thread's work areas; the worker calls it on its copy.

    DbComboBox& create(gui::XbpWindow* parent = nullptr, gui::XbpWindow* owner = nullptr,
                       std::optional<gui::Point> pos = {}, std::optional<gui::Size> size = {},
                       std::optional<gui::PresParams> pp = {}, std::optional<bool> visible = {}) override;

    bool setData();
    bool setData(const xb::Value& xValue);
    xb::Value getData();
    std::vector<std::string> getAllItems() const;
    // The value the entry part was last given through setData.
    const std::string& undoBuffer() const { return undo_; }
    // Starts the fill thread, then shows the data link's value.
    DbComboBox& startAutoFill();
    // The fill thread (nullptr before the first fill), for callers that must
    // wait for it.
    gui::Thread* fillThread() const { return fill_.get(); }

    // Waits (bounded) for the fill thread of every box (the program's end:
    // std::exit destroys the static objects a running fill uses).
    static void endAll();
    // How many boxes' fills run now.
    static int runningFills();

    // The values of the current work area's records as the fill collects
    // them (any thread; the worker calls it on its copy), sorted.
    static std::vector<std::string> collectValues(const xb::BlockFn& data, bool gleicheVorhanden,
                                                  const std::optional<std::string>& filter);

private:
    std::unique_ptr<gui::Thread> fill_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // GUI thread only
    std::string undo_;
    // Adds the fill's values on the GUI thread, skipping those present.
    void addFilled(const std::vector<std::string>& values);
};

// lOpt (true when not given) holds the field to list values.
bool inCBsuchen(gui::XbpCombobox* oBox, std::optional<bool> lOpt = {});

}  // namespace pyx
