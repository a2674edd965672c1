#pragma once
// VykSmtpMail: one e-mail with an optional attachment, sent through the mail
// layer (platform/mail) as a structured message. Results: 0 sent, a negative
// code of pyx::mail::Result for each failure, -999 without a mail layer.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/mail/mail.h"
#include "platform/xbase/value.h"

namespace pyx {

// The mail settings of the system options, as the protocol dispatch copies them.
struct MailSettings {
    std::string server;   // xEmSMTP
    int port = 0;         // not among the options: 0 takes the port written in server, else 25
    std::string sender;   // xEmFrom
    std::string account;  // xEmId
    // No password: xEmPw has no place in the shared record. The password is read
    // from the local machine's settings (localsecrets.h).
};

// Gives the mail layer, or nullptr when there is none.
using MailLayerLoader = std::function<std::shared_ptr<mail::Sender>()>;

class VykSmtpMail {
public:
    VykSmtpMail();                                 // with the libcurl mail layer
    explicit VykSmtpMail(MailLayerLoader loader);  // with another one
    VykSmtpMail& init();

    // 0 when the server took the message; a negative code otherwise; -999 when
    // no mail layer is loaded (then nothing else happens). cBodyArg, when not
    // empty, is the message text in place of cEMailDat.
    int send(std::string_view cBodyArg = {});
    // Releases the mail layer; true when one was loaded. nBlatDll keeps its value,
    // but every later send gives -999.
    bool kill();
    // The support account from the local machine's settings ([ServiceAccount]
    // Address, Password, Server); nothing is built in.
    void ServiceAccount();
    // cSMTP, nPort, cFrom and cUser from the options, cPW from the local machine.
    void useSettings(const MailSettings& settings);

    std::string cUser;      // account (xEmId)
    std::string cPW;        // password, never logged or shown
    std::string cSMTP;      // server (xEmSMTP), "host" or "host:port"
    std::string cFrom;      // sender (xEmFrom); cUser when empty at send
    std::string cReplyTo;
    std::string cTo;        // one address or a list divided by "," or ";"
    std::string cCC;
    std::string cBCC;
    std::string cSubject;
    std::string cEMailDat;  // the message text
    std::string cAttach;    // file to attach, with its path
    bool lReceiveRequest = false;
    xb::Value nDllErg;
    double nBlatDll = 0;    // 1 when the mail layer is loaded, 0 when not
    std::string cLogFile;   // the mail log ("VYK_mail.log"); empty for none
    xb::Value cargo;
    int nPort = 0;          // 0: the port in cSMTP, else 25

protected:
    std::string cBlatDLLName;  // the mail layer the object loads

private:
    MailLayerLoader loader_;
    std::shared_ptr<mail::Sender> layer_;
};

}  // namespace pyx
