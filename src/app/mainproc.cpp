#include "app/mainproc.h"

#include <sys/stat.h>

#include <cstdio>

#include <filesystem>
#include <mutex>

#include "app/appsys.h"
#include "app/autoimport.h"
#include "app/completion.h"
#include "app/dbesys.h"
#include "app/entries.h"
#include "app/eventloop.h"
#include "app/helpcalls.h"
#include "app/maintoolbar.h"
#include "app/mainvars.h"
#include "app/mainwin.h"
#include "app/permissions.h"
#include "app/registerall.h"
#include "app/runguard.h"
#include "app/zlogin.h"
#include "common/sections.h"
#include "common/texts.h"
#include "dialogs/textfiles.h"
#include "platform/dbe/dbe.h"
#include "platform/dbe/files.h"
#include "platform/gui/app.h"
#include "platform/gui/dialog.h"
#include "platform/gui/msgbox.h"
#include "platform/lang/lang.h"
#include "platform/xbase/codepage.h"
#include "platform/xbase/dates.h"
#include "platform/xbase/error.h"
#include "platform/xbase/memvar.h"
#include "platform/xbase/rtl.h"
#include "platform/xbase/runtime.h"
#include "records/clocksync.h"
#include "records/pack.h"
#include "records/periods.h"
#include "records/progend.h"
#include "records/sysparam.h"
#include "records/usersettings.h"
#include "records/yearfiles.h"
#include "system/errorlog.h"
#include "system/monthfiles.h"
#include "system/vykthread.h"
#include "tables/access.h"
#include "tables/catalogue.h"
#include "tables/dirs.h"
#include "tables/globals.h"
#include "tables/workstation.h"
#include "ui/toolbar.h"

namespace pyx::app {

using xb::Value;

namespace {

std::mutex gMu;
MainServices gServices;

constexpr int kKeyF1 = 65648;
constexpr int kUserArea = 2;

bool fileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

void logEntry(const std::string& text) { LOG2DBF(Value(text), Value(2), Value(c_AppID)); }

// The template store is there but did not open (a damaged table or memo
// file): a start without its settings would be another program (a card
// reader's log-off would become the login dialog). Ends the run.
void endIfStoreDamaged() {
    const std::string cause = lastOpenFailure();
    // Missing, or in use by another workstation: the start goes on as before.
    if (cause.empty() || !dbe::tableFileExists(c_DatP + "QVI" + c_ExtD)) return;
    const OpenFailureCodes codes = lastOpenFailureCodes();
    if (records::exitStatusOfEngineFailure(codes.genCode, codes.osCode) == records::kExitKept) return;
    xb::XbError e(codes.genCode ? codes.genCode : int(dbe::EG_CORRUPTION), cause, "PYX.INI", codes.osCode);
    endByError(e, runWatched());
}

// The engine's text of an error with its file, named once.
std::string withFile(const xb::XbError& e) {
    if (e.filename.empty() || e.description.find(e.filename) != std::string::npos) return e.description;
    return e.description + ": " + e.filename;
}

// A settings text read from memo blocks that were overwritten (zeroed, or
// bytes of something else): a text the program wrote holds no control
// characters but line ends and tabs. Its cause then, else empty.
std::string overwrittenText(const std::string& text) {
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7F) {
            std::string memo = dbe::resolveFile(c_DatP + "QVI.DBT");
            if (!fileExists(memo)) memo = c_DatP + "QVI" + c_ExtD;
            return "damaged memo file (the text of PYX.INI holds bytes no text holds): " + memo;
        }
    return {};
}

// A section read under a sandbox; a line that fails otherwise than by the
// sandbox's refusal stops the section, is logged and the start goes on.
xb::Array section(const std::string& text, const char* header, const xb::Sandbox& sandbox) {
    xb::Array out;
    xb::guarded([&] { out = TXTINARR(text, header, sandbox); },
                [&](const xb::XbError& e) -> void {
                    logEntry(std::string("Settings section ") + header + ": " + e.description);
                });
    return out;
}

void fill(Value& list, const char* const* keys, size_t n) {
    xb::Array a;
    for (size_t i = 0; i < n; ++i) a.emplace_back(llr(keys[i]));
    if (list.isArray())
        *list.arr() = std::move(a);  // the same array, for every holder
    else
        list = Value::array(std::move(a));
}

void setPublicValue(const char* name, const Value& v) { xb::setPublic(name, v); }

// What the event loop does after a change of user, on the completion's state.
void installMainLoopServices() {
    EventLoopServices e;
    e.rebuildToolbar = [] {
        if (MainWindowState* st = mainWindowState(); st && st->oSymbolLeiste)
            st->oSymbolLeiste->rebuild(HPTSYMBOLE(false), MAIN_TOOLBAR_LINE_COLOUR_REBUILD);
    };
    e.restartMessageCheck = [] {
        if (MainWindowState* st = mainWindowState()) WFlStart(st->oMsgThread);
    };
    setEventLoopServices(std::move(e));
}

MainServices withDefaults(MainServices s) {
    if (!s.readStoredText) s.readStoredText = [](const std::string& id, std::string& text) { return IN_READ(id, text); };
    if (!s.loadLanguage) s.loadLanguage = [] { return LangDllLoad(); };
    if (!s.importOnly) s.importOnly = [](const std::string& p) { NURZBUIMPORT(p); };
    if (!s.logoffUser) s.logoffUser = [](int area, const std::string& p) { USRABMELDEN(area, p); };
    if (!s.systemRights) s.systemRights = [] { return ESYSZR(); };
    if (!s.login)
        s.login = [](gui::XbpWindow* owner) {
            return ZLogin(owner, Value(c_UsrID), Value(c_AppID), Value(1), Value(68), Value(c_IdLen));
        };
    if (!s.openPeriod) s.openPeriod = [](xb::Date d) { return AUFPYX(d, gui::SetAppWindow()); };
    if (!s.packAndReindex) s.packAndReindex = [] { ZneuNtx(); };
    if (!s.completeMainWindow)
        s.completeMainWindow = [](gui::XbpWindow* w) {
            installMainLoopServices();
            if (!completeMainWindow(w) && w) w->show();
        };
    if (!s.loginHelp)
        s.loginHelp = [] {
            LOGINHILFE(LOGIN_HELP_TOPIC, helpFileName(c_ExeP, LOGIN_HELP_FILE), LOGIN_HELP_TITLE);
        };
    return s;
}

}  // namespace

void setMainServices(MainServices services) {
    std::lock_guard lock(gMu);
    gServices = std::move(services);
}

MainServices mainServices() {
    std::lock_guard lock(gMu);
    return withDefaults(gServices);
}

xb::Sandbox startSettingsSandbox() { return xb::Sandbox{settingsAssignable()}; }

void applyLanguage() {
    xLng = xb::upper(xLng);
    c_LangDll = "ZELng_" + xLng + ".DLL";
    // Any code is accepted; one without texts of its own reads the German ones.
    if (!mainServices().loadLanguage())
        xb::showMessage(xb::MsgKind::Plain, "Error " + c_LangDll, "Error loading language resource");
    AppLanguage = xLng;
    // Qt's own dialogs speak the language of the texts in use (a code without
    // texts of its own reads the German ones).
    const std::string texts = lang::fileOfLibrary(c_LangDll);
    gui::installQtTranslations(texts.empty() ? std::string(lang::kFallbackCode)
                                             : std::filesystem::path(texts).stem().string());
}

void applyStartSettings(const std::optional<std::string>& pyxIni) {
    xb::declarePrivate("fileInh", Value(pyxIni.value_or("")));
    if (pyxIni) section(*pyxIni, "[START]", startSettingsSandbox());
    applyLanguage();
    if (pyxIni) {
        z_BStaTxt = Value::array(section(*pyxIni, "[BETREFFSTATUS]", sections::valuesOnly()));
        z_Dg = Value::array(section(*pyxIni, "[DIENSTGEBER]", sections::valuesOnly()));
        section(*pyxIni, "[TRM_INIT]", startSettingsSandbox());
        WFL_Antraege = Value::array(section(*pyxIni, "[ANTRAEGE]", sections::valuesOnly()));
        if (Ti_EZX) {
            aEZXDef = Value::array(section(*pyxIni, "[EZX_FELDER]", sections::valuesOnly()));
            if (aEZXDef.arr()->empty()) aEZXDef = defaultExportFields();
        }
    }
    xb::setVariable("fileInh", Value(""));
}

void fillLanguageTexts() {
    fill(aWoTage, kWoTageKeys, 7);
    fill(aDt1gKurz, kDt1gKurzKeys, 8);
    fill(aDtRichtung, kDtRichtungKeys, 4);
    c_oDt = std::make_unique<DatumInt>(Value(xDtFormat), aDt1gKurz, aWoTage, aDtRichtung);
    fill(aPrjSuDlg, kPrjSuDlgKeys, 7);
    fill(aUsrSuDlg, kUsrSuDlgKeys, 10);
    fill(aXFileMsg, kXFileMsgKeys, 22);
    if (!z_BDEFTxt.isArray() || z_BDEFTxt.arr()->empty()) z_BDEFTxt = Value::array({Value(llr("PRODERR_I"))});
    if (!z_BStaTxt.isArray() || z_BStaTxt.arr()->empty())
        z_BStaTxt = Value::array({Value(llr("BSTA1FI_I")), Value(llr("BSTA2FI_I")), Value(llr("BSTA3FI_I")),
                                  Value(llr("BSTA4FI_I"))});
    if (!z_Dg.isArray() || z_Dg.arr()->empty())
        z_Dg = Value::array({Value::array({Value("Firma 1"), Value(1)}), Value::array({Value("Firma 2"), Value(2)}),
                             Value::array({Value("Firma 3"), Value(3)})});
    z_BTypTxt = Value::array({Value(llr("BTYP0FI_I")), Value(llr("BTYP1FI_I")), Value(llr("BTYP2FI_I")),
                              Value(llr("BTYP3FI_I")), Value(llr("BTYP4FI_I"))});
    z_IwpZiel = Value::array({Value(llr("IC_VORSCHAU")), Value(llr("IC_DRUCKEN_TN"))});
    setPublicValue("u_IWP_LiArt", Value(llr("IWPSTANDAR_I")));
    setPublicValue("u_IWP_Ziel", (*z_IwpZiel.arr())[0]);
}

ClockTooltips clockButtonTooltips() {
    return {llr("EZBKOMMT") + " " + llr("IC_STRN"), llr("EZBTEXT") + " " + llr("IC_FZEHN"),
            llr("EZBENDE") + " [" + llr("IC_CTR_TA") + "+S]"};
}

void applyQvlIni(const std::optional<std::string>& qvlIni) {
    if (!qvlIni) return;
    l_MitIWp = EXINISECT("[IWPLASU]", *qvlIni);
    xb::Array kinds = section(*qvlIni, "[IWPDEF]", sections::valuesOnly());
    l_IWPs = Value::array({kinds.empty() ? Value(llr("IWPSTANDAR_I")) : kinds.front()});
    setPublicValue("u_IWP_LiArt", (*l_IWPs.arr())[0]);
}

void startupSteps(const std::optional<std::string>& param) {
    const MainServices svc = mainServices();
    // 1.
    gui::XbpWindow* oDlg = gui::SetAppWindow();
    // 2.
    declareMainVariables();
    // 3.
    c_DCType = GETDCT(c_oSession);
    // 4.
    XVARLOAD(c_AppID);
    // 5.
    c_oDt = std::make_unique<DatumInt>(Value(xDtFormat));
    xb::setEpoch(xEpoche);
    // 6.
    oDZ = std::make_unique<DatumZeit>(xz_TimeServ);
    // 7.
    c_UsrP = USRPFAD();
    // 8.
    PeriName = EPERINAM(xb::today()).str();
    // 9.
    if (xz_BEndZVT.empty() || xb::alltrim(xz_BEndZVT).empty()) {
        z_NPAnfZ.clear();
        z_NPEndZ.clear();
    } else {
        z_NPAnfZ = ZDEC(xz_BEndZVT.substr(0, 2));
        z_NPEndZ = ZDEC(xz_BEndZVT.size() > 2 ? xz_BEndZVT.substr(2, 2) : std::string());
    }
    // 10.
    declareUserVariables();
    // 11.
    c_hlpFile = fileExists(c_ExeP + "pyxhilfe.chm") ? c_ExeP + "pyxhilfe.chm" : "pyxhilfe.chm";
    c_hlpTitle = "PYX-Hilfe";
    // 12.
    declareTextListShells();
    // 13. to 15.
    std::string fileInh;
    noteOpenFailure({});
    // A store that is there but cannot be read is no store without settings:
    // the start and the import end, and a terminal's log-off does not turn
    // into a login for want of CardLog but ends failed with its own entry
    // (step 23).
    const bool logOff = param && !param->empty() && xb::upper(*param).find("/IZ") == std::string::npos;
    std::string storeFault;
    // Every fault of the store ends the log-off with the status of its cause.
    int storeStatus = records::kExitError;
    int stored = 0;
    try {
        stored = svc.readStoredText("PYX.INI", fileInh);
    } catch (const xb::XbError& e) {
        if (!logOff) throw;
        stored = -1;
        storeFault = withFile(e);
        storeStatus = records::exitStatusOfEngineFailure(e.genCode, e.osCode);
    }
    if (stored < 0 && storeFault.empty()) {
        if (!logOff) {
            endIfStoreDamaged();
        } else {
            const std::string store = dbe::resolveFile(c_DatP + "QVI" + c_ExtD);
            if (const std::string cause = lastOpenFailure(); !cause.empty()) {
                storeFault = cause;
                const OpenFailureCodes codes = lastOpenFailureCodes();
                if (codes.genCode || codes.osCode)
                    storeStatus = records::exitStatusOfEngineFailure(codes.genCode, codes.osCode);
            } else if (fileExists(store)) {
                storeFault = store;
            }
        }
    }
    if (stored > 0) {
        if (const std::string cause = overwrittenText(fileInh); !cause.empty()) {
            if (!logOff) endByError(xb::XbError(dbe::EG_CORRUPTION, cause, "PYX.INI"), runWatched());
            stored = -1;
            storeFault = cause;
        }
    }
    const bool found = stored > 0;
    applyStartSettings(found ? std::optional<std::string>(fileInh) : std::nullopt);
    // 16.
    fillLanguageTexts();
    // 17.
    if (NewForm* form = mainWindow()) {
        const ClockTooltips tips = clockButtonTooltips();
        if (form->EZB1) form->EZB1->toolTipText = tips.EZB1;
        if (form->EZB2) form->EZB2->toolTipText = tips.EZB2;
        if (form->EZB3) form->EZB3->toolTipText = tips.EZB3;
    }
    // 18.
    ZEITINIT(Value(true), &NOVELL);
    // 19.
    c_AppName = llr("IC_APPNAME");
    // The runs with a parameter book by the system parameters, and the
    // workstation's registration (step 20) takes its number from them: a
    // damaged table is refused before, naming it, the import by its own
    // refusal (which ends the program), the log-off here.
    if (const std::string& fault = sysParamFault(); !fault.empty() && param && !param->empty()) {
        if (!logOff) svc.importOnly(*param);
        const std::string line = llr("STARTLOGOFF_I") + ": " + logSafe(xb::alltrim(*param)) + ": " + fault;
        std::fprintf(stderr, "PYX32: %s\n", xb::cp850ToUtf8(line).c_str());
        LOG2DBF(Value(line), Value(2), Value(c_AppID));
        records::setExitStatus(records::kExitError);
        QVEnde(Value(records::kEndLogoffFailed));
    }
    // 20.
    c_HwID = CLIENTID();
    exclusiv = c_HwID.empty();
    if (const int r = PC1_USE(true, c_HwID); r < 1) QVEnde(Value(XX_USERR(-9, r)));
    // 21.
    if (xIDvg) {
        std::string last = dbe::fieldGet("USER").str();
        c_UsrID = xb::alltrim(last).empty() ? std::string("    ") : last;
    } else {
        c_UsrID = "    ";
    }
    // 22.
    dbe::DBSELECTAREA(kUserArea);
    if (const int r = UD_USE(true); r < 1) QVEnde(Value(XX_USERR(-2, r)));
    // 23.
    if (param && !param->empty()) {
        svc.importOnly(*param);
        if (!storeFault.empty()) {
            const std::string line = llr("STARTLOGOFF_I") + ": " + logSafe(xb::alltrim(*param)) + ": " +
                                     llr("LOGOFFSTORE_I") + " (" + storeFault + ")";
            std::fprintf(stderr, "PYX32: %s\n", xb::cp850ToUtf8(line).c_str());
            LOG2DBF(Value(line), Value(2), Value(c_AppID));
            records::setExitStatus(storeStatus);
            QVEnde(Value(records::kEndLogoffFailed));
        }
        // A log-off by parameter books for another employee: only on a
        // workstation set up for it (a card reader), and always logged.
        if (CardLog) {
            // The parameter comes from a terminal: logged as it may be shown.
            const std::string line =
                llr("STARTLOGOFF_I") + ": " + logSafe(xb::alltrim(*param)) + " (" + xb::alltrim(c_HwID) + ")";
            noteOpenFailure(std::string());
            const bool logged = LOG2DBF(Value(line), Value(2), Value(c_AppID)) > 0;
            // A log-off whose entry is lost (a full disk, a damaged log) says
            // so with the file and the cause, and its end is no success; a
            // parameter that names nobody starts normally.
            if (!logged) {
                const std::string cause = lastOpenFailure();
                std::fprintf(stderr, "PYX32: %s: %s%s\n", xb::cp850ToUtf8(llr("LOGOFFNOLOG_I")).c_str(),
                             xb::cp850ToUtf8(line).c_str(),
                             cause.empty() ? "" : (" (" + xb::cp850ToUtf8(cause) + ")").c_str());
                records::setExitStatus(records::kExitNotLogged);
            }
            dbe::DBSELECTAREA(kUserArea);
            svc.logoffUser(kUserArea, *param);
            if (!logged) records::setExitStatus(-1);
        }
    }
    // Started without a display, nobody can log in: the parameter (empty,
    // blank or the id of nobody) named no user the log-off could book for,
    // or the settings text did not switch the log-off on.
    if (param && gui::unattended()) {
        const bool off = !CardLog && !xb::alltrim(*param).empty();
        std::fprintf(stderr, "PYX32: %s: %s\n", xb::cp850ToUtf8(llr("STARTLOGOFF_I")).c_str(),
                     xb::cp850ToUtf8(llr(off ? "LOGOFFOFF_I" : "LOGOFFNOUSER_I")).c_str());
        QVEnde(Value(records::kEndFailed));
    }
    // 24.
    if (xz_lwci) {
        dbe::DBSELECTAREA(kUserArea);
        for (const dbe::FieldSpec& f : dbe::dbStruct())
            if (xb::upper(f.name) == "G") c_IdLen = f.width;
    }
    // 25.
    dbe::DBSELECTAREA(kUserArea);
    vSysZR = svc.systemRights();
    // 26.
    AUTOIMPVZNT(Value(2));
    // 27.
    const auto help = svc.loginHelp;
    gui::SetAppEvent(kKeyF1, [help](int, const Value&, gui::XbpWindow*) { help(); });
    if (oDlg) gui::SetAppFocus(oDlg);
    c_Logged = svc.login(oDlg);
    if (!c_Logged) QVEnde(Value(records::kEndCancelled));
    gui::SetAppEvent(kKeyF1, gui::AppEventBlock{});
    // 28.
    setPublicValue("u_ID", Value(c_UsrID));
    uVarLoad();
    if (auto* dlg = dynamic_cast<gui::XbpDialog*>(oDlg))
        dlg->close = [](const Value&, const Value&, gui::XbpWindow* self) { closeAfterLogin(self); };
    // 29.
    if (svc.openPeriod(xb::today()) < 1) svc.packAndReindex();
    codDAT = DCOD(xb::today());
    // 30.
    if (dbe::SELECT("PC") > 0) {
        dbe::DBSELECTAREA("PC");
        if (REC_LOCK(5)) {
            dbe::fieldPut("USER", Value(c_UsrID));
            DBCU();
        }
    }
    // 31.
    std::string qvl;
    const bool qvlFound = svc.readStoredText("QVL.INI", qvl) > 0;
    applyQvlIni(qvlFound ? std::optional<std::string>(qvl) : std::nullopt);
}

void MAIN(const std::optional<std::string>& param) {
    startupSteps(param);
    mainServices().completeMainWindow(gui::SetAppWindow());
    eventLoop();
}

void runProgram(const std::optional<std::string>& param) {
    installTerminateHandler();
    setRunWatched(watchedRun(param));
    // Whatever the engine throws ends the run here, with the file and the
    // cause, never by a signal.
    try {
        installProgramHooks();
        APPSYS();
        DBESYS();
        MAIN(param);
    } catch (const std::exception& e) {
        endByError(e, runWatched());
    } catch (...) {
        endByError(std::runtime_error("unknown error"), runWatched());
    }
}

}  // namespace pyx::app
