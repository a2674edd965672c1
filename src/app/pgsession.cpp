/*
 * Wraps one PostgreSQL connection as a ServerSession. The constructor cuts the location out of the
 * connection string, reads the role from the registry, connects and adds the server to the
 * thread's servers; disconnect takes it out again. While srv_ is set, state and errors come from
 * the server, otherwise from the saved error_ and text_.
 */
#include "app/pgsession.h"

#include "app/dbesys.h"
#include "platform/dbe/pgdriver.h"
#include "platform/win/registry.h"

namespace pyx::app {

namespace {

class PgSession : public ServerSession {
public:
    explicit PgSession(std::string conn) : conn_(std::move(conn)) {
        const std::string loc = serverLocation(conn_);
        dbe::pg::Credentials cred;
        cred.user = win::QUERYREGISTRY(win::HKEY_LOCAL_MACHINE, kServerKey, "User");
        cred.password = win::QUERYREGISTRY(win::HKEY_LOCAL_MACHINE, kServerKey, "Password");
        std::string err;
        // Without a location no connection is tried, and the session reports kErrServer with its
        // own text.
        srv_ = loc.empty() ? nullptr : dbe::pg::Server::connect(loc, cred, err);
        cred.password.assign(cred.password.size(), '\0');
        if (!srv_) {
            error_ = dbe::pg::kErrServer;
            text_ = loc.empty() ? std::string("no server named in the connection") : err;
            return;
        }
        dbe::addThreadServer(srv_);
    }
    ~PgSession() override { disconnect(); }

    int getLastError() override { return srv_ ? srv_->lastError() : error_; }
    std::string getLastErrorMessage() override { return srv_ ? srv_->lastErrorText() : text_; }
    std::string getConnectionString() override { return conn_; }
    bool isConnected() override { return srv_ && srv_->connected(); }
    bool isUsed() override { return srv_ && srv_->openTables() > 0; }
    // Without a connection the handler is dropped, not kept for later.
    void whenLost(std::function<void()> handler) override {
        if (srv_) srv_->whenLost(std::move(handler));
    }
    void disconnect() override {
        // Lets the destructor follow an explicit disconnect without doing the work twice.
        if (!srv_) return;
        dbe::removeThreadServer(srv_.get());
        srv_->disconnect();
        // The last error is copied before srv_ is released, so callers can still ask for it
        // afterwards.
        error_ = srv_->lastError();
        text_ = srv_->lastErrorText();
        srv_.reset();
    }

private:
    std::string conn_;
    std::shared_ptr<dbe::pg::Server> srv_;
    int error_ = 0;
    std::string text_;
};

}  // namespace

// The search runs on an upper-case copy, but the location is cut from the original and keeps its
// case. Example: in "DBE=ADSDBE;SERVER=db1:5432/pyx;X=1" the key is found at 11, so the text from
// 18 up to the next semicolon, "db1:5432/pyx", is returned.
std::string serverLocation(const std::string& c) {
    std::string up = c;
    for (char& ch : up)
        if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
    const size_t at = up.find("SERVER=");
    if (at == std::string::npos) return {};
    size_t end = c.find(';', at);
    std::string loc = c.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
    while (!loc.empty() && loc.back() == ' ') loc.pop_back();
    return loc;
}

std::shared_ptr<ServerSession> openServerSession(const std::string& connectionString) {
    return std::make_shared<PgSession>(connectionString);
}

void installServerClient() { setServerClient(&openServerSession); }

}  // namespace pyx::app
