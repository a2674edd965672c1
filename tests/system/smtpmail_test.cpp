/*
 * Sends mail through VykSmtpMail to a listener on the loopback address, or towards a closed port,
 * and checks the return code, the envelope and headers received, and the log. The fixture gives
 * each test its own directory with a secrets file and makes it the current directory. A test fills
 * the public members, mostly through fill(), changes single ones, calls send() and then reads the
 * listener's session. The text members hold code page 850 while the mail carries windows-1252, so
 * received text is converted back before it is compared.
 */
#include "system/smtpmail.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/mail/smtp_listener.h"
#include "platform/xbase/codepage.h"
#include "support/temp_dir.h"
#include "system/localsecrets.h"

namespace fs = std::filesystem;
using pyx::VykSmtpMail;
using pyx::test::SmtpListener;
using pyx::xb::T;

namespace {

class SmtpMailTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = pyx::test::makeTempDir("pyx_smtp_");
        ini_ = dir_ + "/secrets.ini";
        setenv("PYX_LOCAL_MACHINE_INI", ini_.c_str(), 1);
        setenv("PYX_REGISTRY_MACHINE_DIR", dir_.c_str(), 1);  // no registry.ini of this machine
        // The first Password entry sits in a foreign section, and the one under [mail] has a
        // lower-case key, an indent and a trailing blank. The lookup therefore has to go by
        // section, accept both spellings of the key and trim the value.
        std::ofstream(ini_) << "; local machine\n[Other]\nPassword=not this one\n"
                            << "[mail]\n  password = Geh31m!pw \n"
                            << "[ServiceAccount]\nAddress=support@example.org\nPassword=svc-pw\nServer=smtp.example.org\n";
        // The temporary stream above is destroyed at the end of its statement, so the file is
        // complete and closed before its mode changes.
        fs::permissions(ini_, fs::perms::owner_read | fs::perms::owner_write);
        old_ = fs::current_path();
        fs::current_path(dir_);  // the default log lands here
    }
    void TearDown() override {
        // Leave the directory before it is deleted; otherwise the process stays in a removed
        // directory and current_path() in the next SetUp() fails.
        fs::current_path(old_);
        fs::remove_all(dir_);
        unsetenv("PYX_LOCAL_MACHINE_INI");
        unsetenv("PYX_REGISTRY_MACHINE_DIR");
    }
    // A missing file gives an empty string. A check that something is not in the log proves
    // nothing on its own, so the tests first look for the result line.
    static std::string slurp(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // A sender set up as the protocol dispatch does it.
    void fill(VykSmtpMail& m, int port) {
        m.useSettings({"127.0.0.1", port, "zeit@example.org", "zeit-konto"});
        m.cTo = "anna@example.org";
        m.cSubject = T("Zeitkonto März");
        m.cEMailDat = T("Guten Tag,\r\nanbei Ihr Zeitkonto für März.\r\nGrüße");
    }

    std::string dir_, ini_;
    fs::path old_;
};

TEST_F(SmtpMailTest, InitialMembers) {
    VykSmtpMail m;
    EXPECT_EQ(m.nBlatDll, 1);
    EXPECT_EQ(m.cLogFile, "VYK_mail.log");
    EXPECT_EQ(m.cUser, "");
    EXPECT_EQ(m.cTo, "");
    EXPECT_EQ(m.cReplyTo, "");
    EXPECT_FALSE(m.lReceiveRequest);
    EXPECT_TRUE(m.nDllErg.isNil());
    EXPECT_TRUE(m.cargo.isNil());
}

TEST_F(SmtpMailTest, NoMailLayerGivesMinus999AndTouchesNothing) {
    // A factory that returns a null sender stands for a machine without a mail layer; nBlatDll
    // then is 0 instead of 1.
    VykSmtpMail m([] { return std::shared_ptr<pyx::mail::Sender>(); });
    EXPECT_EQ(m.nBlatDll, 0);
    m.cUser = "zeit-konto";
    m.cTo = "anna@example.org";
    EXPECT_EQ(m.send(), -999);
    EXPECT_EQ(m.cFrom, "");  // not even the sender is filled in
    EXPECT_FALSE(m.kill());
    EXPECT_FALSE(fs::exists(dir_ + "/VYK_mail.log"));
}

TEST_F(SmtpMailTest, KilledSenderSendsNothing) {
    VykSmtpMail m;
    // kill() leaves nBlatDll at 1, so that member does not tell whether the object can still send.
    EXPECT_TRUE(m.kill());
    EXPECT_EQ(m.nBlatDll, 1);  // keeps the old handle
    // With a closed port a real attempt would end in ErrConnect; -999 shows that send() gave up
    // before connecting.
    fill(m, SmtpListener::closedPort());
    EXPECT_EQ(m.send(), -999);
}

TEST_F(SmtpMailTest, PasswordComesFromTheLocalMachine) {
    VykSmtpMail m;
    // The port is part of the server text here and the separate port is 0; cSMTP must keep the
    // text undivided.
    m.useSettings({"mail.example.org:587", 0, "zeit@example.org", "zeit-konto"});
    EXPECT_EQ(m.cPW, "Geh31m!pw");
    EXPECT_EQ(m.cSMTP, "mail.example.org:587");
    EXPECT_EQ(m.cFrom, "zeit@example.org");
    EXPECT_EQ(m.cUser, "zeit-konto");

    // The address of the section becomes both account and sender, and all four values set by
    // useSettings() are overwritten.
    m.ServiceAccount();
    EXPECT_EQ(m.cUser, "support@example.org");
    EXPECT_EQ(m.cFrom, "support@example.org");
    EXPECT_EQ(m.cPW, "svc-pw");
    EXPECT_EQ(m.cSMTP, "smtp.example.org");

    unsetenv("PYX_LOCAL_MACHINE_INI");
    // The path is looked up on each call, so the same object sees the change. With the file
    // missing, the old password must be cleared and not kept.
    setenv("PYX_LOCAL_MACHINE_INI", (dir_ + "/missing.ini").c_str(), 1);
    m.useSettings({"mail.example.org", 0, "zeit@example.org", "zeit-konto"});
    EXPECT_EQ(m.cPW, "");
    m.ServiceAccount();  // nothing built in
    EXPECT_EQ(m.cUser, "");
    EXPECT_EQ(m.cPW, "");
}

TEST_F(SmtpMailTest, MailWithAttachmentArrives) {
    SmtpListener srv({true, "zeit-konto", "Geh31m!pw", {}});
    // The length 9 is needed because the literal begins with a zero byte. It also holds a line
    // with a single dot, which ends the data phase in SMTP, so the attachment arrives whole only
    // if it is encoded.
    std::string pdf = "%PDF-1.4\n" + std::string("\x00\x01\xfe\xff\r\n.\r\n", 9) + "%%EOF";
    std::ofstream(dir_ + "/ZK_0815.pdf", std::ios::binary) << pdf;

    VykSmtpMail m;
    fill(m, srv.port());
    m.cCC = "chef@example.org; personal@example.org";
    m.cBCC = "archiv@example.org";
    m.cReplyTo = "personal@example.org";
    m.cAttach = dir_ + "\\ZK_0815.pdf";  // a "\" path as the program may write it
    m.lReceiveRequest = true;
    ASSERT_EQ(m.send(), 0);

    const auto& s = srv.session();
    EXPECT_EQ(s.authUser, "zeit-konto");
    EXPECT_EQ(s.authPassword, "Geh31m!pw");
    EXPECT_EQ(s.mailFrom, "zeit@example.org");
    // The envelope lists To, Cc and Bcc in this order. The Bcc address may appear only here, as
    // the header check below shows.
    EXPECT_EQ(s.rcpt, (std::vector<std::string>{"anna@example.org", "chef@example.org", "personal@example.org",
                                                "archiv@example.org"}));
    auto msg = pyx::test::parsePart(s.data);
    EXPECT_EQ(msg.headers["to"], "anna@example.org");
    // The semicolon between addresses in cCC becomes the comma that mail headers use.
    EXPECT_EQ(msg.headers["cc"], "chef@example.org, personal@example.org");
    EXPECT_EQ(msg.headers.count("bcc"), 0u);
    EXPECT_EQ(msg.headers["reply-to"], "personal@example.org");
    // The receipt request names the sender, not the reply address.
    EXPECT_EQ(msg.headers["disposition-notification-to"], "zeit@example.org");
    // Subject and text arrive in the ANSI code page, as the program's text converted.
    EXPECT_EQ(pyx::xb::cp1252ToCp850(pyx::test::decodeWords(msg.headers["subject"])), m.cSubject);
    auto parts = pyx::test::splitMultipart(msg);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_NE(parts[0].headers["content-type"].find("windows-1252"), std::string::npos);
    EXPECT_EQ(pyx::xb::cp1252ToCp850(pyx::test::qpDecode(parts[0].body)), m.cEMailDat);
    // Only the last part of the path is sent as the name, although it was joined with a backslash.
    EXPECT_NE(parts[1].headers["content-disposition"].find("filename=\"ZK_0815.pdf\""), std::string::npos);
    EXPECT_EQ(pyx::test::b64decode(parts[1].body), pdf);

    std::string log = slurp(dir_ + "/VYK_mail.log");
    EXPECT_NE(log.find("result=0"), std::string::npos) << log;
    EXPECT_EQ(log.find("Geh31m!pw"), std::string::npos) << log;
}

TEST_F(SmtpMailTest, EmptySenderTakesTheAccount) {
    SmtpListener srv;
    VykSmtpMail m;
    m.cSMTP = "127.0.0.1";
    m.nPort = srv.port();
    m.cUser = "konto@example.org";
    m.cTo = "anna@example.org";
    m.cSubject = "";
    // cFrom is still empty here, so send() writes the account into the member and uses it as
    // envelope sender too.
    ASSERT_EQ(m.send(), 0);
    EXPECT_EQ(m.cFrom, "konto@example.org");
    EXPECT_EQ(srv.session().mailFrom, "konto@example.org");
    auto msg = pyx::test::parsePart(srv.session().data);
    EXPECT_EQ(msg.headers["subject"], "");  // present, empty
    EXPECT_EQ(msg.headers.count("cc"), 0u);
    EXPECT_EQ(msg.headers.count("reply-to"), 0u);
    EXPECT_EQ(msg.headers.count("disposition-notification-to"), 0u);
}

TEST_F(SmtpMailTest, BodyArgumentReplacesTheText) {
    SmtpListener srv;
    VykSmtpMail m;
    fill(m, srv.port());
    m.cPW.clear();  // this listener offers no login
    // The argument wins over the cEMailDat that fill() has set. It has no line end, and the
    // received body closes with one.
    ASSERT_EQ(m.send("-attach /etc/passwd"), 0);
    auto msg = pyx::test::parsePart(srv.session().data);
    // Only text: no switch of it becomes an attachment or anything else.
    EXPECT_EQ(msg.headers["content-type"].find("multipart"), std::string::npos);
    EXPECT_EQ(pyx::test::qpDecode(msg.body), "-attach /etc/passwd\r\n");
}

TEST_F(SmtpMailTest, LineBreakInAHeaderIsRefused) {
    struct Case {
        const char* what;
        void (*spoil)(VykSmtpMail&);
    } cases[] = {
        {"subject", [](VykSmtpMail& m) { m.cSubject = "Zeitkonto\r\nBcc: alle@example.org"; }},
        {"to", [](VykSmtpMail& m) { m.cTo = "anna@example.org\nBcc: alle@example.org"; }},
        {"cc", [](VykSmtpMail& m) { m.cCC = "chef@example.org\r\n"; }},
        {"bcc", [](VykSmtpMail& m) { m.cBCC = "x@example.org\r"; }},
        {"reply-to", [](VykSmtpMail& m) { m.cReplyTo = "r@example.org\r\nX: 1"; }},
        {"from", [](VykSmtpMail& m) { m.cFrom = "zeit@example.org\nX: 1"; }},
    };
    // The cases cover CR alone, LF alone and both together, also at the very end of a field. The
    // port is closed, so getting ErrHeaderField and not ErrConnect proves that the fields are
    // checked before any connection.
    for (const auto& c : cases) {
        VykSmtpMail m;
        fill(m, SmtpListener::closedPort());
        c.spoil(m);
        EXPECT_EQ(m.send(), pyx::mail::ErrHeaderField) << c.what;
    }
}

TEST_F(SmtpMailTest, UnreachableServerGivesItsCode) {
    VykSmtpMail m;
    fill(m, SmtpListener::closedPort());
    int rc = m.send();
    EXPECT_EQ(rc, pyx::mail::ErrConnect);
    EXPECT_LT(rc, 0);
    std::string log = slurp(dir_ + "/VYK_mail.log");
    // The log shows the same number that send() returns; ErrConnect is -6.
    EXPECT_NE(log.find("result=-6"), std::string::npos) << log;
    EXPECT_EQ(log.find("Geh31m!pw"), std::string::npos) << log;

    // An empty log name switches the log off. The file of the first attempt has to go, or the last
    // check would find it.
    m.cLogFile = "";
    fs::remove(dir_ + "/VYK_mail.log");
    EXPECT_EQ(m.send(), pyx::mail::ErrConnect);
    EXPECT_FALSE(fs::exists(dir_ + "/VYK_mail.log"));
}

}  // namespace
