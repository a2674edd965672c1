// The subject label wizard's question for the first label from the
// keyboard: Enter on a place takes it and the print goes on to the preview.
// The wizard's pages are passed with Enter, as a user who takes every
// default does; in German and English.
#include "keytable.h"

namespace pyx::test::keys::labelplace_table {
namespace {

struct PlaceTexts {
    std::vector<std::string> menu;
    std::string subjects, wizard, firstLabel, preview;
};

const PlaceTexts kGerman{{"alt+s", "p"}, "Betreffe", "Betreff-Etiketten drucken", "Erstes Etikett", " - PRET"};
const PlaceTexts kEnglish{{"alt+d", "s"}, "Subjects", "Print subject labels", "First label", " - PRET"};

// Enter page after page until the question for the first label comes up.
Action enterUntil(std::string question) {
    return [question](XSession& s) {
        for (int i = 0; i < 8 && s.count(question) == 0; ++i) {
            const int before = s.focusReports();
            s.key("Return");
            s.focusReported(before, 5s);
        }
    };
}

// The focus is on one of the places, a button captioned with its number.
Check onAPlace() {
    return [](XSession& s) -> std::string {
        const bool ok = XSession::waitFor(
            [&] {
                const Focus f = s.focus();
                return f.visible && f.kind == "button" && !f.name.empty() &&
                       f.name.find_first_not_of("0123456789") == std::string::npos;
            },
            5s);
        return ok ? "" : "the focus is on " + XSession::describe(s.focus()) + ", not on a place";
    };
}

std::vector<Row> placeRows(const PlaceTexts& t) {
    const std::string w = t.wizard;
    return {
        {.name = "the menu opens the subject window", .open = press(t.menu), .then = opens(t.subjects),
         .backToMain = false},
        {.name = "Ctrl+P opens the label wizard", .window = t.subjects, .key = "ctrl+p", .then = opens(w),
         .backToMain = false},
        {.name = "Enter through the pages and on Print asks for the first label", .open = enterUntil(t.firstLabel),
         .then = all({opens(t.firstLabel), focusOn("button", "OK")}), .backToMain = false},
        {.name = "Shift+Tab goes back to the last place", .window = t.firstLabel, .kind = "button", .control = "OK",
         .key = "shift+Tab", .then = all({stays(t.firstLabel), onAPlace()}), .backToMain = false},
        {.name = "Enter on the place takes it and the print goes on to the preview", .window = t.firstLabel,
         .key = "Return", .then = all({opens(t.preview), noWindow(t.firstLabel)})},
    };
}

TEST_F(KeyTables, LabelFirstPlace) {
    ASSERT_FALSE(generateOrganisation(data, 3, 1).empty()) << "pyxgen made no employees";
    loginAs("SUPV", kSupvPassword);
    closeWhatPopsUp();
    run("label place", placeRows(kGerman));
}

TEST_F(KeyTables, LabelFirstPlaceInEnglish) {
    ASSERT_FALSE(generateOrganisation(data, 3, 1).empty()) << "pyxgen made no employees";
    switchToEnglish();
    loginAs("SUPV", kSupvPassword);
    closeWhatPopsUp();
    run("label place EN", placeRows(kEnglish));
}

}  // namespace
}  // namespace pyx::test::keys::labelplace_table
