#pragma once
// What window-free code has to tell the user (a model without its start
// date, a day that could not be defined). It holds no box: the program
// installs the one that shows a notice at start-up; without one installed a
// notice goes unseen.
#include <functional>
#include <string>

namespace pyx {

enum class NoticeBox {
    error,   // an error box with its OK
    report,  // the one-line report box of the model functions
};

struct Notice {
    NoticeBox box;
    std::string text;
};

using NoticeSink = std::function<void(const Notice&)>;

// Installs the sink for every thread (an empty function removes it).
void setNoticeSink(NoticeSink sink);
// Hands the notice to the installed sink, if any.
void notify(const Notice& notice);

}  // namespace pyx
