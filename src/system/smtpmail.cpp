/*
 * Turns the object's fields into a message, an account and options and hands them to the mail
 * layer that loader_ supplies. The constructors run init, which clears the fields and loads the
 * layer; the fields are filled afterwards, directly or by ServiceAccount or useSettings, and then
 * send can be called repeatedly until kill. Texts are converted from code page 850 on the way out,
 * to windows-1252 for mail and to UTF-8 for paths.
 */
#include "system/smtpmail.h"

#include "platform/xbase/codepage.h"
#include "system/localsecrets.h"

namespace pyx {

namespace {
std::vector<std::string> addresses(const std::string& list) {
    return mail::splitAddresses(xb::cp850ToCp1252(list));
}

// Paths inside the program may use "\"; the file system wants "/" and UTF-8.
std::string filePath(const std::string& p) {
    std::string s = xb::cp850ToUtf8(p);
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}
}  // namespace

VykSmtpMail::VykSmtpMail() : VykSmtpMail(MailLayerLoader(mail::openSender)) {}

VykSmtpMail::VykSmtpMail(MailLayerLoader loader) : loader_(std::move(loader)) { init(); }

VykSmtpMail& VykSmtpMail::init() {
    cBlatDLLName = "pyx_mail";
    cLogFile = "VYK_mail.log";
    cUser = cPW = cSMTP = cFrom = cReplyTo = cTo = cCC = cBCC = cSubject = cEMailDat = cAttach = "";
    lReceiveRequest = false;
    nDllErg = xb::Value();
    cargo = xb::Value();
    nPort = 0;
    // An empty loader_ must not be called, as std::function would throw. Calling init after kill
    // loads a layer again.
    layer_ = loader_ ? loader_() : nullptr;
    nBlatDll = layer_ ? 1 : 0;
    return *this;
}

int VykSmtpMail::send(std::string_view cBodyArg) {
    // layer_ is tested too, because kill leaves nBlatDll at 1.
    if (!(nBlatDll > 0) || !layer_) return mail::ErrNoLayer;
    // The sender is stored in the object, so later sends keep it even if cUser changes.
    if (cFrom.empty()) cFrom = cUser;

    mail::Message m;
    // Must agree with the cp850ToCp1252 conversions below.
    m.charset = "windows-1252";
    m.from = xb::cp850ToCp1252(cFrom);
    m.replyTo = xb::cp850ToCp1252(cReplyTo);
    m.to = addresses(cTo);
    m.cc = addresses(cCC);
    m.bcc = addresses(cBCC);
    m.subject = xb::cp850ToCp1252(cSubject);
    m.body = xb::cp850ToCp1252(cBodyArg.empty() ? std::string_view(cEMailDat) : cBodyArg);
    m.attachPath = filePath(cAttach);
    m.receiptRequest = lReceiveRequest;

    mail::Account a;
    a.server = xb::cp850ToCp1252(cSMTP);
    a.port = nPort;
    a.user = xb::cp850ToCp1252(cUser);
    a.password = xb::cp850ToCp1252(cPW);

    mail::Options o;
    o.logFile = filePath(cLogFile);
    return layer_->send(a, m, o);
}

bool VykSmtpMail::kill() {
    bool had = layer_ != nullptr;
    layer_.reset();
    return had;
}

void VykSmtpMail::ServiceAccount() {
    // A missing entry clears the field rather than keeping its former value.
    cUser = system::localMachineValue(system::kServiceKey, "Address").value_or("");
    cPW = system::localMachineValue(system::kServiceKey, "Password").value_or("");
    cSMTP = system::localMachineValue(system::kServiceKey, "Server").value_or("");
    cFrom = cUser;
}

void VykSmtpMail::useSettings(const MailSettings& s) {
    cSMTP = s.server;
    nPort = s.port;
    cFrom = s.sender;
    cUser = s.account;
    cPW = system::localMachineValue(system::kMailKey, system::kMailPasswordName).value_or("");
}

}  // namespace pyx
