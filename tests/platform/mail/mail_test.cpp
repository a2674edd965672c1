/*
 * Checks address splitting with plain calls, and the rest by building messages and sending them to
 * an SmtpListener in the same process. A test sets up the listener's answers, sends through
 * sender_, then calls session(), which joins the server thread, and decodes what arrived with the
 * helpers from the listener's header. Tests for faults that must be found early aim at a closed
 * port instead. Logs and attachments lie in a temp directory made anew for each test, and a log is
 * read after send() has returned.
 */
#include "platform/mail/mail.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/mail/smtp_listener.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace pyx::mail;
using pyx::test::SmtpListener;

namespace {

class MailTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = pyx::test::makeTempDir("pyx_mail_");
        sender_ = openSender();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use
        // sender_ without checking it; TearDown still runs.
        ASSERT_NE(sender_, nullptr);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& bytes) {
        std::string p = dir_ + "/" + name;
        // The unnamed stream is closed at the end of this statement, so the bytes are on disk
        // before the path is handed on.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // A file that can't be opened gives an empty string, so a check that some text is absent needs
    // another beside it that finds text, as the log tests here have.
    static std::string slurp(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // A valid message with one recipient and no cc or bcc. Tests change one field of it, so that
    // the returned code can be laid to that field.
    Message simple() {
        Message m;
        m.from = "pyx@example.org";
        m.to = {"anna@example.org"};
        m.subject = "Protokoll";
        m.body = "Hallo";
        return m;
    }
    Account local(int port) {
        Account a;
        a.server = "127.0.0.1";
        a.port = port;
        return a;
    }

    std::string dir_;
    std::shared_ptr<Sender> sender_;
};

// Commas and semicolons both separate, except inside quotes, and blank entries vanish. Parts are
// trimmed but keep their display name and brackets; taking those off is left to envelopeAddress.
TEST(MailAddresses, SplitAndEnvelope) {
    struct Case {
        std::string list;
        std::vector<std::string> parts;
    } cases[] = {
        {"", {}},
        {"a@x.de", {"a@x.de"}},
        {"a@x.de, b@y.de; c@z.de", {"a@x.de", "b@y.de", "c@z.de"}},
        {" a@x.de ,, ", {"a@x.de"}},
        {"\"Doe, John\" <j@x.de>, k@y.de", {"\"Doe, John\" <j@x.de>", "k@y.de"}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitAddresses(c.list), c.parts) << c.list;

    EXPECT_EQ(envelopeAddress("\"Doe, John\" <j@x.de>"), "j@x.de");
    EXPECT_EQ(envelopeAddress("  k@y.de "), "k@y.de");
}

// Any line break in a field that reaches a header or the envelope is refused
// before a connection is made (the port is closed: a connection attempt would
// give ErrConnect instead).
TEST_F(MailTest, LineBreakInHeaderFieldIsRefused) {
    // The last case gives std::string its length, 3, because a plain literal would end at the NUL
    // and leave just "a".
    struct Case {
        const char* what;
        void (*spoil)(Message&);
    } cases[] = {
        {"subject CRLF", [](Message& m) { m.subject = "Hi\r\nBcc: evil@x.de"; }},
        {"subject LF", [](Message& m) { m.subject = "Hi\nX: y"; }},
        {"subject CR", [](Message& m) { m.subject = "Hi\rX: y"; }},
        {"to", [](Message& m) { m.to = {"anna@example.org\r\nBcc: evil@x.de"}; }},
        {"cc", [](Message& m) { m.cc = {"b@example.org\n"}; }},
        {"bcc", [](Message& m) { m.bcc = {"c@example.org\r"}; }},
        {"from", [](Message& m) { m.from = "pyx@example.org\r\nX: y"; }},
        {"reply-to", [](Message& m) { m.replyTo = "r@example.org\nX: y"; }},
        {"attachment name", [](Message& m) { m.attachPath = "/tmp/a\r\nX: y"; }},
        {"NUL in subject", [](Message& m) { m.subject = std::string("a\0b", 3); }},
    };
    int port = SmtpListener::closedPort();
    for (const auto& c : cases) {
        Message m = simple();
        c.spoil(m);
        std::string out;
        // Both ways in must refuse the field. For the attachment case the code has to be
        // ErrHeaderField and not ErrAttachment, although the test creates no such file.
        EXPECT_EQ(buildMessage(m, out), ErrHeaderField) << c.what;
        EXPECT_EQ(sender_->send(local(port), m, {}), ErrHeaderField) << c.what;
    }
    // A break in the body is text, not a header.
    Message m = simple();
    m.body = "line 1\r\nline 2\nline 3";
    std::string out;
    EXPECT_EQ(buildMessage(m, out), Sent);
}

TEST_F(MailTest, FaultsFoundBeforeConnecting) {
    int port = SmtpListener::closedPort();
    Message none = simple();
    // With cc and bcc unset in simple(), this leaves no recipient of any kind.
    none.to.clear();
    EXPECT_EQ(sender_->send(local(port), none, {}), ErrNoRecipient);

    Message badAddr = simple();
    badAddr.to = {"anna smith@example.org"};
    EXPECT_EQ(sender_->send(local(port), badAddr, {}), ErrAddress);
    Message noFrom = simple();
    // An empty sender has no code of its own; it counts as a bad address.
    noFrom.from.clear();
    EXPECT_EQ(sender_->send(local(port), noFrom, {}), ErrAddress);

    Message missing = simple();
    missing.attachPath = dir_ + "/not-there.pdf";
    EXPECT_EQ(sender_->send(local(port), missing, {}), ErrAttachment);

    for (const char* server : {"", "  ", "mail.example.org/x", "a b", "host:99999", "host:x", "user@host"}) {
        // The port keeps its default, so the refusal has to come from the server text. 99999 lies
        // above 65535, the highest TCP port.
        Account a;
        a.server = server;
        EXPECT_EQ(sender_->send(a, simple(), {}), ErrServer) << server;
    }
}

TEST_F(MailTest, UnreachableServerGivesConnectFailure) {
    std::string log = dir_ + "/mail.log";
    int rc = sender_->send(local(SmtpListener::closedPort()), simple(), {log, 10});
    EXPECT_EQ(rc, ErrConnect);
    // The log carries the number of the code, not its name: -6 goes with ErrConnect here, 0 with
    // Sent and -7 with ErrLogin further down. Renumbering the codes breaks these searches.
    std::string text = slurp(log);
    EXPECT_NE(text.find("result=-6"), std::string::npos) << text;
    EXPECT_NE(text.find("to=anna@example.org"), std::string::npos) << text;
}

TEST_F(MailTest, MessageWithAttachmentArrivesIntact) {
    SmtpListener srv({true, "pyx-user", "Pa55:w0rd!", {}});
    // 40 rounds of all 256 byte values give 10240 bytes, NUL, CR and LF among them. In base64 that
    // is 13656 characters, so the sender must wrap them to pass the line length check below.
    std::string bytes;
    for (int rep = 0; rep < 40; ++rep)
        for (int i = 0; i < 256; ++i) bytes += char(i);
    std::string path = write("Zeitkonto 2024.pdf", bytes);

    Message m;
    m.from = "Zeiterfassung <pyx@example.org>";
    m.to = {"anna@example.org", "Bernd Brot <bernd@example.org>"};
    m.cc = {"chef@example.org"};
    m.bcc = {"archiv@example.org"};
    m.replyTo = "personal@example.org";
    m.subject = "Zeitkonto M\xe4rz";  // windows-1252
    m.charset = "windows-1252";
    // Each piece strains one rule: the lone dot and the leading dot need dot-stuffing, "=" and the
    // byte 0xE4 need escaping, the 200 x need soft line breaks, and the two blanks at the very end
    // must not be trimmed.
    m.body = "Guten Tag,\r\n.\r\n.eine Zeile mit Punkt\r\nM\xe4rz = 100%\r\n" + std::string(200, 'x') + "\r\nEnde  ";
    m.attachPath = path;
    m.receiptRequest = true;
    std::string log = dir_ + "/mail.log";
    Account a = local(srv.port());
    a.user = "pyx-user";
    a.password = "Pa55:w0rd!";

    ::testing::internal::CaptureStderr();
    int rc = sender_->send(a, m, {log, 20});
    std::string err = ::testing::internal::GetCapturedStderr();
    // Comes after the stderr capture has ended, since a failing ASSERT leaves the test at once.
    ASSERT_EQ(rc, Sent);
    EXPECT_EQ(err.find("Pa55:w0rd!"), std::string::npos);
    // The AUTH PLAIN form of the login: NUL, 8 characters of user, NUL, 10 of password, together
    // 20 bytes. The length is passed because the text starts with a NUL.
    EXPECT_EQ(err.find(pyx::test::b64encode(std::string("\0pyx-user\0Pa55:w0rd!", 20))), std::string::npos);
    const auto& s = srv.session();
    EXPECT_EQ(s.authUser, "pyx-user");
    EXPECT_EQ(s.authPassword, "Pa55:w0rd!");
    EXPECT_EQ(s.mailFrom, "pyx@example.org");
    // The envelope holds bare addresses in the order to, cc, bcc, while the headers below keep the
    // display names.
    EXPECT_EQ(s.rcpt, (std::vector<std::string>{"anna@example.org", "bernd@example.org", "chef@example.org",
                                                "archiv@example.org"}));

    auto msg = pyx::test::parsePart(s.data);
    EXPECT_EQ(msg.headers["from"], "Zeiterfassung <pyx@example.org>");
    EXPECT_EQ(msg.headers["to"], "anna@example.org, Bernd Brot <bernd@example.org>");
    EXPECT_EQ(msg.headers["cc"], "chef@example.org");
    // Uses count() because operator[] would add an empty entry for a missing header.
    EXPECT_EQ(msg.headers.count("bcc"), 0u);
    EXPECT_EQ(s.data.find("archiv@"), std::string::npos);
    EXPECT_EQ(msg.headers["reply-to"], "personal@example.org");
    EXPECT_EQ(pyx::test::decodeWords(msg.headers["subject"]), "Zeitkonto M\xe4rz");
    // The receipt goes to the sender, not to the reply-to address.
    EXPECT_EQ(msg.headers["disposition-notification-to"], "Zeiterfassung <pyx@example.org>");
    EXPECT_FALSE(msg.headers["date"].empty());
    EXPECT_FALSE(msg.headers["message-id"].empty());

    auto parts = pyx::test::splitMultipart(msg);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_NE(parts[0].headers["content-type"].find("charset=windows-1252"), std::string::npos);
    EXPECT_EQ(pyx::test::qpDecode(parts[0].body), m.body);
    EXPECT_NE(parts[1].headers["content-disposition"].find("filename=\"Zeitkonto 2024.pdf\""), std::string::npos);
    EXPECT_EQ(pyx::test::b64decode(parts[1].body), bytes);
    // Every transferred line stays within the line limit.
    size_t start = 0, longest = 0;
    // Measures without the CRLF, as the limit of 998 does.
    for (size_t p; (p = s.data.find("\r\n", start)) != std::string::npos; start = p + 2)
        longest = std::max(longest, p - start);
    EXPECT_LE(longest, 998u);

    std::string text = slurp(log);
    EXPECT_NE(text.find("result=0"), std::string::npos) << text;
    EXPECT_EQ(text.find("Pa55:w0rd!"), std::string::npos);
    EXPECT_EQ(text.find(pyx::test::b64encode(std::string("\0pyx-user\0Pa55:w0rd!", 20))), std::string::npos);
}

TEST_F(MailTest, MessageWithoutAttachmentIsPlainText) {
    SmtpListener srv;
    Message m = simple();
    m.body = "Zeile 1\nZeile 2";
    ASSERT_EQ(sender_->send(local(srv.port()), m, {}), Sent);
    auto msg = pyx::test::parsePart(srv.session().data);
    EXPECT_NE(msg.headers["content-type"].find("text/plain"), std::string::npos);
    EXPECT_EQ(msg.headers.count("disposition-notification-to"), 0u);
    // Bare LF arrives as CRLF, and the last line gets a line break it did not have.
    EXPECT_EQ(pyx::test::qpDecode(msg.body), "Zeile 1\r\nZeile 2\r\n");
}

TEST_F(MailTest, ServerRefusalsGiveTheirCodes) {
    {
        SmtpListener srv({false, "", "", {"anna@example.org"}});
        EXPECT_EQ(sender_->send(local(srv.port()), simple(), {}), ErrRefused);
        // The listener would take DATA even without a recipient, so an empty text shows that the
        // sender itself stopped.
        EXPECT_TRUE(srv.session().data.empty());
    }
    {
        SmtpListener srv({true, "pyx-user", "right", {}});
        Account a = local(srv.port());
        a.user = "pyx-user";
        a.password = "wrong";
        std::string log = dir_ + "/refused.log";
        EXPECT_EQ(sender_->send(a, simple(), {log, 20}), ErrLogin);
        EXPECT_TRUE(srv.session().data.empty());
        std::string text = slurp(log);
        EXPECT_NE(text.find("result=-7"), std::string::npos) << text;
        EXPECT_EQ(text.find("wrong"), std::string::npos) << text;
    }
}

}  // namespace
