#pragma once
// The mail layer: one structured message sent over SMTP through libcurl
// (STARTTLS where the server offers it). No command line is ever built or
// parsed: every field stays a field up to the wire.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pyx::mail {

// Results of send(): 0 when the server took the message, a negative code for
// each kind of failure.
enum Result : int {
    Sent = 0,
    ErrHeaderField = -1,  // a header field holds a line break or another control character
    ErrNoRecipient = -2,
    ErrServer = -3,       // no server given, or not a host name or address
    ErrAddress = -4,      // a sender or recipient address that is empty or malformed
    ErrAttachment = -5,   // the attachment cannot be read
    ErrConnect = -6,      // server not found or not reachable
    ErrLogin = -7,        // the server refused the account
    ErrRefused = -8,      // the server refused the sender, a recipient or the message
    ErrTls = -9,
    ErrTimeout = -10,
    ErrTransfer = -11,    // any other failure of the transfer
    ErrNoLayer = -999,    // no mail layer available
};

// A short English description of a result, for logs.
const char* resultText(int result);

struct Account {
    std::string server;  // host name or address; "host:port" is accepted
    int port = 0;        // 0: the port given in server, else 25
    std::string user;    // empty: no login
    std::string password;
};

struct Message {
    std::string from;
    std::string replyTo;
    std::vector<std::string> to, cc, bcc;
    std::string subject;
    std::string body;
    std::string attachPath;          // a file to attach (file-system path), empty for none
    bool receiptRequest = false;     // ask the recipient's program for a receipt
    std::string charset = "UTF-8";   // of subject, body and display names
};

struct Options {
    std::string logFile;      // empty: no log. The password never goes there.
    long timeoutSeconds = 60;
};

// Splits an address list ("a@x.de, b@y.de; c@z.de") into trimmed addresses.
std::vector<std::string> splitAddresses(std::string_view list);

// The envelope address of a header address ("Name <a@b>" gives "a@b").
std::string envelopeAddress(std::string_view address);

// Builds the message text (CRLF line ends) with its headers; Bcc recipients are
// left out of the headers. Returns Sent or the code of the first fault found;
// nothing is built then.
int buildMessage(const Message& msg, std::string& out);

class Sender {
public:
    virtual ~Sender() = default;
    // Sends one message; blocks until the server answered or the time-out passed.
    virtual int send(const Account& account, const Message& msg, const Options& opt) = 0;
};

// The SMTP sender on libcurl; nullptr when libcurl offers no SMTP here.
std::shared_ptr<Sender> openSender();

}  // namespace pyx::mail
