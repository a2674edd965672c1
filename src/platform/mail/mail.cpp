/*
 * Builds mail messages as MIME text and sends them over SMTP with libcurl. openSender prepares
 * libcurl once and hands out a sender; its send checks the server, has buildMessage check the
 * fields and write the whole message into a string, and then uploads that string through readCb.
 * Addresses take two forms: the header helpers keep display names, while envelopeAddress reduces
 * an entry to the bare address for the envelope and the log. Failures travel as result codes, and
 * each way out of send goes through one function that writes a log line.
 */
#include "platform/mail/mail.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>

namespace pyx::mail {

namespace {

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(std::string_view in) {
    std::string out;
    // Each started group of three bytes makes four characters: 5 bytes give (5 + 2) / 3 * 4 = 8.
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        // The casts to unsigned char matter: where char is signed, a byte from 0x80 up would be
        // negative and set the higher bits of v.
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += kB64[v >> 18 & 63];
        out += kB64[v >> 12 & 63];
        out += kB64[v >> 6 & 63];
        out += kB64[v & 63];
    }
    // One or two bytes are left over. The missing ones count as zero bits and '=' fills the group:
    // "M" (0x4D) gives the indexes 19 and 16, so "TQ==".
    if (i < in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        if (i + 1 < in.size()) v |= (unsigned char)in[i + 1] << 8;
        out += kB64[v >> 18 & 63];
        out += kB64[v >> 12 & 63];
        out += i + 1 < in.size() ? kB64[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// Base64 in lines of 76 characters, each ended by CRLF.
std::string base64Lines(std::string_view in) {
    std::string b = base64(in), out;
    // 76 is a multiple of four, so a line holds whole groups, 57 bytes of input. Empty input gives
    // no line at all.
    for (size_t i = 0; i < b.size(); i += 76) {
        out.append(b, i, 76);
        out += "\r\n";
    }
    return out;
}

// Printable ASCII only: a tab or a line break fails as well, and an empty text passes.
bool isAsciiText(std::string_view s) {
    for (unsigned char c : s)
        if (c < 32 || c > 126) return false;
    return true;
}

// A header field may hold no line break and no other control character (a tab is text).
bool badHeaderText(std::string_view s) {
    for (unsigned char c : s)
        if ((c < 32 && c != '\t') || c == 127) return true;
    return false;
}

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

// RFC 2047 encoded words of at most 45 bytes each, joined by folding.
std::string encodedWords(std::string_view s, const std::string& charset) {
    std::string out;
    for (size_t i = 0; i < s.size(); i += 45) {
        // The blank after the line break marks the next line as part of the same field. A reader
        // drops such space between two encoded words, so the text joins up again.
        if (!out.empty()) out += "\r\n ";
        out += "=?" + charset + "?B?" + base64(s.substr(i, 45)) + "?=";
    }
    return out;
}

// Header text: as it stands when plain ASCII of a reasonable length, else encoded.
std::string headerText(std::string_view s, const std::string& charset) {
    // Up to 900 characters stay on one line, which together with the field name keeps below the
    // 998 that RFC 5322 allows.
    if (isAsciiText(s) && s.size() <= 900) return std::string(s);
    return encodedWords(s, charset);
}

// One address for a header: a display name beyond ASCII is encoded.
std::string headerAddress(std::string_view addr, const std::string& charset) {
    std::string a = trim(addr);
    size_t lt = a.find('<');
    if (lt == std::string::npos || lt == 0 || isAsciiText(a)) return a;
    std::string name = trim(std::string_view(a).substr(0, lt));
    // The quotes are header syntax, not part of the name; inside an encoded word they would be
    // shown as text.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    return encodedWords(name, charset) + " " + a.substr(lt);
}

std::string joinAddresses(const std::vector<std::string>& list, const std::string& charset) {
    std::string out;
    for (const auto& a : list) {
        // One address per line: the comma ends the entry, and the blank after the line break
        // continues the field.
        if (!out.empty()) out += ",\r\n ";
        out += headerAddress(a, charset);
    }
    return out;
}

// Refuses what would end or split an address written as <address>: blanks, control characters,
// angle brackets, separators and quotes. An '@' is not demanded, so a local name alone passes;
// buildMessage allows for that when it picks the domain.
bool validEnvelope(std::string_view a) {
    if (a.empty() || a.size() > 254) return false;
    for (unsigned char c : a)
        if (c <= 32 || c == 127 || c == '<' || c == '>' || c == ',' || c == ';' || c == '"') return false;
    return true;
}

// Quoted-printable body with CRLF line ends; a line's leading dot is encoded
// so no transfer can mistake it for the end of the data.
std::string quotedPrintable(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    // Split into lines on CRLF, LF or CR.
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            // CR and LF together are one line break; without this step each CRLF would add an
            // empty line.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // What follows the last break is a line too, even when empty: an empty text gives a single
    // CRLF, and "a\n" gives "a" and an empty line.
    lines.push_back(text.substr(start));
    std::string out;
    for (auto line : lines) {
        std::string cur;
        for (size_t i = 0; i < line.size(); ++i) {
            // Unsigned, so that c >> 4 stays within 0 to 15 as an index into hex. The byte 0xC3
            // becomes "=C3".
            unsigned char c = line[i];
            // A blank or tab at the end of a line is written as =20 or =09, because a transfer may
            // strip trailing white space.
            bool last = i + 1 == line.size();
            std::string piece;
            if ((c == ' ' || c == '\t') && !last)
                piece = char(c);
            else if (c >= 33 && c <= 126 && c != '=' && !(c == '.' && i == 0))
                piece = char(c);
            else
                piece = std::string{'=', hex[c >> 4], hex[c & 15]};
            // 75 characters and the '=' of the soft line break make the 76 that quoted-printable
            // allows. The check covers the whole piece, so an "=XX" is never split between two
            // lines.
            if (cur.size() + piece.size() > 75) {
                out += cur + "=\r\n";
                cur.clear();
            }
            cur += piece;
        }
        out += cur + "\r\n";
    }
    return out;
}

std::string rfc5322Date(std::time_t t) {
    // The names are spelled out here because those from strftime would follow the locale, while
    // mail dates use the English ones.
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    localtime_r(&t, &tm);
    // tm_gmtoff is in seconds east of UTC. 3600 gives 60 minutes and "+0100"; -12600 gives -210,
    // whose sign is kept apart so that 210 / 60 and 210 % 60 print as "-0330".
    long off = tm.tm_gmtoff / 60;
    char sign = off < 0 ? '-' : '+';
    if (off < 0) off = -off;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, sign, off / 60, off % 60);
    return buf;
}

std::string randomHex(int n) {
    static std::mutex mu;
    static std::mt19937_64 rng{std::random_device{}()};
    // The generator is shared by all callers and changes with each number drawn, so it is used
    // under the lock.
    std::lock_guard lock(mu);
    static const char hex[] = "0123456789abcdef";
    std::string s;
    // Four random bits per digit: 16 digits carry 64 bits.
    for (int i = 0; i < n; ++i) s += hex[rng() & 15];
    return s;
}

std::string baseName(const std::string& path) {
    size_t p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

// A file-name parameter ("name" or "filename"), RFC 2231 encoded beyond plain ASCII.
std::string fileNameParam(const char* param, const std::string& name) {
    // A quote or backslash would need escaping inside the quoted form, so a name holding one takes
    // the encoded form although it is ASCII.
    bool plain = isAsciiText(name) && name.find_first_of("\"\\") == std::string::npos;
    if (plain) return std::string("; ") + param + "=\"" + name + "\"";
    static const char hex[] = "0123456789ABCDEF";
    // The '*' after the parameter name announces the encoded form, here with charset UTF-8 and an
    // empty language between the apostrophes. The UTF-8 bytes C3 84 followed by ".pdf" give
    // %C3%84.pdf.
    std::string enc = std::string("; ") + param + "*=UTF-8''";
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_')
            enc += char(c);
        else
            enc += std::string{'%', hex[c >> 4], hex[c & 15]};
    }
    return enc;
}

// An empty file is read successfully and leaves out empty; false comes back when the file cannot
// be opened.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

struct HostPort {
    std::string host;
    int port = 25;
};

// Splits "host", "host:port" or "[IPv6]:port". A positive port argument overrides one in the text,
// and without either it is 25. The allowed characters keep a slash, an '@' or a blank out of the
// URL that send builds from the host.
bool parseServer(const std::string& server, int port, HostPort& hp) {
    std::string s = trim(server), host, portText;
    if (s.empty()) return false;
    if (s.front() == '[') {
        size_t close = s.find(']');
        if (close == std::string::npos) return false;
        // The brackets stay part of the host, since the URL needs them to tell the address's
        // colons from the one before the port. "[::1]:2525" gives "[::1]" and 2525.
        host = s.substr(0, close + 1);
        std::string rest = s.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return false;
            portText = rest.substr(1);
        }
        for (char c : host.substr(1, host.size() - 2))
            if (!std::isxdigit((unsigned char)c) && c != ':' && c != '.') return false;
    } else {
        // An IPv6 address without brackets does not get through: "::1" leaves an empty host, and
        // "fe80::1" leaves ":1", which is no number.
        size_t colon = s.find(':');
        host = s.substr(0, colon);
        if (colon != std::string::npos) portText = s.substr(colon + 1);
        if (host.empty()) return false;
        for (char c : host)
            if (!std::isalnum((unsigned char)c) && c != '.' && c != '-' && c != '_') return false;
    }
    hp.host = host;
    hp.port = 25;
    if (!portText.empty()) {
        // Five digits at most, so stoi cannot overflow. 99999 passes here and is refused by the
        // range check at the end.
        if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) return false;
        hp.port = std::stoi(portText);
    }
    if (port > 0) hp.port = port;
    return hp.port > 0 && hp.port <= 65535;
}

// Failures to open or write are ignored, so logging has no influence on the result of a send.
void appendLog(const std::string& file, const std::string& line) {
    if (file.empty()) return;
    // With O_APPEND and one write for the whole line, each line is placed at the current end of
    // the file, even when several processes log to it.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
    std::string text = std::string(stamp) + " " + line + "\n";
    ssize_t n = ::write(fd, text.data(), text.size());
    (void)n;
    ::close(fd);
}

std::string listForLog(const std::vector<std::string>& list) {
    std::string s;
    for (const auto& a : list) s += (s.empty() ? "" : ",") + envelopeAddress(a);
    return s;
}

// libcurl's own code decides first and the server's reply second. A refused login is ErrLogin
// although its reply, 535 for example, is above 400; a recipient refused with 550 has no case here
// and becomes ErrRefused through the response.
int mapCurl(CURLcode rc, long response) {
    switch (rc) {
        case CURLE_OK: return Sent;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT: return ErrConnect;
        case CURLE_LOGIN_DENIED:
        case CURLE_AUTH_ERROR: return ErrLogin;
        case CURLE_OPERATION_TIMEDOUT: return ErrTimeout;
        case CURLE_USE_SSL_FAILED:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR: return ErrTls;
        default: break;
    }
    if (response >= 400) return ErrRefused;
    return ErrTransfer;
}

// Read position in a message that it does not own; the string must outlive the transfer.
struct Upload {
    const std::string* data;
    size_t pos = 0;
};

// Called by libcurl until the message is used up. With 100 bytes left and room for 64 it returns
// 64, then 36, then 0, and the 0 tells libcurl that the data has ended.
size_t readCb(char* buf, size_t size, size_t n, void* user) {
    auto* u = static_cast<Upload*>(user);
    size_t room = size * n, left = u->data->size() - u->pos;
    size_t k = left < room ? left : room;
    std::memcpy(buf, u->data->data() + u->pos, k);
    u->pos += k;
    return k;
}

// Keeps the server's last reply line; what we send (the login among it) is never looked at.
int debugCb(CURL*, curl_infotype type, char* data, size_t size, void* user) {
    if (type == CURLINFO_HEADER_IN) {
        auto* last = static_cast<std::string*>(user);
        // The data comes without a terminating zero, so the size has to be passed. Assigning
        // replaces the previous reply, which leaves the latest one at the end.
        last->assign(data, size);
        while (!last->empty() && (last->back() == '\r' || last->back() == '\n')) last->pop_back();
        for (char& c : *last)
            if ((unsigned char)c < 32) c = ' ';
    }
    return 0;
}

// Holds no state: each send makes and frees its own curl handle.
class CurlSender : public Sender {
public:
    int send(const Account& account, const Message& msg, const Options& opt) override;
};

int CurlSender::send(const Account& account, const Message& msg, const Options& opt) {
    std::string logHead = "to=" + listForLog(msg.to);
    if (!msg.cc.empty()) logHead += " cc=" + listForLog(msg.cc);
    if (!msg.bcc.empty()) logHead += " bcc=" + listForLog(msg.bcc);
    // Captures logHead by reference, so the server and sender added further down appear in the log
    // lines written after that point.
    auto finish = [&](int result, const std::string& detail) {
        std::string line = logHead + " result=" + std::to_string(result) + " (" + resultText(result) + ")";
        if (!detail.empty()) line += " " + detail;
        appendLog(opt.logFile, line);
        return result;
    };

    if (badHeaderText(account.server) || badHeaderText(account.user)) return finish(ErrHeaderField, "");
    HostPort hp;
    if (!parseServer(account.server, account.port, hp)) return finish(ErrServer, "");
    logHead += " server=" + hp.host + ":" + std::to_string(hp.port) + " from=" + envelopeAddress(msg.from);

    std::string text;
    // Built before any connection is opened: a malformed address or an unreadable attachment ends
    // here without the server being contacted.
    int built = buildMessage(msg, text);
    if (built != Sent) return finish(built, "");

    CURL* c = curl_easy_init();
    if (!c) return finish(ErrNoLayer, "");
    curl_slist* rcpt = nullptr;
    // The envelope names all three kinds of recipient. For bcc this is the sole place, as
    // buildMessage writes no header for it.
    for (const auto* list : {&msg.to, &msg.cc, &msg.bcc})
        for (const auto& a : *list) rcpt = curl_slist_append(rcpt, ("<" + envelopeAddress(a) + ">").c_str());

    std::string url = "smtp://" + hp.host + ":" + std::to_string(hp.port);
    std::string from = "<" + envelopeAddress(msg.from) + ">";
    // libcurl keeps pointers to this buffer, to lastReply and to up, so all three must live until
    // the handle is cleaned up.
    char err[CURL_ERROR_SIZE] = {0};
    std::string lastReply;
    Upload up{&text};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    // For an smtp URL, upload is what makes libcurl send a mail, with the body taken from readCb.
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readCb);
    curl_easy_setopt(c, CURLOPT_READDATA, &up);
    // curl_easy_setopt takes variable arguments and converts nothing; the value must have exactly
    // the type that the option expects, hence the cast here and the long values below.
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, (curl_off_t)text.size());
    curl_easy_setopt(c, CURLOPT_USE_SSL, (long)CURLUSESSL_TRY);
    // Keeps libcurl from using signals for its time-outs, which is needed in a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);
    long timeout = opt.timeoutSeconds > 0 ? opt.timeoutSeconds : 60;
    curl_easy_setopt(c, CURLOPT_TIMEOUT, timeout);
    // Connecting gets at most 30 seconds of the total: 60 gives 30, while 10 stays 10.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout < 30 ? timeout : 30L);
    // Without verbose mode libcurl does not call the debug function, and lastReply would stay
    // empty.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, debugCb);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &lastReply);
    // An empty user means that no login is set for the transfer.
    if (!account.user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, account.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, account.password.c_str());
    }

    CURLcode rc = curl_easy_perform(c);
    long response = 0;
    // The response code belongs to the handle and has to be fetched before the cleanup.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
    // libcurl does not copy the recipient list, so it may be freed only after the transfer.
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);

    int result = mapCurl(rc, response);
    std::string detail;
    if (result != Sent) {
        // libcurl does not fill the buffer for every error; the general text for the code stands
        // in when it is empty.
        detail = err[0] ? err : curl_easy_strerror(rc);
        if (!lastReply.empty()) detail += " [server: " + lastReply + "]";
    }
    return finish(result, detail);
}

}  // namespace

const char* resultText(int result) {
    switch (result) {
        case Sent: return "sent";
        case ErrHeaderField: return "header field holds a line break or control character";
        case ErrNoRecipient: return "no recipient";
        case ErrServer: return "no valid server";
        case ErrAddress: return "malformed address";
        case ErrAttachment: return "attachment not readable";
        case ErrConnect: return "server not reachable";
        case ErrLogin: return "login refused";
        case ErrRefused: return "refused by the server";
        case ErrTls: return "TLS failure";
        case ErrTimeout: return "time-out";
        case ErrTransfer: return "transfer failed";
        case ErrNoLayer: return "no mail layer";
        default: return "unknown";
    }
}

// Splits at commas and semicolons outside quotes and angle brackets: "a, b" <c>; d gives two
// entries, "a, b" <c> and d. Entries are trimmed and empty ones dropped, so a doubled or trailing
// separator does no harm.
std::vector<std::string> splitAddresses(std::string_view list) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false, angle = false;
    auto flush = [&] {
        std::string t = trim(cur);
        if (!t.empty()) out.push_back(t);
        cur.clear();
    };
    for (char c : list) {
        if (c == '"' && !angle) quoted = !quoted;
        if (c == '<' && !quoted) angle = true;
        if (c == '>' && !quoted) angle = false;
        if ((c == ',' || c == ';') && !quoted && !angle)
            flush();
        else
            cur += c;
    }
    // The last entry has no separator after it and is still in cur.
    flush();
    return out;
}

std::string envelopeAddress(std::string_view address) {
    std::string a = trim(address);
    // The search runs from the right because a quoted display name may hold a '<' itself. Without
    // a closing '>' the whole text is returned, and validEnvelope then refuses it for its '<'.
    size_t lt = a.rfind('<');
    if (lt != std::string::npos) {
        size_t gt = a.find('>', lt);
        if (gt != std::string::npos) return trim(std::string_view(a).substr(lt + 1, gt - lt - 1));
    }
    return a;
}

// Returns Sent once the message is built, otherwise the first error found; out is written only
// after the checks have passed and the attachment has been read.
int buildMessage(const Message& msg, std::string& out) {
    // The conditional yields a temporary string in either case, and binding it to the reference
    // keeps it alive to the end of the function.
    const std::string& cs = msg.charset.empty() ? std::string("UTF-8") : msg.charset;
    // The charset is written unquoted into Content-Type and between the question marks of encoded
    // words; a blank, '?' or quote would break that syntax.
    if (badHeaderText(cs) || cs.find_first_of(" ?\"") != std::string::npos) return ErrHeaderField;
    // Every field that reaches a header or the envelope is checked before anything is built.
    for (const auto* f : {&msg.from, &msg.replyTo, &msg.subject, &msg.attachPath})
        if (badHeaderText(*f)) return ErrHeaderField;
    for (const auto* list : {&msg.to, &msg.cc, &msg.bcc})
        for (const auto& a : *list)
            if (badHeaderText(a)) return ErrHeaderField;
    if (msg.to.empty() && msg.cc.empty() && msg.bcc.empty()) return ErrNoRecipient;
    if (!validEnvelope(envelopeAddress(msg.from))) return ErrAddress;
    for (const auto* list : {&msg.to, &msg.cc, &msg.bcc})
        for (const auto& a : *list)
            if (!validEnvelope(envelopeAddress(a))) return ErrAddress;
    if (!msg.replyTo.empty() && !validEnvelope(envelopeAddress(msg.replyTo))) return ErrAddress;

    std::string attachment;
    if (!msg.attachPath.empty() && !readFile(msg.attachPath, attachment)) return ErrAttachment;

    std::string from = envelopeAddress(msg.from);
    // The part after the first '@' serves as the domain of the Message-ID; a sender without one
    // gets "localhost".
    std::string domain = from.find('@') != std::string::npos ? from.substr(from.find('@') + 1) : "localhost";
    std::string h;
    h += "Date: " + rfc5322Date(std::time(nullptr)) + "\r\n";
    h += "From: " + headerAddress(msg.from, cs) + "\r\n";
    if (!msg.to.empty()) h += "To: " + joinAddresses(msg.to, cs) + "\r\n";
    if (!msg.cc.empty()) h += "Cc: " + joinAddresses(msg.cc, cs) + "\r\n";
    if (!msg.replyTo.empty()) h += "Reply-To: " + headerAddress(msg.replyTo, cs) + "\r\n";
    h += "Subject: " + headerText(msg.subject, cs) + "\r\n";
    h += "Message-ID: <" + std::to_string(std::time(nullptr)) + "." + randomHex(16) + "@" + domain + ">\r\n";
    if (msg.receiptRequest) h += "Disposition-Notification-To: " + headerAddress(msg.from, cs) + "\r\n";
    h += "MIME-Version: 1.0\r\n";

    // Begins with its own header lines and a blank line, so it fits both uses: as the end of the
    // header and body of a simple message, or as the first part of a multipart one.
    std::string textPart = "Content-Type: text/plain; charset=" + cs + "\r\n" +
                           "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + quotedPrintable(msg.body);
    if (msg.attachPath.empty()) {
        out = h + textPart;
        return Sent;
    }
    // The "=_" cannot occur in the encoded parts: in quoted-printable '=' is followed by hex
    // digits or a line break, in base64 by another '=' or a line break. The boundary therefore
    // cannot turn up inside the content.
    std::string boundary = "=_pyx_" + randomHex(24);
    std::string name = baseName(msg.attachPath);
    out = h + "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    // Stands before the first boundary, where mail readers that know MIME ignore it.
    out += "This is a message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + textPart;
    // A boundary must start a line; quotedPrintable ends its output with CRLF, and so does
    // base64Lines when there is content.
    out += "--" + boundary + "\r\n";
    out += "Content-Type: application/octet-stream" + fileNameParam("name", name) + "\r\n";
    out += "Content-Transfer-Encoding: base64\r\n";
    out += "Content-Disposition: attachment" + fileNameParam("filename", name) + "\r\n\r\n";
    out += base64Lines(attachment);
    // The two dashes after the boundary mark the end of the last part.
    out += "--" + boundary + "--\r\n";
    return Sent;
}

std::shared_ptr<Sender> openSender() {
    static std::once_flag once;
    static bool usable = false;
    // The global initialisation runs once for the process, and threads arriving meanwhile wait
    // until usable is settled. A failure is kept as well: later calls return nullptr without
    // trying again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return;
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        // libcurl can be built without SMTP, so its list of protocols, which ends with a null
        // pointer, is searched for it.
        for (const char* const* p = info ? info->protocols : nullptr; p && *p; ++p)
            if (std::strcmp(*p, "smtp") == 0) usable = true;
    });
    if (!usable) return nullptr;
    return std::make_shared<CurlSender>();
}

}  // namespace pyx::mail
