/*
 * Gives tests a server whose answers they choose and a record of what the client sent. The
 * constructor binds the socket and starts the thread, run() fills an SmtpSession line by line, and
 * session() joins the thread before handing the record out, which is why no lock guards it. The
 * received text then goes through parsePart, which separates headers from body, and
 * splitMultipart, which cuts a body at its boundary and feeds the pieces back to parsePart. The
 * remaining functions undo or apply the transfer codings.
 */
#pragma once
// A small SMTP server for tests: listens on 127.0.0.1, accepts one connection
// on a thread and speaks EHLO/AUTH PLAIN/MAIL/RCPT/DATA/QUIT (no STARTTLS).
// Also the MIME decoding the tests need to look into what arrived.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace pyx::test {

struct SmtpSession {
    bool connected = false;
    // Message lines and a login sent after a 334 answer are not among them.
    std::vector<std::string> commands;  // every command line as received
    std::string mailFrom;
    // Holds accepted recipients; one answered with 550 is left out.
    std::vector<std::string> rcpt;
    std::string data;                    // the message, dot-stuffing undone
    // Filled before the login is compared, so a refused one can be read here too.
    std::string authUser, authPassword;  // from AUTH PLAIN
};

// Collects 6 bits per character and emits a byte once 8 are there. "TWE=" gives 19, 22 and 4:
// after two characters 12 bits are held, the upper 8 make "M", and the third completes "a". Line
// breaks and "=" are not in the alphabet and are skipped; leftover bits are dropped.
inline std::string b64decode(const std::string& s) {
    static const std::string abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned buf = 0;
    int bits = 0;
    for (char c : s) {
        size_t k = abc.find(c);
        if (k == std::string::npos) continue;
        buf = buf << 6 | unsigned(k);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char(buf >> bits & 0xff);
        }
    }
    return out;
}

inline std::string b64encode(const std::string& in) {
    static const char abc[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < in.size(); i += 3) {
        // Without the casts a byte above 0x7f could be negative and spill ones into its
        // neighbours.
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += {abc[v >> 18 & 63], abc[v >> 12 & 63], abc[v >> 6 & 63], abc[v & 63]};
    }
    // One byte left over gives two characters and "==", two give three and "=": "M" becomes
    // "TQ==", "Ma" becomes "TWE=".
    if (i < in.size()) {
        unsigned v = (unsigned char)in[i] << 16 | (i + 1 < in.size() ? (unsigned char)in[i + 1] << 8 : 0);
        out += {abc[v >> 18 & 63], abc[v >> 12 & 63], i + 1 < in.size() ? abc[v >> 6 & 63] : '=', '='};
    }
    return out;
}

class SmtpListener {
public:
    // Tests fill this by position, so the order of the fields is part of its interface.
    struct Config {
        bool offerAuth = false;
        std::string acceptUser, acceptPassword;  // with offerAuth: the only login taken
        std::set<std::string> rejectRcpt;        // addresses answered with 550
    };

    SmtpListener() : SmtpListener(Config()) {}
    explicit SmtpListener(Config cfg) : cfg_(std::move(cfg)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the system picks a free one; getsockname below reads back
        // which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, (sockaddr*)&a, sizeof a);
        ::listen(fd_, 1);
        socklen_t len = sizeof a;
        ::getsockname(fd_, (sockaddr*)&a, &len);
        port_ = ntohs(a.sin_port);
        // Started last, when the socket already listens: a client that connects before the thread
        // runs waits in the queue.
        th_ = std::thread([this] { run(); });
    }
    ~SmtpListener() {
        // Must be set before the join, or an unused listener would hold the test for the full
        // wait. Once a client is connected the flag is no longer looked at, and the join lasts
        // until the session ends.
        stop_ = true;
        if (th_.joinable()) th_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    // Waits for the session to end and returns what arrived.
    const SmtpSession& session() {
        // The join makes the thread's writes visible here. On a second call there is nothing left
        // to join and the same record comes back.
        if (th_.joinable()) th_.join();
        return s_;
    }

    // A local port on which nothing listens.
    static int closedPort() {
        // Bound to learn a free port number, but closed without listen(), so a connection to it is
        // refused.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, (sockaddr*)&a, sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, (sockaddr*)&a, &len);
        ::close(fd);
        return ntohs(a.sin_port);
    }

private:
    void run() {
        int c = -1;
        // Wait up to 30 s for the one connection; the destructor can end the wait.
        for (int i = 0; i < 300 && !stop_; ++i) {
            // Each poll lasts at most 100 ms, so 300 rounds make the 30 s and stop_ is seen within
            // one of them.
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                c = ::accept(fd_, nullptr, nullptr);
                break;
            }
        }
        if (c < 0) return;
        s_.connected = true;
        // A silent client makes recv fail after 30 s, which ends the loop below instead of hanging
        // the join.
        timeval tv{30, 0};
        ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        say(c, "220 localhost test ESMTP");
        std::string line;
        bool inData = false, authWait = false;
        while (readLine(c, line)) {
            // Message text is tested for before commands, so a line reading "QUIT" inside a
            // message stays text.
            if (inData) {
                if (line == ".") {
                    inData = false;
                    say(c, "250 queued");
                } else {
                    // Undoes dot-stuffing: "..eine" becomes ".eine". readLine took the CRLF off,
                    // so it is put back.
                    s_.data += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
                }
                continue;
            }
            if (authWait) {
                authWait = false;
                say(c, plainAuth(line) ? "235 ok" : "535 denied");
                continue;
            }
            s_.commands.push_back(line);
            // Commands are matched without regard to case, but arguments are cut from the original
            // line, since base64 depends on case.
            std::string up = line;
            for (char& ch : up) ch = char(std::toupper((unsigned char)ch));
            if (up.rfind("EHLO", 0) == 0) {
                // A dash after the code announces a further line; the last one has a blank.
                say(c, cfg_.offerAuth ? "250-localhost\r\n250-AUTH PLAIN\r\n250 8BITMIME" : "250-localhost\r\n250 8BITMIME");
            } else if (up.rfind("HELO", 0) == 0) {
                say(c, "250 localhost");
            } else if (up.rfind("AUTH PLAIN", 0) == 0) {
                // "AUTH PLAIN " is 11 characters long. Without anything behind it, the login is
                // asked for with 334 and taken from the next line.
                std::string rest = line.size() > 11 ? line.substr(11) : "";
                if (rest.empty()) {
                    authWait = true;
                    say(c, "334 ");
                } else {
                    say(c, plainAuth(rest) ? "235 ok" : "535 denied");
                }
            } else if (up.rfind("MAIL FROM:", 0) == 0) {
                s_.mailFrom = angle(line.substr(10));
                say(c, "250 ok");
            } else if (up.rfind("RCPT TO:", 0) == 0) {
                std::string a = angle(line.substr(8));
                if (cfg_.rejectRcpt.count(a)) {
                    say(c, "550 no such user");
                } else {
                    s_.rcpt.push_back(a);
                    say(c, "250 ok");
                }
            } else if (up == "DATA") {
                inData = true;
                say(c, "354 go on");
            } else if (up == "QUIT") {
                say(c, "221 bye");
                break;
            } else if (up == "RSET" || up == "NOOP") {
                say(c, "250 ok");
            } else {
                say(c, "502 not implemented");
            }
        }
        ::close(c);
    }
    // Expects an identity, NUL, user, NUL, password. For "\0ab\0cd" the NULs stand at 0 and 3,
    // giving "ab" and "cd".
    bool plainAuth(const std::string& b64) {
        std::string d = b64decode(b64);
        size_t a = d.find('\0'), b = d.find('\0', a + 1);
        if (a == std::string::npos || b == std::string::npos) return false;
        s_.authUser = d.substr(a + 1, b - a - 1);
        s_.authPassword = d.substr(b + 1);
        return s_.authUser == cfg_.acceptUser && s_.authPassword == cfg_.acceptPassword;
    }
    static std::string angle(std::string s) {
        size_t a = s.find('<'), b = s.find('>');
        if (a == std::string::npos || b == std::string::npos) return s;
        return s.substr(a + 1, b - a - 1);
    }
    static void say(int c, const std::string& s) {
        std::string t = s + "\r\n";
        // MSG_NOSIGNAL keeps a client that has gone away from killing the test process with
        // SIGPIPE; the break shows at the next recv.
        ssize_t n = ::send(c, t.data(), t.size(), MSG_NOSIGNAL);
        (void)n;
    }
    // One recv may bring half a line or several, so the rest stays in buf_ for the next call.
    // Returns false when the client closes, on an error and on timeout.
    bool readLine(int c, std::string& line) {
        for (;;) {
            size_t p = buf_.find("\r\n");
            if (p != std::string::npos) {
                line = buf_.substr(0, p);
                buf_.erase(0, p + 2);
                return true;
            }
            char tmp[4096];
            ssize_t n = ::recv(c, tmp, sizeof tmp, 0);
            if (n <= 0) return false;
            buf_.append(tmp, size_t(n));
        }
    }

    Config cfg_;
    int fd_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread th_;
    SmtpSession s_;
    std::string buf_;
};

// ---- Looking into a received message ----------------------------------------

struct MimePart {
    // One value per name: a repeated header keeps its last. Look names up in lower case.
    std::map<std::string, std::string> headers;  // names lower-cased, values unfolded
    std::string body;                            // raw, as transferred
};

inline std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

inline MimePart parsePart(const std::string& text) {
    MimePart p;
    size_t end = text.find("\r\n\r\n");
    std::string head = text.substr(0, end);
    p.body = end == std::string::npos ? "" : text.substr(end + 4);
    std::string unfolded;
    for (size_t i = 0; i < head.size(); ++i) {
        // For "a\r\n b" this step and the loop's own skip CR and LF, and the blank is copied next,
        // giving "a b".
        if (head.compare(i, 3, "\r\n ") == 0 || head.compare(i, 3, "\r\n\t") == 0) {
            ++i;
            continue;  // folding: the line break goes, the blank stays
        }
        unfolded += head[i];
    }
    size_t pos = 0;
    while (pos <= unfolded.size()) {
        size_t nl = unfolded.find("\r\n", pos);
        std::string line = unfolded.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string v = line.substr(colon + 1);
            if (!v.empty() && v[0] == ' ') v.erase(0, 1);
            p.headers[lower(line.substr(0, colon))] = v;
        }
        if (nl == std::string::npos) break;
        pos = nl + 2;
    }
    return p;
}

inline std::string qpDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A "=" at the line end is a soft break and vanishes with its CRLF; otherwise two hex
        // digits follow, so "=E4" gives the byte 0xE4.
        if (s[i] == '=' && i + 2 < s.size() && s[i + 1] == '\r' && s[i + 2] == '\n') {
            i += 2;
        } else if (s[i] == '=' && i + 2 < s.size()) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Decodes "=?cs?B?...?=" words (joined where only blanks stand between them).
inline std::string decodeWords(const std::string& s) {
    std::string out;
    size_t i = 0;
    bool lastWasWord = false;
    while (i < s.size()) {
        size_t st = s.find("=?", i);
        if (st == std::string::npos) {
            out += s.substr(i);
            break;
        }
        std::string between = s.substr(i, st - i);
        // Blanks between two encoded words are not part of the text; other text in between is
        // kept.
        if (!(lastWasWord && between.find_first_not_of(' ') == std::string::npos)) out += between;
        // q1 ends the charset and q2 the encoding letter. Neither is looked at, so the bytes come
        // back in the sender's charset.
        size_t q1 = s.find('?', st + 2), q2 = s.find('?', q1 + 1), e = s.find("?=", q2 + 1);
        out += b64decode(s.substr(q2 + 1, e - q2 - 1));
        i = e + 2;
        lastWasWord = true;
    }
    return out;
}

// The parts of a multipart body.
inline std::vector<MimePart> splitMultipart(const MimePart& whole) {
    std::string ct = whole.headers.at("content-type");
    size_t b = ct.find("boundary=\"");
    // 10 is the length of boundary=" with its quote.
    std::string boundary = ct.substr(b + 10, ct.find('"', b + 10) - b - 10);
    std::vector<MimePart> parts;
    std::string delim = "--" + boundary;
    size_t pos = whole.body.find(delim);
    while (pos != std::string::npos) {
        size_t start = pos + delim.size();
        if (whole.body.compare(start, 2, "--") == 0) break;
        start += 2;  // CRLF
        // The CRLF before a delimiter belongs to the delimiter. With boundary "b",
        // "--b\r\nX\r\n--b--" gives the part "X", without a line break.
        size_t next = whole.body.find("\r\n" + delim, start);
        parts.push_back(parsePart(whole.body.substr(start, next - start)));
        pos = next == std::string::npos ? next : next + 2;
    }
    return parts;
}

}  // namespace pyx::test
