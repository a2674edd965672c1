#pragma once
// Records what the message boxes would show while it lives: the runtime's
// message hook takes them, so no box comes up.
#include <string>
#include <vector>

namespace pyx::test {

class HookedBoxes {
public:
    struct Box {
        std::string text, title;
    };
    HookedBoxes();
    ~HookedBoxes();
    HookedBoxes(const HookedBoxes&) = delete;
    HookedBoxes& operator=(const HookedBoxes&) = delete;
    std::vector<Box> shown;
};

}  // namespace pyx::test
